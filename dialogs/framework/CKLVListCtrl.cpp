// The list helper: typed column sets, lines of typed cells, selection and check boxes over the
// bound list view, header-click sorting shared by every list of the program, and column widths.
#include "dialogs/framework/CKLVListCtrl.h"

#include "corelib/CDateTimeFormat.h"
#include "corelib/StringUtils.h"
#include "platform/mfc/CCriticalSection.h"
#include "platform/mfc/CMapStringToString.h"

IMPLEMENT_DYNCREATE(CKLVListCtrl, CObject)

namespace {

// The sort state of the whole program: the sub-item sorted last and its direction.
int g_nLastSortedSubItem = -1;
int g_bAscending = 1;

// The values behind the date and size cells of every list, so that those columns sort by the
// time and number they show rather than by their texts. Keyed by list, item data and sub-item.
CCriticalSection g_keyLock;
CMapStringToString g_sortKeys;

CString SortKeyName(HWND hList, void* pData, int nSubItem) {
  CString name;
  name.Format("%p %p %d", static_cast<void*>(hList), pData, nSubItem);
  return name;
}

void StoreSortKey(HWND hList, void* pData, int nSubItem, const CListCell* pCell) {
  CSingleLock lock(&g_keyLock, TRUE);
  CString name = SortKeyName(hList, pData, nSubItem);
  CString key;
  if (pCell && pCell->m_nType == LIST_DATETIME) key.Format("%020lld", static_cast<long long>(pCell->m_Time.GetTime()) + (1LL << 62));
  else if (pCell && pCell->m_nType == LIST_SIZE) key.Format("%020u", static_cast<unsigned>(pCell->m_nValue));
  if (key.IsEmpty()) g_sortKeys.RemoveKey(name);
  else g_sortKeys.SetAt(name, key);
}

BOOL FindSortKey(HWND hList, void* pData, int nSubItem, CString& key) {
  if (!pData) return FALSE;
  CSingleLock lock(&g_keyLock, TRUE);
  return g_sortKeys.Lookup(SortKeyName(hList, pData, nSubItem), key);
}

void ForgetSortKeys(HWND hList) {
  CString prefix;
  prefix.Format("%p ", static_cast<void*>(hList));
  CSingleLock lock(&g_keyLock, TRUE);
  CStringArray names;
  POSITION pos = g_sortKeys.GetStartPosition();
  while (pos) {
    CString name, key;
    g_sortKeys.GetNextAssoc(pos, name, key);
    if (name.Left(prefix.GetLength()) == prefix) names.Add(name);
  }
  for (INT_PTR i = 0; i < names.GetSize(); ++i) g_sortKeys.RemoveKey(names[i]);
}

// One item while the list is sorted: its text in the sorted column, its item data and, for a
// date or size column, the value behind the text.
struct CListSortItem {
  CString m_Text;
  void* m_pData = NULL;
  CString m_Key;
  BOOL m_bHasKey = FALSE;
};

// A column's share of the width when the columns share it.
int ColumnWeight(int nType) { return nType == LIST_TEXT ? 4 : (nType == LIST_DATETIME ? 2 : 1); }

CString TextSortKey(const CString& text, int nType) {
  if (nType == LIST_INTEGER || nType == LIST_SIZE) {
    CString key = text;
    while (key.GetLength() < 10) key = "0" + key;
    return key;
  }
  if (nType == LIST_DATETIME) {
    TCHAR c = text.IsEmpty() ? 0 : text[0];
    return (c >= '0' && c <= '5' ? "20" : "19") + text;
  }
  return text;
}

}  // namespace

CKLVListCtrl::CKLVListCtrl() : m_bFitColumns(0) {
  m_Images.Create(16, 16);
  m_Images2.Create(16, 16);
}

CKLVListCtrl::CKLVListCtrl(CWnd* pList) : CKLVListCtrl() { Bind(pList); }

CKLVListCtrl::~CKLVListCtrl() { m_List.m_hWnd = NULL; }

void CKLVListCtrl::Bind(CWnd* pList) {
  // Not attached: the control keeps its own object, and several helpers may share it.
  m_List.m_hWnd = pList ? pList->m_hWnd : NULL;
}

void CKLVListCtrl::Attach(CWnd* pList, int) {
  Bind(pList);
  if (m_List.m_hWnd && m_Images.GetImageCount() > 0)
    m_List.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_Images.GetSafeHandle()));
}

// ---- Styles ------------------------------------------------------------------------------------

BOOL CKLVListCtrl::HasCheckBoxes() const {
  return m_List.m_hWnd && (m_List.GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
}

void CKLVListCtrl::SetCheckBoxes(BOOL bCheckBoxes) {
  if (m_List.m_hWnd) m_List.SetExtendedStyle(LVS_EX_FULLROWSELECT | (bCheckBoxes ? LVS_EX_CHECKBOXES : 0));
}

void CKLVListCtrl::SetSingleSelect(BOOL bSingle) {
  if (!m_List.m_hWnd) return;
  if (bSingle) m_List.ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
  else m_List.ModifyStyle(LVS_SINGLESEL, 0);
}

// ---- Columns -----------------------------------------------------------------------------------

void CKLVListCtrl::SetColumns(CListColumnSet& columns, BOOL bNoHeader) {
  if (!columns.m_Name.IsEmpty() && columns.m_Name == m_Columns.m_Name) return;
  DeleteAllColumns();
  m_Columns.RemoveAll();
  for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
    CListColumn& given = columns[i];
    if (given.m_nWidth <= 0 || given.m_nWidth > 5000) given.m_nWidth = 150;
    m_Columns.Add(given);
  }
  m_Columns.m_Name = columns.m_Name;
  if (columns.GetSize() > 0 && !bNoHeader && m_List.m_hWnd) m_List.ModifyStyle(LVS_NOCOLUMNHEADER, 0);

  // Columns without an order first, in set order; then the ordered ones by their order.
  CDWordArray placement;
  CDWordArray placed;
  placed.SetSize(m_Columns.GetSize());
  int nSubItem = 0;
  for (int nPass = -1; nPass < 20; ++nPass) {
    for (INT_PTR i = 0; i < m_Columns.GetSize(); ++i) {
      if (placed[i] || m_Columns[i].m_nOrder > nPass) continue;
      placed[i] = 1;
      if (!m_Columns[i].m_bVisible) continue;
      m_Columns[i].m_nSubItem = nSubItem;
      columns[i].m_nSubItem = nSubItem;
      ++nSubItem;
      placement.Add(DWORD(i));
    }
  }
  for (INT_PTR k = 0; k < placement.GetSize(); ++k) InsertColumn(int(k), m_Columns[INT_PTR(placement[k])]);
}

void CKLVListCtrl::SetNameColumn(BOOL bNoHeader, int nType) {
  CListColumnSet columns;
  columns.SetSize(1);
  columns.SetColumn(0, nType, "Name", ClientWidth() - 20);
  SetColumns(columns, bNoHeader);
}

int CKLVListCtrl::InsertColumn(int nPosition, const CListColumn& column) {
  if (!m_List.m_hWnd) return -1;
  return m_List.InsertColumn(nPosition, column.m_Name, column.IsRightAligned() ? LVCFMT_RIGHT : LVCFMT_LEFT,
                             column.m_nWidth > 0 ? column.m_nWidth : 150, nPosition);
}

void CKLVListCtrl::DeleteAllColumns() {
  if (m_List.m_hWnd) {
    m_List.ModifyStyle(0, LVS_NOCOLUMNHEADER);
    while (m_List.DeleteColumn(0)) {
    }
  }
  m_Columns.m_Name = "~DEL";
}

int CKLVListCtrl::ClientWidth() const {
  RECT rc = {};
  if (m_List.m_hWnd) m_List.GetClientRect(&rc);
  return rc.right - rc.left;
}

// ---- Rows --------------------------------------------------------------------------------------

CString CKLVListCtrl::FormatCell(const CListCell& cell) {
  CString text;
  switch (cell.m_nType) {
    case LIST_INTEGER: text.Format("%d", cell.m_nValue); break;
    case LIST_DATETIME: text = FormatDateTime(cell.m_Time); break;
    case LIST_SIZE: text = FormatKilobytes(DWORD(cell.m_nValue)); break;
    default: text = cell.m_Text; break;
  }
  return text;
}

void CKLVListCtrl::AddRow(int nIndex, CListRow& row, void* pData, int nImage, BOOL bReplace) {
  if (!m_List.m_hWnd) return;
  if (nIndex < 0) nIndex = GetItemCount();
  CString itemText = row.GetSize() > 0 ? FormatCell(row[0]) : CString();
  int nItem = -1;
  if (pData && bReplace) {
    nItem = FindItemByData(pData);
    if (nItem >= 0) m_List.SetItemText(nItem, 0, itemText);
  }
  if (nItem < 0) {
    nItem = m_List.InsertItem(nIndex, itemText, nImage);
    if (nItem < 0 || !m_List.SetItemData(nItem, reinterpret_cast<DWORD_PTR>(pData))) return;
  }
  for (INT_PTR i = 0; i < row.GetSize(); ++i) {
    CListColumn* pColumn = m_Columns.GetColumn(i);
    if (i == 0) {
      if (pColumn && pColumn->m_bVisible) StoreSortKey(m_List.m_hWnd, pData, pColumn->m_nSubItem, &row[0]);
      continue;
    }
    if (!pColumn || !pColumn->m_bVisible) continue;
    CString text = FormatCell(row[i]);
    if (!row.m_bKeepNA && text == "N/A") text.Empty();
    if (!m_List.SetItemText(nItem, pColumn->m_nSubItem, text)) break;
    StoreSortKey(m_List.m_hWnd, pData, pColumn->m_nSubItem, &row[i]);
  }
}

int CKLVListCtrl::GetItemCount() const { return m_List.m_hWnd ? m_List.GetItemCount() : 0; }

void CKLVListCtrl::DeleteItem(int nIndex) {
  if (m_List.m_hWnd) m_List.DeleteItem(nIndex);
}

void CKLVListCtrl::DeleteAllItems() {
  if (!m_List.m_hWnd) return;
  m_List.DeleteAllItems();
  ForgetSortKeys(m_List.m_hWnd);
}

void CKLVListCtrl::DeleteItemByData(void* pData) {
  int nIndex = FindItemByData(pData);
  if (nIndex >= 0) m_List.DeleteItem(nIndex);
}

CString CKLVListCtrl::GetItemText(int nIndex, int nSubItem) const {
  return m_List.m_hWnd ? m_List.GetItemText(nIndex, nSubItem) : CString();
}

void CKLVListCtrl::SetItemText(int nIndex, int nSubItem, const CString& text) {
  if (m_List.m_hWnd) m_List.SetItemText(nIndex, nSubItem, text);
}

void* CKLVListCtrl::GetItemData(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetItemCount()) return NULL;
  return reinterpret_cast<void*>(m_List.GetItemData(nIndex));
}

BOOL CKLVListCtrl::SetItemData(int nIndex, void* pData) {
  return m_List.m_hWnd && m_List.SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}

int CKLVListCtrl::FindItemByData(void* pData) const {
  if (!m_List.m_hWnd) return -1;
  LVFINDINFO find = {};
  find.flags = LVFI_PARAM;
  find.lParam = reinterpret_cast<LPARAM>(pData);
  return m_List.FindItem(&find, -1);
}

int CKLVListCtrl::FindItemByText(const CString& text, int nSubItem) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemText(i, nSubItem) == text) return i;
  return -1;
}

// ---- Selection and check boxes -----------------------------------------------------------------

BOOL CKLVListCtrl::IsMarked(int nIndex) const {
  if (HasCheckBoxes()) return m_List.GetCheck(nIndex);
  return (m_List.GetItemState(nIndex, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void CKLVListCtrl::SetMarked(int nIndex, BOOL bMarked) {
  if (HasCheckBoxes()) m_List.SetCheck(nIndex, bMarked);
  else m_List.SetItemState(nIndex, bMarked ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void CKLVListCtrl::GetSelectedTexts(CStringArray& texts) const {
  texts.RemoveAll();
  for (int i = 0; i < GetItemCount(); ++i)
    if (IsMarked(i)) texts.Add(GetItemText(i, 0));
}

void CKLVListCtrl::GetSelectedIndexes(CDWordArray& indexes, BOOL bSelection) const {
  indexes.RemoveAll();
  for (int i = 0; i < GetItemCount(); ++i) {
    BOOL bMarked = bSelection ? (m_List.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0 : IsMarked(i);
    if (bMarked) indexes.Add(DWORD(i));
  }
}

void CKLVListCtrl::GetSelectedData(CPtrArray& data, BOOL bSelection) const {
  data.RemoveAll();
  CDWordArray indexes;
  GetSelectedIndexes(indexes, bSelection);
  for (INT_PTR i = 0; i < indexes.GetSize(); ++i)
    if (void* p = GetItemData(int(indexes[i]))) data.Add(p);
}

void* CKLVListCtrl::GetFirstSelectedData() const {
  int nIndex = GetSelectedIndex();
  return nIndex >= 0 ? GetItemData(nIndex) : NULL;
}

int CKLVListCtrl::GetSelectedIndex() const { return m_List.m_hWnd ? m_List.GetNextItem(-1, LVNI_SELECTED) : -1; }

void CKLVListCtrl::SelectAll() {
  for (int i = 0; i < GetItemCount(); ++i) SetMarked(i, TRUE);
}

void CKLVListCtrl::UncheckAll() {
  if (!HasCheckBoxes()) return;
  for (int i = 0; i < GetItemCount(); ++i) m_List.SetCheck(i, FALSE);
}

void CKLVListCtrl::SelectItem(int nIndex) {
  if (m_List.m_hWnd) m_List.SetItemState(nIndex, LVIS_SELECTED, LVIS_SELECTED);
}

void CKLVListCtrl::SelectFirst() { SelectItem(0); }

void CKLVListCtrl::SelectItemByData(void* pData) {
  int nIndex = FindItemByData(pData);
  if (nIndex >= 0) SelectItem(nIndex);
}

void CKLVListCtrl::CheckItem(int nIndex, BOOL bCheck) {
  if (m_List.m_hWnd) SetMarked(nIndex, bCheck);
}

void CKLVListCtrl::CheckItemByData(void* pData, BOOL bCheck) {
  int nIndex = FindItemByData(pData);
  if (nIndex >= 0) CheckItem(nIndex, bCheck);
}

void CKLVListCtrl::SetCheckedData(const CPtrArray& data) {
  for (int i = 0; i < GetItemCount(); ++i) {
    void* p = GetItemData(i);
    BOOL bIn = FALSE;
    for (INT_PTR k = 0; k < data.GetSize() && !bIn; ++k) bIn = data[k] == p;
    SetMarked(i, bIn);
  }
}

BOOL CKLVListCtrl::GetCheck(int nIndex) const { return HasCheckBoxes() && m_List.GetCheck(nIndex); }

// ---- Sorting -----------------------------------------------------------------------------------

void CKLVListCtrl::OnColumnClick(NMHDR* pNotify) {
  if (!pNotify || pNotify->code != LVN_COLUMNCLICK) return;
  SortByColumn(reinterpret_cast<NMLISTVIEW*>(pNotify)->iSubItem);
}

void CKLVListCtrl::SortByColumn(int nSubItem) {
  if (!m_List.m_hWnd) return;
  CListColumn column;
  CListColumn* pFound = NULL;
  for (INT_PTR i = 0; i < m_Columns.GetSize() && !pFound; ++i)
    if (m_Columns[i].m_nSubItem == nSubItem) pFound = &m_Columns[i];
  if (!pFound) pFound = m_Columns.GetColumn(nSubItem);
  if (pFound) column = *pFound;
  else column.m_nType = LIST_TEXT;
  column.m_nSubItem = nSubItem;
  m_SortColumnName = column.m_Name;

  g_bAscending = nSubItem == g_nLastSortedSubItem ? !g_bAscending : 1;
  g_nLastSortedSubItem = nSubItem;

  // Each item's data points at its pair while the list view sorts, and gets its own back after.
  const int nCount = GetItemCount();
  CIndexedArray<CListSortItem> pairs;
  pairs.SetSize(nCount);
  for (int i = 0; i < nCount; ++i) {
    CListSortItem& pair = pairs[i];
    pair.m_Text = GetItemText(i, nSubItem);
    pair.m_pData = GetItemData(i);
    if (column.m_nType == LIST_DATETIME || column.m_nType == LIST_SIZE)
      pair.m_bHasKey = FindSortKey(m_List.m_hWnd, pair.m_pData, nSubItem, pair.m_Key);
  }
  for (int i = 0; i < nCount; ++i) m_List.SetItemData(i, reinterpret_cast<DWORD_PTR>(&pairs[i]));
  m_List.SortItems(CompareItems, reinterpret_cast<DWORD_PTR>(&column));
  for (int i = 0; i < nCount; ++i) {
    CListSortItem* pPair = reinterpret_cast<CListSortItem*>(m_List.GetItemData(i));
    m_List.SetItemData(i, reinterpret_cast<DWORD_PTR>(pPair ? pPair->m_pData : NULL));
  }
}

int CALLBACK CKLVListCtrl::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  const CListSortItem* p1 = reinterpret_cast<const CListSortItem*>(lParam1);
  const CListSortItem* p2 = reinterpret_cast<const CListSortItem*>(lParam2);
  const CListColumn* pColumn = reinterpret_cast<const CListColumn*>(lParamSort);
  if (!p1 || !p2 || !pColumn) return 0;
  int nResult;
  if (p1->m_bHasKey && p2->m_bHasKey) {
    nResult = p1->m_Key.Compare(p2->m_Key);
  } else {
    nResult = TextSortKey(p1->m_Text, pColumn->m_nType).CompareNoCase(TextSortKey(p2->m_Text, pColumn->m_nType));
  }
  nResult = nResult < 0 ? -1 : (nResult > 0 ? 1 : 0);
  return g_bAscending ? nResult : -nResult;
}

// ---- Sizing ------------------------------------------------------------------------------------

void CKLVListCtrl::OnParentSize(UINT nType, int cx, int) {
  if (nType == SIZE_MINIMIZED || !m_List.m_hWnd || !::IsWindow(m_List.m_hWnd)) return;
  if (m_List.GetStyle() & LVS_NOCOLUMNHEADER) {
    m_List.SendMessage(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(cx & 0xFFFF, 0));
  } else if (m_bFitColumns) {
    FitColumnsToWidth(FALSE);
  }
}

void CKLVListCtrl::FitColumnsToWidth(BOOL bMeasureOnly) {
  int nWeights = 0;
  for (INT_PTR i = 0; i < m_Columns.GetSize(); ++i) {
    if (!m_Columns[i].m_bVisible) continue;
    nWeights += ColumnWeight(m_Columns[i].m_nType);
  }
  if (nWeights == 0) return;
  const int nWidth = ClientWidth();
  for (INT_PTR i = 0; i < m_Columns.GetSize(); ++i) {
    CListColumn& column = m_Columns[i];
    if (!column.m_bVisible) continue;
    column.m_nWidth = nWidth * ColumnWeight(column.m_nType) / nWeights;
    if (!bMeasureOnly && m_List.m_hWnd) m_List.SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(column.m_nSubItem), column.m_nWidth);
  }
}
