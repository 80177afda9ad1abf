// One MAPI table interface with the rows read from it, each row a property array. Rows are read
// in one go or in batches; the class also turns the older binary row-set form back into rows
// and measures the controls of a display table.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CPropArray.h"
#include "corelib/CStatusMessage.h"
#include "platform/mapi/MapiCore.h"

class CMapiTable {
 public:
  explicit CMapiTable(IMAPITable* table = NULL);
  virtual ~CMapiTable();
  CMapiTable(const CMapiTable&) = delete;
  CMapiTable& operator=(const CMapiTable&) = delete;

  // Holds a copy of each row of the other table and no interface; returns the row count.
  virtual int Copy(CMapiTable& other);

  // Takes over an interface (releasing the one held); the rows stay.
  void Attach(IMAPITable* table);
  IMAPITable* GetInterface() const { return m_pTable; }
  // Releases the interface; the rows stay.
  void Close();
  BOOL IsValid();
  void ClearRows() { m_Rows.RemoveAll(); }

  // The next batch of at most maxRows rows; *rowCount receives the table's total row count.
  BOOL ReadRows(int* rowCount, int maxRows);
  // The whole table. Ends at the count taken at the start or at the first empty batch.
  BOOL ReadAllRows();

  int GetRowCount() const { return int(m_Rows.GetSize()); }
  CPropArray* GetRow(int i);
  CPropArray* FindRowByString(ULONG tag, CString text);

  // Replaces the rows by those of the binary row-set form. Only rows whose text is wholly in
  // the blob are made, whatever count the blob announces. TRUE when every announced row is
  // there and each reads whole (CPropArray::ReadBinary).
  BOOL ReadBinaryRows(const CBinaryValue& data);

  int GetControlType(int i);
  void GetControlRect(int i, RECT& rect);
  void GetControlsRect(RECT& rect, int first);
  void GetPageRect(RECT& rect);

  CStatusMessage& GetStatus() { return m_Status; }
  CString GetStatusText() const { return m_Status.GetText(); }

 private:
  BOOL QueryFailed(HRESULT hr);
  // Frees what can be freed of a row set that is not readable and reports invalid data.
  BOOL InvalidData(LPSRowSet rows);
  void AppendRows(LPSRowSet rows);

  CStatusMessage m_Status;
  IMAPITable* m_pTable = NULL;
  CIndexedArray<CPropArray> m_Rows;
};
