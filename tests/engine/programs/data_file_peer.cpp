// Test helper: writes or reads the spam rules of the profile "Main" as a second program beside
// the test. A version is the rules' one rejected sender "v<n>@x.example" (0: no file).
//   data_file_peer write <count> <result>
//     writes versions 1 to <count>, each read back by a fresh configuration once it is written;
//     <result> gets "<written> <failed> <older> <other>" (read-backs of an older or other version).
//   data_file_peer read <stop> <result>
//     creates "<stop>.ready", then until <stop> appears reads the rules and holds the file and
//     then its pending copy open a moment each, as a slow reader or another program does;
//     <result> gets "<reads> <older>" (reads of a version older than the one read before).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/CConfigZB.h"
#include "platform/mfc/Afx.h"
#include "platform/win/WinSync.h"

namespace {

int ReadVersion(BOOL& bRead) {
  CConfigZB config;
  config.m_strProfileName = "Main";
  bRead = config.ReadSpamRules("");
  if (!bRead || config.m_Spam.RejectSenders.GetSize() == 0) return 0;
  return std::atoi(LPCTSTR(config.m_Spam.RejectSenders[0]) + 1);
}

void HoldOpen(const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return;
  ::Sleep(1);
  file.Close();
}

BOOL Exists(const char* path) {
  CFileSystem files;
  BOOL found = FALSE;
  return files.FileExists(path, found) && found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  CFileSystem files;
  CString result;
  if (std::strcmp(argv[1], "write") == 0) {
    const int count = std::atoi(argv[2]);
    int written = 0, failed = 0, older = 0, other = 0;
    CConfigZB writer;
    writer.m_strProfileName = "Main";
    for (int n = 1; n <= count; ++n) {
      writer.m_Spam.RejectSenders.RemoveAll();
      writer.m_Spam.RejectSenders.Add(CString("v") + std::to_string(n).c_str() + "@x.example");
      if (!writer.WriteSpamRules("")) {
        ++failed;
        continue;
      }
      ++written;
      BOOL bRead = FALSE;
      const int version = ReadVersion(bRead);
      if (version < n) ++older;
      if (!bRead || version != n) ++other;
    }
    result.Format("%d %d %d %d", written, failed, older, other);
  } else if (std::strcmp(argv[1], "read") == 0) {
    if (!files.WriteLine(CString(argv[2]) + ".ready", "", TRUE)) return 1;
    CConfigZB names;
    names.m_strProfileName = "Main";
    const CString path = names.GetSpamRulesFileName();
    int reads = 0, older = 0, last = 0;
    while (!Exists(argv[2])) {
      BOOL bRead = FALSE;
      const int version = ReadVersion(bRead);
      ++reads;
      if (bRead && version < last) ++older;
      if (bRead && version > last) last = version;
      HoldOpen(path);
      HoldOpen(CFileSystem::GetPendingCopyName(path));
    }
    result.Format("%d %d", reads, older);
  } else {
    return 2;
  }
  return files.WriteLine(argv[3], result, TRUE) ? 0 : 1;
}
