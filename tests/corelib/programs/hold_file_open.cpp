// Test helper: opens the file named by its argument for writing without sharing, so that
// every other open of it fails with a sharing violation, then creates "<file>.ready" and
// holds the file for up to 30 seconds.
#include <unistd.h>

#include "platform/mfc/Afx.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  CFile held;
  if (!held.Open(argv[1], CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive)) {
    return 1;
  }
  CFile ready;
  if (!ready.Open(CString(argv[1]) + ".ready", CFile::modeWrite | CFile::modeCreate)) return 1;
  ready.Close();
  for (int i = 0; i < 300; ++i) ::usleep(100000);
  return 0;
}
