// The counts of one examined folder (a plain record).
#include "dialogs/tools/CFolderStats.h"
