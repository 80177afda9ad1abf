// Reading MAPI tables into rows of property arrays.
#include "corelib/CMapiTable.h"

#include <algorithm>
#include <limits>

#include "corelib/StringUtils.h"

CMapiTable::CMapiTable(IMAPITable* table) : m_pTable(table) {}

CMapiTable::~CMapiTable() { Close(); }

void CMapiTable::Attach(IMAPITable* table) {
  if (table == m_pTable) return;
  Close();
  m_pTable = table;
}

void CMapiTable::Close() {
  if (m_pTable != NULL) m_pTable->Release();
  m_pTable = NULL;
}

BOOL CMapiTable::IsValid() {
  m_Status.ClearText();
  if (m_pTable != NULL && IsValidPointer(m_pTable, sizeof(void*))) return TRUE;
  m_Status.SetText("An attempt was made to use a mapi table without a valid pointer.");
  m_Status.AddSupportLine();
  return FALSE;
}

BOOL CMapiTable::QueryFailed(HRESULT hr) {
  LPMAPIERROR error = NULL;
  if (m_pTable != NULL) m_pTable->GetLastError(hr, 0, &error);
  m_Status.SetText("Could not retrieve the rows of a table.");
  m_Status.AddMapiError(hr, error);
  return FALSE;
}

// A row set that is missing, or a row whose values are, is a table's fault and not an end:
// taken as no rows, it would end a read early and hide rows as if the table held no more.
static BOOL RowsReadable(LPSRowSet rows) {
  if (!IsValidPointer(rows, sizeof(SRowSet))) return FALSE;
  for (ULONG i = 0; i < rows->cRows; ++i) {
    if (rows->aRow[i].cValues != 0 && !IsValidPointer(rows->aRow[i].lpProps, sizeof(SPropValue))) return FALSE;
  }
  return TRUE;
}

BOOL CMapiTable::InvalidData(LPSRowSet rows) {
  if (IsValidPointer(rows, sizeof(SRowSet))) FreeProws(rows);
  m_Status.SetText("Could not retrieve the rows of a table.");
  m_Status.AddLine("A queried table contains invalid data.", TRUE);
  return FALSE;
}

void CMapiTable::AppendRows(LPSRowSet rows) {
  // Room for the whole batch at once: growing row by row moves the rows read so far.
  const INT_PTR first = m_Rows.GetSize();
  if (rows->cRows == 0) return;
  m_Rows.SetSize(first + INT_PTR(rows->cRows));
  for (ULONG i = 0; i < rows->cRows; ++i) m_Rows[first + INT_PTR(i)].SetProps(rows->aRow[i].cValues, rows->aRow[i].lpProps);
}

BOOL CMapiTable::ReadRows(int* rowCount, int maxRows) {
  if (rowCount != NULL) *rowCount = 0;
  if (!IsValid()) return FALSE;
  // The rows of the batch before are set over rather than emptied first, so that they keep
  // the room of their values from batch to batch; whatever fails leaves no rows.
  ULONG total = 0;
  HRESULT hr = m_pTable->GetRowCount(0, &total);
  if (FAILED(hr)) {
    ClearRows();
    return QueryFailed(hr);
  }
  if (total == 0) {
    ClearRows();
    return TRUE;
  }
  if (rowCount != NULL) *rowCount = int(total);
  LPSRowSet rows = NULL;
  hr = m_pTable->QueryRows(maxRows, 0, &rows);
  if (FAILED(hr)) {
    if (rows != NULL) FreeProws(rows);
    ClearRows();
    return QueryFailed(hr);
  }
  if (!RowsReadable(rows)) {
    ClearRows();
    return InvalidData(rows);
  }
  if (rows->cRows == 0) {
    ClearRows();
  } else {
    m_Rows.SetSize(INT_PTR(rows->cRows));
    for (ULONG i = 0; i < rows->cRows; ++i) {
      CPropArray& row = m_Rows[INT_PTR(i)];
      row.GetStatus().ClearText();  // as a row just made
      row.SetProps(rows->aRow[i].cValues, rows->aRow[i].lpProps);
    }
  }
  FreeProws(rows);
  return TRUE;
}

BOOL CMapiTable::ReadAllRows() {
  if (!IsValid()) return FALSE;
  ClearRows();
  ULONG total = 0;
  HRESULT hr = m_pTable->GetRowCount(0, &total);
  if (FAILED(hr)) return QueryFailed(hr);
  ULONG read = 0;
  // A table that shrinks while it is read returns an empty batch before the count is reached.
  while (read < total) {
    LPSRowSet rows = NULL;
    hr = m_pTable->QueryRows(LONG(total), 0, &rows);
    if (FAILED(hr)) {
      if (rows != NULL) FreeProws(rows);
      return QueryFailed(hr);
    }
    if (!RowsReadable(rows)) return InvalidData(rows);
    const ULONG got = rows->cRows;
    AppendRows(rows);
    FreeProws(rows);
    if (got == 0) break;
    read += got;
  }
  return TRUE;
}

CPropArray* CMapiTable::GetRow(int i) {
  if (i < 0 || i >= GetRowCount()) return NULL;
  return &m_Rows[i];
}

CPropArray* CMapiTable::FindRowByString(ULONG tag, CString text) {
  for (int i = 0; i < GetRowCount(); ++i) {
    CString value;
    if (m_Rows[i].GetString(tag, value) && value == text) return &m_Rows[i];
  }
  return NULL;
}

int CMapiTable::Copy(CMapiTable& other) {
  ClearRows();
  Close();
  for (int i = 0; i < other.GetRowCount(); ++i) {
    m_Rows.SetSize(m_Rows.GetSize() + 1);
    m_Rows[m_Rows.GetSize() - 1].Copy(*other.GetRow(i));
  }
  return GetRowCount();
}

// The announced count only bounds the loop: rows are made one by one as their texts are found,
// so a short or hostile blob neither reads past its end nor allocates by its count.
BOOL CMapiTable::ReadBinaryRows(const CBinaryValue& data) {
  ClearRows();
  if (data.GetSize() == 0 || data.GetByte(0) < 3) return FALSE;
  int offset = 1;
  LONG count = 0;
  if (!data.ReadLongAt(&count, &offset)) return FALSE;
  BOOL whole = TRUE;
  for (LONG i = 0; i < count; ++i) {
    CString hex;
    if (!data.ReadStringAt(&hex, &offset)) return FALSE;
    CBinaryValue row;
    row.FromHex(hex);
    m_Rows.SetSize(m_Rows.GetSize() + 1);
    whole = m_Rows[m_Rows.GetSize() - 1].ReadBinary(row) && whole;
  }
  return whole;
}

static LONG LongOrZero(CPropArray* row, ULONG tag) {
  LONG value = 0;
  if (row == NULL || !row->GetLong(tag, value)) return 0;
  return value;
}

// A display table comes from a provider: its positions and sizes may lie anywhere in a LONG,
// and an edge past the range stays at its end instead of wrapping to the other side.
static LONG SaturatedSum(LONG start, LONG size) {
  const long long sum = static_cast<long long>(start) + size;
  return LONG(std::clamp<long long>(sum, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

int CMapiTable::GetControlType(int i) { return int(LongOrZero(GetRow(i), PR_CONTROL_TYPE)); }

void CMapiTable::GetControlRect(int i, RECT& rect) {
  CPropArray* row = GetRow(i);
  rect.left = LongOrZero(row, PR_XPOS);
  rect.top = LongOrZero(row, PR_YPOS);
  rect.right = SaturatedSum(rect.left, LongOrZero(row, PR_DELTAX));
  rect.bottom = SaturatedSum(rect.top, LongOrZero(row, PR_DELTAY));
}

void CMapiTable::GetControlsRect(RECT& rect, int first) {
  rect.left = 9999;
  rect.top = 9999;
  rect.right = 0;
  rect.bottom = 0;
  for (int i = first; i < GetRowCount(); ++i) {
    RECT control;
    GetControlRect(i, control);
    if (control.top < 0) continue;
    if (control.left < rect.left) rect.left = control.left;
    if (control.top < rect.top) rect.top = control.top;
    if (control.right > rect.right) rect.right = control.right;
    if (control.bottom > rect.bottom) rect.bottom = control.bottom;
  }
}

void CMapiTable::GetPageRect(RECT& rect) {
  for (int i = 0; i < GetRowCount(); ++i) {
    if (GetControlType(i) == DTCT_PAGE) {
      GetControlsRect(rect, i);
      return;
    }
  }
  rect.left = rect.top = rect.right = rect.bottom = 0;
}
