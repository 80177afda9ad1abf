// Test helper: counts clerk prompts as the tray program does before each prompt, at a moment
// shared with other copies of itself: it creates "<go>.<name>.ready", waits for the file <go>
// to appear, then counts that many prompts. Prints "DONE" at the end.
//   count_clerk_prompts <count> <go> <name>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/CConfigZB.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const int count = std::atoi(argv[1]);
  const std::string go = argv[2];
  CFileSystem files;
  if (!files.WriteLine((go + "." + argv[3] + ".ready").c_str(), "", TRUE)) return 1;
  for (BOOL found = FALSE; files.FileExists(go.c_str(), found) && !found;) {
  }
  CConfigZB config;
  config.m_Clerk.nPromptType = 1;
  config.m_Clerk.bPromptLimit = TRUE;
  config.m_Clerk.nPromptLimitAmount = 1 << 30;
  for (int i = 0; i < count; ++i)
    if (config.CheckClerkPromptLimit(TRUE)) return 1;
  std::printf("DONE\n");
  return 0;
}
