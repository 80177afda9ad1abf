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
    if (!m_bSilent) {
      ::MessageBoxA(m_hWnd, m_FileSystem.GetStatusText(), "Setup", MB_OK | MB_ICONERROR);
    }
    return FALSE;
  }
  for (INT_PTR i = 0; i < lines.GetSize(); i++) {
    const CString& line = lines[i];
    const CString code = line.Left(4);
    const CString value = line.GetLength() > 6 ? line.Mid(6) : CString();
    if (code == "PROD") {
      m_strProductName = value;
    } else if (code == "CODE") {
      m_strProductCode = value;
      m_nColourScheme = SchemeOfCode(value);
    } else if (code == "SUBF") {
      m_Subfolders.Add(value);
    } else if (code == "RQAP") {
      m_RequiredApps.Add(value);
    } else if (code == "RQOS") {
      m_RequiredOs.Add(value);
    } else if (code == "FILE" || (code == "FI10" && m_bOffice10) || (code == "FIOU" && !m_bOffice10)) {
      ReadFileRecord(value);
    } else if (code == "COMP" || (code == "COOU" && !m_bOffice10)) {
      m_Components.Add(value);
    } else if (code == "COPY") {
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
      ReadShortcutRecord(value);
    } else if (code == "ODNE") {
      m_strFinishNotice = value;
    } else if (code == "REGK" || (code == "RK10" && m_bOffice10) || (code == "RKOU" && !m_bOffice10)) {
      ReadRegistryRecord(value, CSetupRegRecord::TYPE_KEY);
    } else if (code == "REGV" || (code == "RV10" && m_bOffice10) || (code == "RVOU" && !m_bOffice10)) {
      ReadRegistryRecord(value, CSetupRegRecord::TYPE_VALUE);
    } else if (code.Left(2) == "EX") {
      m_ExtraFiles.Add(value);
    }
  }
  return TRUE;
}

void CSetupDlg::ReadFileRecord(const CString& strValue) {
  CStringArray parts;
  SplitString(strValue, "$", parts);
  CString name = Part(parts, 0);
  name.TrimRight();
  if (name.IsEmpty()) return;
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
  m_FileRecords.Add(record);
}

void CSetupDlg::ReadShortcutRecord(const CString& strValue) {
  CStringArray parts;
  SplitString(strValue, "$$$", parts);
  if (parts.GetSize() < 2) return;
  for (INT_PTR i = 0; i < m_FileRecords.GetSize(); i++) {
    if (m_FileRecords[i].m_strListName == parts[1]) {
      m_FileRecords[i].m_strShortcutName = parts[0];
      return;
    }
  }
}

void CSetupDlg::ReadRegistryRecord(const CString& strValue, int nType) {
  CStringArray parts;
  SplitString(strValue, "$$$", parts);
  if (parts.GetSize() != (nType == CSetupRegRecord::TYPE_KEY ? 3 : 4)) return;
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
