// The file dialog wrapper: keeps the structure's buffers and reads the chosen path apart.
#include "platform/mfc/CFileDialog.h"

#include <cstring>

// Prepares an OPENFILENAME structure in the constructor, lets the system's dialog fill it in
// DoModal, and then takes the chosen path apart. The structure points into this object's own
// buffers and strings, so they must stay in place while it is used. The template id is 0 because
// DoModal is overridden and creates no dialog from a template.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(0, pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  std::memset(&m_ofn, 0, sizeof(m_ofn));
  std::memset(m_szFileName, 0, sizeof(m_szFileName));
  std::memset(m_szFileTitle, 0, sizeof(m_szFileTitle));
  // Copying one less than the size keeps the last zero from the memset, so a long name is cut but
  // still terminated.
  if (lpszFileName) std::strncpy(m_szFileName, lpszFileName, sizeof(m_szFileName) - 1);
  if (lpszDefExt) m_strDefExt = lpszDefExt;
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof(m_szFileName);
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof(m_szFileTitle);
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  m_ofn.lpstrDefExt = lpszDefExt ? m_strDefExt.GetString() : NULL;
  if (lpszFilter) {
    m_strFilter = lpszFilter;
    char* p = m_strFilter.GetBuffer(m_strFilter.GetLength() + 1);
    // The system expects null-separated pairs ended by a double null: "Text|*.txt||" becomes
    // "Text", "*.txt" and an empty string.
    for (int i = 0; p[i]; ++i)
      if (p[i] == '|') p[i] = '\0';
    // The length is passed explicitly, since measuring up to the first null would cut the filter
    // after its first part.
    m_strFilter.ReleaseBuffer(m_strFilter.GetLength());
    m_ofn.lpstrFilter = m_strFilter.GetString();
  }
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : NULL;
  BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  // A failure of the dialog also returns IDCANCEL, just like a cancel by the user.
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName); }

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  // Without a backslash, ReverseFind gives -1 and the whole path is kept.
  return path.Mid(path.ReverseFind('\\') + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
  CString path = GetPathName();
  int slash = path.ReverseFind('\\');
  // The trailing backslash is dropped: "C:\a.txt" gives "C:".
  return slash < 0 ? CString() : path.Left(slash);
}
