#include "setup/CRemovalDlg.h"

#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "platform/win/WinShell.h"

#include <cstring>

namespace {

CRemovalDlg* g_pRemover = NULL;

const UINT kRemovalTemplate = 298;
const int kRemovalBar = 1122;
const int kRemovalText = -1;
const int kRemovalAnimation = 1112;
const int kRemovalAvi = 307;

// Keys the system and other programs own: never deleted, and their own values never removed
// (below them, the keys a product made may go). Paths below HKEY_LOCAL_MACHINE or
// HKEY_CURRENT_USER, upper case.
const char* const kSystemKeys[] = {
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP PATHS",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\SHAREDDLLS",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE",
    "SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION",
    "SOFTWARE\\MICROSOFT\\OFFICE",
    "SOFTWARE\\MICROSOFT\\WINDOWS MESSAGING SUBSYSTEM\\PROFILES",
    "SOFTWARE\\CLASSES\\CLSID",
};
// Subtrees that belong wholly to the system.
const char* const kSystemTrees[] = {
    "SYSTEM", "CONTROL PANEL", "ENVIRONMENT", "SOFTWARE\\POLICIES",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER",
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\POLICIES",
};

int CountLevels(const CString& path) {
  CStringArray parts;
  SplitString(path, "\\", parts);
  int n = 0;
  for (INT_PTR i = 0; i < parts.GetSize(); i++) {
    if (parts[i].IsEmpty()) return 0;
    n++;
  }
  return n;
}

BOOL IsBelow(const CString& path, const CString& folder) {
  return path.GetLength() > folder.GetLength() && path.Left(folder.GetLength()) == folder &&
         path[folder.GetLength()] == '\\';
}

BOOL InSystemTree(const CString& upper) {
  for (const char* tree : kSystemTrees) {
    if (upper == tree || IsBelow(upper, tree)) return TRUE;
  }
  return FALSE;
}

}  // namespace

int RemovalWorkCallback(CKLVProgressDlg* pProgress) { return g_pRemover->RemoveSelected(pProgress); }

CRemovalDlg::CRemovalDlg() : CBackgroundDlg(267), m_pOwner(NULL), m_bUndoRegistry(1) {
  m_bWindowless = 1;
  g_pRemover = this;
}

CRemovalDlg::~CRemovalDlg() {
  if (g_pRemover == this) g_pRemover = NULL;
}

BOOL CRemovalDlg::OnInitDialog() {
  CBackgroundDlg::OnInitDialog();
  m_FileSystem.m_Status.SetOwner(this);
  return TRUE;
}

// ---- Finding the products ------------------------------------------------------------------

void CRemovalDlg::FindInstalledProducts() {
  CString folder = CRegistryKey::GetAppPath("Kelvanta");
  if (folder.IsEmpty()) folder = CRegistryKey::GetAppPath("Purivox");
  m_FileSystem.m_strCurrentFolder = folder;
  if (folder.IsEmpty()) {
    m_Status.SetText("Could not locate any Kelvanta products on this machine.");
    return;
  }
  CStringArray entries;
  m_FileSystem.ListFolderEntries(folder, entries);
  for (INT_PTR i = 0; i < entries.GetSize(); i++) {
    CString upper = entries[i];
    upper.MakeUpper();
    if (upper.Left(5) != "SETUP" || upper.Right(3) != "LOG") continue;
    CInstalledProduct product;
    product.m_strCode = upper.GetLength() > 9 ? upper.Mid(5, upper.GetLength() - 9) : CString();
    if (product.m_strCode.IsEmpty()) {
      product.m_strCode = "PX";
      product.m_strName = "Purivox 2.5";
    }
    product.m_strLogPath = folder + upper;
    ReadInstallLog(product);
    m_Products.Add(std::move(product));
  }
  if (m_Products.GetSize() == 0) {
    RemoveSharedParts();
    m_Status.SetText("Uninstall could not locate any Kelvanta products to remove.");
  }
}

void CRemovalDlg::ReadInstallLog(CInstalledProduct& product) {
  CStringArray lines;
  if (!m_FileSystem.ReadLines(product.m_strLogPath, lines)) return;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    const CString tag = lines[i].Left(6);
    const CString value = lines[i].GetLength() > 8 ? lines[i].Mid(8) : CString();
    if (tag == "PROD  ") {
      product.m_strName = value;
    } else if (tag == "REGVAL") {
      product.m_RegistryValues.SetAt(value, value);
    } else if (tag == "REGKEY") {
      product.m_RegistryKeys.SetAt(value, value);
    } else if (tag == "FILE  " || tag == "STARTF") {
      product.m_Files.SetAt(value, value);
    } else if (tag == "NFILE ") {
      if (value.Right(10) != "Uninst.exe") product.m_Files.SetAt(value, value);
    } else if (tag == "SUBFOL") {
      product.m_Folders.SetAt(value, "YES");
    } else if (tag == "START ") {
      product.m_Folders.SetAt(value, value);
      const int nSlash = value.ReverseFind('\\');
      if (nSlash > 0) m_strStartMenuFolder = value.Left(nSlash);
    }
  }
}

void CRemovalDlg::DropSharedEntries() {
  static const char* const kSharedFiles[] = {"HUBRINEL.DLL", "WYNDROSK.DLL", "COMP.DAT", "UNINST.EXE", "SETUP.LOG"};
  for (INT_PTR i = 0; i < m_Products.GetSize(); i++) {
    CInstalledProduct& product = m_Products[i];
    CStringArray drop;
    for (POSITION pos = product.m_Files.GetStartPosition(); pos;) {
      CString key, value;
      product.m_Files.GetNextAssoc(pos, key, value);
      CString upper = key;
      upper.MakeUpper();
      for (const char* shared : kSharedFiles) {
        if (upper.Right(int(strlen(shared))) == shared) drop.Add(key);
      }
    }
    for (INT_PTR j = 0; j < drop.GetSize(); j++) product.m_Files.RemoveKey(drop[j]);
    for (CMapStringToString* pMap : {&product.m_RegistryKeys, &product.m_RegistryValues}) {
      drop.RemoveAll();
      for (POSITION pos = pMap->GetStartPosition(); pos;) {
        CString key, value;
        pMap->GetNextAssoc(pos, key, value);
        CString upper = key;
        upper.MakeUpper();
        if (upper.Right(8) == "KELVANTA") drop.Add(key);
      }
      for (INT_PTR j = 0; j < drop.GetSize(); j++) pMap->RemoveKey(drop[j]);
    }
  }
}

// ---- Removal ----------------------------------------------------------------------------------

int CRemovalDlg::Run() {
  auto* pProgress = new CSetupProgressDlg(m_pOwner, kRemovalTemplate, kRemovalBar, kRemovalText, kRemovalAnimation, 2);
  pProgress->m_nAviResourceId = kRemovalAvi;
  pProgress->m_pfnWork = RemovalWorkCallback;
  return RunProgressWindow(pProgress);
}

int CRemovalDlg::RemoveSelected(CKLVProgressDlg* pProgress) {
  for (INT_PTR i = m_Products.GetSize() - 1; i >= 0; i--) {
    if (!m_Products[i].m_bSelected) continue;
    const CString name = m_Products[i].m_strName;
    pProgress->SetText("Removing " + name + "...");
    if (!UndoInstallLog(m_Products[i])) {
      m_Status.SetText(name + " was not upgraded properly.\nYou may run Kelvanta uninstall through the 'Add/Remove' "
                              "control panel at a later time.");
      ::MessageBoxA(m_pOwner ? m_pOwner->m_hWnd : NULL, m_Status.GetText(), "Setup", MB_OK | MB_ICONERROR);
      return 0;
    }
    m_Products.RemoveAt(i);
  }
  if (m_Products.GetSize() == 0) RemoveSharedParts();
  else if (m_Products.GetSize() == 1 && m_Products[0].m_strCode == "PX") RemoveExtensionHost();
  return 1;
}

CString CRemovalDlg::ProgramsKelvantaFolder() const {
  char programs[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathA(NULL, programs, CSIDL_PROGRAMS, FALSE)) return CString();
  CString folder = CString(programs) + "\\Kelvanta";
  folder.MakeUpper();
  return folder;
}

BOOL CRemovalDlg::IsProductPath(const CString& strPath) const {
  if (!CFileSystem::IsPlainAbsolutePath(strPath)) return FALSE;
  CString upper = strPath;
  upper.MakeUpper();
  RemoveTrailingBackslash(upper);
  CString installed = m_FileSystem.m_strCurrentFolder;
  installed.MakeUpper();
  RemoveTrailingBackslash(installed);
  if (!installed.IsEmpty() && CFileSystem::IsPlainAbsolutePath(installed) && IsBelow(upper, installed)) return TRUE;
  const CString startMenu = ProgramsKelvantaFolder();
  return !startMenu.IsEmpty() && IsBelow(upper, startMenu);
}

BOOL CRemovalDlg::IsRemovableKey(const CString& strKeyPath) {
  CString upper = strKeyPath;
  upper.MakeUpper();
  if (CountLevels(upper) < 3 || InSystemTree(upper)) return FALSE;
  for (const char* key : kSystemKeys) {
    const CString system = key;
    if (upper == system || IsBelow(system, upper)) return FALSE;
  }
  return TRUE;
}

BOOL CRemovalDlg::IsRemovableValueKey(const CString& strKeyPath) {
  CString upper = strKeyPath;
  upper.MakeUpper();
  if (CountLevels(upper) < 3 || InSystemTree(upper)) return FALSE;
  for (const char* key : kSystemKeys) {
    if (upper == key) return FALSE;
  }
  return TRUE;
}

BOOL CRemovalDlg::UndoInstallLog(CInstalledProduct& product) {
  if (m_bUndoRegistry) {
    for (POSITION pos = product.m_RegistryValues.GetStartPosition(); pos;) {
      CString entry, unused;
      product.m_RegistryValues.GetNextAssoc(pos, entry, unused);
      CStringArray parts;
      SplitString(entry, "$$$", parts);
      if (parts.GetSize() < 3) continue;
      if (!IsRemovableValueKey(parts[1])) {
        m_Refused.Add("REGVAL: " + entry);
        continue;
      }
      // Each value is undone under the root it was written to.
      HKEY hRoot = parts[0] == "LM" ? HKEY_LOCAL_MACHINE : parts[0] == "CR" ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
      CRegistryKey key;
      if (key.Open(hRoot, parts[1], KEY_ALL_ACCESS)) key.DeleteValue(parts[2]);
    }
    for (POSITION pos = product.m_RegistryKeys.GetStartPosition(); pos;) {
      CString entry, unused;
      product.m_RegistryKeys.GetNextAssoc(pos, entry, unused);
      CStringArray parts;
      SplitString(entry, "$$$", parts);
      if (parts.GetSize() < 3 || parts[0] != "LM") continue;
      if (!IsRemovableKey(parts[1] + "\\" + parts[2])) {
        m_Refused.Add("REGKEY: " + entry);
        continue;
      }
      CRegistryKey key;
      if (key.Open(HKEY_LOCAL_MACHINE, parts[1], KEY_ALL_ACCESS)) key.DeleteKeyTree(parts[2]);
    }
  }
  for (POSITION pos = product.m_Files.GetStartPosition(); pos;) {
    CString file, unused;
    product.m_Files.GetNextAssoc(pos, file, unused);
    if (file.Find("*.") >= 0) continue;
    CString upper = file;
    upper.MakeUpper();
    if (upper.Find("STROVANE.DLL", 1) > 0 || upper.Find("PELMARIN.DLL", 1) > 0) continue;
    if (!IsProductPath(file)) {
      m_Refused.Add("FILE  : " + file);
      continue;
    }
    if (upper.Find("ZORBLIB.DLL") >= 0) RemoveComponentLine(file, "ZORBLIB.DLL");
    else if (upper.Find("ANXLIB.DLL") >= 0) RemoveComponentLine(file, "ANXLIB.DLL");
    if (!m_FileSystem.RemoveFile(file, TRUE, TRUE)) return FALSE;
    // A waiting copy of the file would outlive the product.
    const CString pending = CFileSystem::GetPendingCopyName(file);
    if (pending != file && !m_FileSystem.RemoveFile(pending, TRUE, TRUE)) return FALSE;
  }
  for (POSITION pos = product.m_Folders.GetStartPosition(); pos;) {
    CString folder, unused;
    product.m_Folders.GetNextAssoc(pos, folder, unused);
    if (!IsProductPath(folder)) {
      m_Refused.Add("FOLDER: " + folder);
      continue;
    }
    if (!m_FileSystem.RemoveDirectory(folder, TRUE)) return FALSE;
  }
  return m_FileSystem.RemoveFile(product.m_strLogPath, TRUE);
}

void CRemovalDlg::RemoveComponentLine(const CString& strFile, const CString& strDll) {
  const CString path = strFile.Left(strFile.ReverseFind('\\') + 1) + "Comp.dat";
  BOOL bFound = FALSE;
  CStringArray lines;
  if (!m_FileSystem.FileExists(path, bFound) || !bFound || !m_FileSystem.ReadLines(path, lines)) return;
  for (INT_PTR i = lines.GetSize() - 1; i >= 0; i--) {
    CString upper = lines[i];
    upper.MakeUpper();
    if (upper == strDll) lines.RemoveAt(i);
  }
  m_FileSystem.WriteLines(path, lines, TRUE);
}

BOOL CRemovalDlg::RemoveExtensionHost() {
  CRegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Exchange\\Client\\Extensions", KEY_ALL_ACCESS)) {
    key.DeleteValue("Kelvanta");
  }
  const CString& folder = m_FileSystem.m_strCurrentFolder;
  m_FileSystem.RemoveFile(folder + "Hubrinel.dll", TRUE);
  m_FileSystem.RemoveFile(folder + "Wyndrosk.dll", TRUE);
  m_FileSystem.RemoveFile(folder + "Comp.dat", TRUE);
  return TRUE;
}

BOOL CRemovalDlg::RemoveSharedParts() {
  RemoveExtensionHost();
  CString folder = m_strStartMenuFolder;
  folder.MakeUpper();
  // Only the maker's own Start-menu folder, whatever a log says.
  if (!folder.IsEmpty() && folder == ProgramsKelvantaFolder()) m_FileSystem.RemoveDirectory(m_strStartMenuFolder);
  return TRUE;
}

int CRemovalDlg::RemoveEverything() {
  FindInstalledProducts();
  DropSharedEntries();
  if (m_Products.GetSize() > 0) {
    for (INT_PTR i = 0; i < m_Products.GetSize(); i++) m_Products[i].m_bSelected = 1;
    if (!Run()) return 0;
  }
  RemoveProductEntries();
  return 1;
}

void CRemovalDlg::RemoveProductEntries() {
  CRegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", KEY_ALL_ACCESS)) {
    key.DeleteKeyTree("Kelvanta");
  }
  if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", KEY_ALL_ACCESS)) {
    key.DeleteKeyTree("Kelvanta");
  }
  if (key.Open(HKEY_CURRENT_USER, "Software", KEY_ALL_ACCESS)) key.DeleteKeyTree("Kelvanta");
  const CString folder = m_FileSystem.m_strCurrentFolder;
  if (folder.IsEmpty()) return;
  CStringArray names;
  m_FileSystem.FindFolderEntries(folder, names, TRUE, "Setup*Files.txt");
  for (INT_PTR i = 0; i < names.GetSize(); i++) m_FileSystem.RemoveFile(folder + names[i]);
  m_FileSystem.RemoveFile(folder + "Uninst.exe");
  m_FileSystem.RemoveDirectory(folder);
}
