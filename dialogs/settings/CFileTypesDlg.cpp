/*
 * Turns a list of file extensions into a choice of file types and back again. On opening, each
 * extension is looked up to find its type's description, and the descriptions are spread over the
 * two list boxes. The buttons move descriptions between the boxes, so the boxes themselves hold
 * the state of the choice until OnApply expands the selected descriptions into extensions.
 * Extensions that belong to no known type are kept apart in m_AddedExtensions and appended at the
 * end.
 */
#include "dialogs/settings/CFileTypesDlg.h"

#include "corelib/CFileSystem.h"

namespace {

enum {
  kTemplate = 262,
  kSelected = 1126,
  kAvailable = 1127,
  kAdd = 1118,
  kRemove = 9,
  kAddExtension = 1119,
  kExtension = 1066,
};

// The registered file types, read from the registry once for the whole process.
CFileSystem g_fileTypes;

CString ListText(HWND hList, int nIndex) {
  const LRESULT nLength = ::SendMessageA(hList, LB_GETTEXTLEN, WPARAM(nIndex), 0);
  // The list box answers LB_ERR, which is -1, for an index it does not have; the caller then gets
  // an empty string.
  if (nLength < 0) return CString();
  CString text;
  ::SendMessageA(hList, LB_GETTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(text.GetBuffer(int(nLength) + 1)));
  text.ReleaseBuffer();
  return text;
}

int FindPrefix(HWND hList, const CString& text) {
  // Starting at -1 searches the whole list from the top. The match is on the beginning of an entry
  // and ignores case; a negative result means that nothing was found.
  return int(::SendMessageA(hList, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text))));
}

}  // namespace

CFileTypesDlg::CFileTypesDlg(UINT nTemplateId, int nSelectedListId, int nAvailableListId, int nAddId, int nRemoveId,
                             int nAddExtensionId, int nExtensionEditId, CWnd* pParent)
    : CKLVDialog(nTemplateId, pParent),
      m_pFileTypes(NULL),
      m_nSelectedListId(nSelectedListId),
      m_nExtensionEditId(nExtensionEditId),
      m_nAddExtensionId(nAddExtensionId),
      m_nAddId(nAddId),
      m_nRemoveId(nRemoveId),
      m_nAvailableListId(nAvailableListId),
      m_pExtensions(NULL) {
  BindControl(BIND_BUTTON, nAddId, NULL);
  BindControl(BIND_BUTTON, nRemoveId, NULL);
  BindControl(BIND_BUTTON, nAddExtensionId, NULL);
}

CFileTypesDlg::~CFileTypesDlg() = default;

BOOL CFileTypesDlg::EditFileTypes(CWnd* pParent, CStringArray* pExtensions) {
  CFileTypesDlg dlg(kTemplate, kSelected, kAvailable, kAdd, kRemove, kAddExtension, kExtension, pParent);
  dlg.m_pExtensions = pExtensions;
  return dlg.DoModal() == IDOK;
}

// A caller may supply its own table through m_pFileTypes; otherwise all choosers share the
// process-wide one.
CFileSystem& CFileTypesDlg::Types() { return m_pFileTypes ? *m_pFileTypes : g_fileTypes; }

BOOL CFileTypesDlg::OnInitDialog() {
  CKLVDialog::OnInitDialog();
  SetWindowText("File Types");
  if (!m_pExtensions) return TRUE;
  CFileSystem& types = Types();
  types.LoadFileTypes(FALSE);
  // Used as a set of descriptions: several extensions of one type, such as two spellings of the
  // same format, end up as a single entry.
  CMapStringToString selected;
  for (INT_PTR i = 0; i < m_pExtensions->GetSize(); ++i) {
    CString description;
    if (types.m_ExtensionMap.Lookup(m_pExtensions->GetAt(i), description)) selected.SetAt(description, description);
  }
  HWND hSelected = ::GetDlgItem(m_hWnd, m_nSelectedListId);
  HWND hAvailable = ::GetDlgItem(m_hWnd, m_nAvailableListId);
  // Each registered type goes into exactly one of the two lists, which MoveMarked keeps true by
  // deleting from one and adding to the other.
  for (POSITION pos = types.m_TypeIndexMap.GetStartPosition(); pos;) {
    CString description;
    void* pIndex = NULL;
    types.m_TypeIndexMap.GetNextAssoc(pos, description, pIndex);
    CString found;
    ::SendMessageA(selected.Lookup(description, found) ? hSelected : hAvailable, LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(description)));
  }
  return TRUE;
}

void CFileTypesDlg::MoveMarked(int nFromId, int nToId) {
  HWND hFrom = ::GetDlgItem(m_hWnd, nFromId);
  const int nMarked = int(::SendMessageA(hFrom, LB_GETCURSEL, 0, 0));
  if (nMarked < 0) return;
  // The text has to be fetched before the entry is deleted, because the index then no longer
  // refers to it.
  CString text = ListText(hFrom, nMarked);
  ::SendMessageA(hFrom, LB_DELETESTRING, WPARAM(nMarked), 0);
  ::SendDlgItemMessageA(m_hWnd, nToId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
}

// Finds the type of a typed extension and marks it in the available list; the user still has to
// press Add to move it.
void CFileTypesDlg::AddExtension() {
  CString extension;
  if (CWnd* pEdit = GetDlgItem(m_nExtensionEditId)) pEdit->GetWindowText(extension);
  extension.Trim();
  if (extension.Left(1) == ".") extension = extension.Mid(1);
  // The look-up uses upper case without the dot, so " .docx" becomes "DOCX".
  extension.MakeUpper();
  if (extension.IsEmpty()) return;
  CString type;
  if (!Types().m_ExtensionMap.Lookup(extension, type)) {
    m_Status.SetText("Could not locate the file type for the file extension '" + extension +
                     "'.\n\nDo you want to add it anyway?");
    // With no type to list it under, the extension shows in neither box and reaches the caller
    // only through OnApply.
    if (m_Status.AskYesNo() == IDYES) m_AddedExtensions.Add(extension);
    return;
  }
  HWND hSelected = ::GetDlgItem(m_hWnd, m_nSelectedListId);
  HWND hAvailable = ::GetDlgItem(m_hWnd, m_nAvailableListId);
  if (FindPrefix(hSelected, type) >= 0) {
    m_Status.SetText("The extension '" + extension + "' belongs to the file type '" + type +
                     "' which is already selected.");
    m_Status.ShowInfo();
    return;
  }
  const int nAvailable = FindPrefix(hAvailable, type);
  if (nAvailable >= 0) {
    ::SendMessageA(hAvailable, LB_SETCURSEL, WPARAM(nAvailable), 0);
    return;
  }
  m_Status.SetText("The extension '" + extension + "' belongs to the file type '" + type +
                   "'.\nThis file type could not be located in the list of available file types.");
  m_Status.ShowError();
}

void CFileTypesDlg::OnButton(int nId) {
  if (nId == m_nAddId) MoveMarked(m_nAvailableListId, m_nSelectedListId);
  else if (nId == m_nRemoveId) MoveMarked(m_nSelectedListId, m_nAvailableListId);
  else if (nId == m_nAddExtensionId) AddExtension();
}

BOOL CFileTypesDlg::OnApply() {
  if (!m_pExtensions) return TRUE;
  CFileSystem& types = Types();
  // The caller's array is rebuilt from nothing, and only on OK, so Cancel leaves it as it was.
  m_pExtensions->RemoveAll();
  HWND hSelected = ::GetDlgItem(m_hWnd, m_nSelectedListId);
  const int nCount = int(::SendMessageA(hSelected, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < nCount; ++i) {
    void* pIndex = NULL;
    if (types.m_TypeIndexMap.Lookup(ListText(hSelected, i), pIndex)) {
      // The map stores an index disguised as a pointer; it is the position of the type's extension
      // list in m_FileTypes.
      const CStringArray& extensions = types.m_FileTypes[reinterpret_cast<INT_PTR>(pIndex)];
      for (INT_PTR k = 0; k < extensions.GetSize(); ++k) m_pExtensions->Add(extensions[k]);
    }
  }
  m_pExtensions->Append(m_AddedExtensions);
  return TRUE;
}
