// The class library's open and save file dialog over GetOpenFileNameA/GetSaveFileNameA. The
// filter is written with "|" between its parts ("Data Files (*.dat)|*.dat||").
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/win/WinCommDlg.h"

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL, LPCTSTR lpszFileName = NULL,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = NULL,
                       CWnd* pParentWnd = NULL);

  // IDOK with the chosen path, IDCANCEL when cancelled or failed (CommDlgExtendedError tells).
  INT_PTR DoModal() override;

  CString GetPathName() const;   // the full path
  CString GetFileName() const;   // the name with its extension
  CString GetFileExt() const;    // the extension without the dot
  CString GetFileTitle() const;  // the name without its extension
  CString GetFolderPath() const; // the path without the name and its "\"

  OPENFILENAMEA m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  CString m_strFilter;  // with zeros in place of "|"
  CString m_strDefExt;
  char m_szFileName[MAX_PATH * 2];
  char m_szFileTitle[MAX_PATH];
};
