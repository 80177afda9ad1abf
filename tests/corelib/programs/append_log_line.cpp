// Test helper: appends one line to a log as the extension and the add-in do (limit 100 KB), at
// a moment shared with other copies of itself: it creates "<go>.<line>.ready", waits for the
// file <go> to appear, then writes at once.
//   append_log_line <log> <line> <go>
#include <string>

#include "corelib/CFileSystem.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  CFileSystem files;
  const std::string go = argv[3];
  if (!files.WriteLine((go + "." + argv[2] + ".ready").c_str(), "", TRUE)) return 1;
  for (BOOL found = FALSE; files.FileExists(go.c_str(), found) && !found;) {
  }
  files.AppendLogLine(argv[1], argv[2], 102400);
  return 0;
}
