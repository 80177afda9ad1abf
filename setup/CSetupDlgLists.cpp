// The file lists: which lists a run reads, their line grammar and the records they make.
#include "corelib/StringUtils.h"
#include "setup/CSetupDlg.h"

namespace {

struct SchemeEntry {
  const char* code;
  int scheme;
};
const SchemeEntry kSchemes[] = {{"PX", 0}, {"QR", 4}, {"QD", 2}, {"NX", 0}, {"NXW", 0},  {"ZB", 4},
                                {"DKV", 5}, {"WJ", 5}, {"NXRR", 6}, {"NXRR6", 6}, {"KQ", 3}};

int SchemeOfCode(const CString& code) {
  for (const SchemeEntry& entry : kSchemes) {
    if (code == entry.code) return entry.scheme;
  }
  return -1;
}

int RootOfText(const CString& text) {
  if (text == "LM") return CSetupRegRecord::ROOT_LM;
  if (text == "CR") return CSetupRegRecord::ROOT_CR;
  return CSetupRegRecord::ROOT_CU;
}

CString Part(const CStringArray& parts, int i) { return i < parts.GetSize() ? parts[i] : CString(); }

}  // namespace

BOOL CSetupDlg::ReadFileLists() {
  m_FileRecords.RemoveAll();
  const CString& source = m_FileSystem.m_strCurrentFolder;
  CString mainList;
  if (m_ClientConfigs.GetSize() == 0) {
    if (m_bBaseMode) mainList = "FilesBA.dat";
    else if (m_bClientManager) mainList = "FilesDKV.dat";
    else if (m_strServerName.IsEmpty()) mainList = "Files.dat";
  }
  if (!mainList.IsEmpty() && !ReadFileList(source + mainList, TRUE)) return FALSE;
  return ReadFileList(source + "SFiles.dat");
}

BOOL CSetupDlg::ReadFileList(const CString& strPath, BOOL bRequired) {
  if (m_bFromShare) {
    BOOL bFound = FALSE;
    if (!m_FileSystem.FileExists(strPath, bFound)) bFound = TRUE;
    if ((bFound || bRequired) && !CheckServerFile(CFileSystem::GetFileNamePart(strPath), strPath)) return FALSE;
  }
  CStringArray lines;
  if (!m_FileSystem.ReadLines(strPath, lines)) {
    // Every list the run chooses is needed: without it the run would install nothing and
    // still register the product.
    if (!bRequired) return TRUE;
    return RefuseList(m_FileSystem.GetStatusText());
  }
  int nTaken = 0;
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    const LineResult result = ReadListLine(lines[i]);
    if (result == LINE_TAKEN) nTaken++;
    if (result != LINE_REFUSED) continue;
    // Nothing is made for such a line: the removal would refuse to take it back.
    m_nRefusedLines++;
    if (!m_bSilent) {
      ::MessageBoxA(m_hWnd,
                    "The line '" + lines[i] + "' of the file list '" + strPath +
                        "' names a place outside the folder it installs into; nothing is installed for it.",
                    "Setup", MB_OK | MB_ICONERROR);
    }
  }
  // A list that says nothing would still register the product, with no file behind it.
  if (bRequired && nTaken == 0) return RefuseList("The file list '" + strPath + "' holds no entries.");
  return TRUE;
}

BOOL CSetupDlg::RefuseList(const CString& strText) {
  if (!m_bSilent) ::MessageBoxA(m_hWnd, strText, "Setup", MB_OK | MB_ICONERROR);
  return FALSE;
}

CSetupDlg::LineResult CSetupDlg::ReadListLine(const CString& line) {
  const CString code = line.Left(4);
  const CString value = line.GetLength() > 6 ? line.Mid(6) : CString();
  if (code == "PROD") {
    m_strProductName = value;
  } else if (code == "CODE") {
    m_strProductCode = value;
    m_nColourScheme = SchemeOfCode(value);
  } else if (code == "SUBF") {
    if (!CFileSystem::IsPlainRelativePath(value)) return LINE_REFUSED;
    m_Subfolders.Add(value);
  } else if (code == "RQAP") {
    m_RequiredApps.Add(value);
  } else if (code == "RQOS") {
    m_RequiredOs.Add(value);
  } else if (code == "FILE" || (code == "FI10" && m_bOffice10) || (code == "FIOU" && !m_bOffice10)) {
    return ReadFileRecord(value);
  } else if (code == "COMP" || (code == "COOU" && !m_bOffice10)) {
    m_Components.Add(value);
  } else if (code == "COPY") {
    if (!value.IsEmpty() && !CFileSystem::IsPlainRelativePath(value)) return LINE_REFUSED;
    m_strCopyName = value;
  } else if (code == "RUN ") {
    m_strFinalCommand = value;
  } else if (code == "PREV") {
    m_strEarlierProduct = value;
  } else if (code == "PRVN") {
    m_strUpgradeNotice = value;
  } else if (code == "PRVR") {
    m_bUndoRegistry = 0;
  } else if (code == "STRT") {
    return ReadShortcutRecord(value);
  } else if (code == "ODNE") {
    m_strFinishNotice = value;
  } else if (code == "REGK" || (code == "RK10" && m_bOffice10) || (code == "RKOU" && !m_bOffice10)) {
    return ReadRegistryRecord(value, CSetupRegRecord::TYPE_KEY);
  } else if (code == "REGV" || (code == "RV10" && m_bOffice10) || (code == "RVOU" && !m_bOffice10)) {
    return ReadRegistryRecord(value, CSetupRegRecord::TYPE_VALUE);
  } else if (code.Left(2) == "EX") {
    m_ExtraFiles.Add(value);
  } else {
    return LINE_IGNORED;
  }
  return LINE_TAKEN;
}

CSetupDlg::LineResult CSetupDlg::ReadFileRecord(const CString& strValue) {
  CStringArray parts;
  SplitString(strValue, "$", parts);
  CString name = Part(parts, 0);
  name.TrimRight();
  if (name.IsEmpty()) return LINE_IGNORED;
  const CString kind = Part(parts, 1);
  const CString third = Part(parts, 2);
  CSetupFileRecord record;
  record.m_strListName = name;
  if (kind == "1") record.m_nKind = CSetupFileRecord::KIND_SYSTEM;
  else if (kind == "3") record.m_nKind = CSetupFileRecord::KIND_DAO;
  else if (kind == "4") record.m_nKind = CSetupFileRecord::KIND_SUBFOLDER;
  else record.m_nKind = CSetupFileRecord::KIND_INSTALL;
  if (record.m_nKind == CSetupFileRecord::KIND_SUBFOLDER) record.m_strSubfolder = third;
  record.m_bRegister = record.m_nKind != CSetupFileRecord::KIND_INSTALL && third == "1";
  // The name is read in the source folder and written in the target folder.
  if (!CFileSystem::IsPlainRelativePath(name)) return LINE_REFUSED;
  if (record.m_nKind == CSetupFileRecord::KIND_SUBFOLDER && !CFileSystem::IsPlainRelativePath(third)) return LINE_REFUSED;
  m_FileRecords.Add(record);
  return LINE_TAKEN;
}

CSetupDlg::LineResult CSetupDlg::ReadShortcutRecord(const CString& strValue) {
  CStringArray parts;
  SplitString(strValue, "$$$", parts);
  if (parts.GetSize() < 2) return LINE_IGNORED;
  for (INT_PTR i = 0; i < m_FileRecords.GetSize(); i++) {
    if (m_FileRecords[i].m_strListName == parts[1]) {
      if (!CFileSystem::IsPlainRelativePath(parts[0])) return LINE_REFUSED;
      m_FileRecords[i].m_strShortcutName = parts[0];
      return LINE_TAKEN;
    }
  }
  return LINE_IGNORED;
}

CSetupDlg::LineResult CSetupDlg::ReadRegistryRecord(const CString& strValue, int nType) {
  CStringArray parts;
  SplitString(strValue, "$$$", parts);
  if (parts.GetSize() != (nType == CSetupRegRecord::TYPE_KEY ? 3 : 4)) return LINE_IGNORED;
  CSetupRegRecord record;
  record.m_nType = nType;
  record.m_nRoot = RootOfText(parts[0]);
  record.m_strKey = parts[1];
  record.m_strName = parts[2];
  if (nType == CSetupRegRecord::TYPE_VALUE) {
    record.m_strValue = parts[3];
    record.m_strValue.Replace("%%%", m_strInstallFolder);
  }
  m_RegRecords.Add(record);
  return LINE_TAKEN;
}

BOOL CSetupDlg::IsFileListed(const CString& strName) const {
  for (INT_PTR i = 0; i < m_FileRecords.GetSize(); i++) {
    if (m_FileRecords[i].m_strListName == strName) return TRUE;
  }
  return FALSE;
}

void CSetupDlg::DetectOfficeVersion() {
  CRegistryKey key;
  CStringArray names;
  if (!key.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office", KEY_READ) || !key.EnumSubKeys(names)) return;
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    int nDigits = 0;
    while (nDigits < names[i].GetLength() && names[i][nDigits] >= '0' && names[i][nDigits] <= '9') nDigits++;
    if (nDigits > 0 && DigitsToNumber(names[i].Left(nDigits), 1) > 8) m_bOffice10 = 1;
  }
}
