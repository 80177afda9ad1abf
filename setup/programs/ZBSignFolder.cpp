// The administrator's signing tool: makes a key pair, or lists every file of a folder (and its
// sub-folders) in the folder's signed file list, so that installations accept them.
//   ZBSignFolder -newkey <public key file> <secret key file>
//   ZBSignFolder -sign <folder> <secret key file>
// Paths are Windows paths of the machine. The public key goes into each client machine's
// setting (HKLM "Software\Kelvanta\Zorbel", "Update Public Key"); the secret key file stays
// with the administrator.
#include <cstdio>

#include "corelib/CFileSystem.h"
#include "corelib/CServerManifest.h"
#include "corelib/StringUtils.h"

namespace {

int Fail(const CString& text) {
  std::fprintf(stderr, "%s\n", text.GetString());
  return 1;
}

BOOL CollectFiles(CFileSystem& files, const CString& folder, const CString& prefix, CStringArray& names) {
  CStringArray entries;
  CStringArray subfolders;
  if (!files.ListFolderEntries(folder + prefix, entries) ||
      !files.FindFolderEntries(folder + prefix, subfolders, FALSE, "*")) {
    return FALSE;
  }
  for (INT_PTR i = 0; i < entries.GetSize(); i++) {
    const CString name = prefix + entries[i];
    if (FindStringNoCase(subfolders, entries[i]) >= 0) {
      if (!CollectFiles(files, folder, name + "\\", names)) return FALSE;
    } else if (!CServerManifest::IsManifestName(name)) {
      names.Add(name);
    }
  }
  return TRUE;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    return Fail("Usage: ZBSignFolder -newkey <public key file> <secret key file>\n"
                "       ZBSignFolder -sign <folder> <secret key file>");
  }
  const CString command = argv[1];
  CFileSystem files;
  CServerManifest manifest;
  if (command == "-newkey") {
    CString publicKey;
    CString secretKey;
    if (!CServerManifest::MakeKeyPair(publicKey, secretKey)) return Fail("Could not make a key pair.");
    if (!files.WriteLine(argv[2], publicKey, TRUE) || !files.WriteLine(argv[3], secretKey, TRUE)) {
      return Fail(files.GetStatusText());
    }
    return 0;
  }
  if (command == "-sign") {
    CString folder = argv[2];
    AddTrailingBackslash(folder);
    CString secretKey;
    if (!files.ReadTextFile(argv[3], secretKey)) return Fail(files.GetStatusText());
    secretKey.TrimRight();
    CStringArray names;
    if (!CollectFiles(files, folder, "", names)) return Fail(files.GetStatusText());
    if (!manifest.Write(folder, names, secretKey)) return Fail(manifest.GetStatusText());
    std::printf("%d files listed in '%s%s'.\n", int(names.GetSize()), folder.GetString(), CServerManifest::kFileName);
    return 0;
  }
  return Fail("Unknown command '" + command + "'.");
}
