// One column of a list control.
#include "dialogs/framework/CListColumn.h"

CListColumn::CListColumn() : m_nType(LIST_TEXT), m_nWidth(150), m_bVisible(1), m_nOrder(-1), m_nSubItem(-1) {}
