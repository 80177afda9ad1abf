// A helper bound to a report-style list-view control of a dialog, not a window itself: the
// framework builds a temporary one for each list hook, and windows build their own. It applies
// typed column sets, adds lines of typed cells with the owner's object as item data, reads the
// selected or checked objects back, sorts by a clicked header and shares the width among the
// columns. Item data belongs to the window that filled the control.
#pragma once

#include "dialogs/framework/CBitmapImageList.h"
#include "dialogs/framework/CListColumnSet.h"
#include "dialogs/framework/CListRow.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/CPtrArray.h"
#include "platform/mfc/CStringArray.h"

class CKLVListCtrl : public CObject {
  DECLARE_DYNCREATE(CKLVListCtrl)

 public:
  CKLVListCtrl();
  // Bound to the list-view window pList (not owned).
  explicit CKLVListCtrl(CWnd* pList);
  ~CKLVListCtrl() override;

  void Bind(CWnd* pList);
  // Binds the list and gives it the first image list when that holds images.
  void Attach(CWnd* pList, int nUnused = 0);
  CListCtrl* GetListCtrl() { return &m_List; }
  HWND GetSafeHwnd() const { return m_List.m_hWnd; }

  // ---- Styles ----------------------------------------------------------------------------
  BOOL HasCheckBoxes() const;
  // Full-row selection, with check boxes when bCheckBoxes.
  void SetCheckBoxes(BOOL bCheckBoxes);
  void SetSingleSelect(BOOL bSingle);

  // ---- Columns ---------------------------------------------------------------------------
  // Shows the set's visible columns (nothing when the set on show has the same non-empty
  // name). Widths out of 1 to 5000 become 150, in both sets; the sub-items given go back into
  // the caller's set too.
  void SetColumns(CListColumnSet& columns, BOOL bNoHeader);
  // One column "Name" as wide as the list less 20 pixels.
  void SetNameColumn(BOOL bNoHeader, int nType);
  int InsertColumn(int nPosition, const CListColumn& column);
  void DeleteAllColumns();

  // ---- Rows ------------------------------------------------------------------------------
  // Inserts the line at nIndex (the end when negative), or with bReplace rewrites the line
  // that already holds pData.
  void AddRow(int nIndex, CListRow& row, void* pData, int nImage, BOOL bReplace);
  int GetItemCount() const;
  void DeleteItem(int nIndex);
  void DeleteAllItems();
  // Deletes the first item whose data is pData; nothing when none is.
  void DeleteItemByData(void* pData);
  CString GetItemText(int nIndex, int nSubItem) const;
  void SetItemText(int nIndex, int nSubItem, const CString& text);
  // The item data of the item; NULL past the end.
  void* GetItemData(int nIndex) const;
  BOOL SetItemData(int nIndex, void* pData);
  int FindItemByData(void* pData) const;
  int FindItemByText(const CString& text, int nSubItem) const;
  static CString FormatCell(const CListCell& cell);

  // ---- Selection and check boxes (marked: checked on a list with check boxes, else selected)
  void GetSelectedTexts(CStringArray& texts) const;
  void GetSelectedIndexes(CDWordArray& indexes, BOOL bSelection) const;
  void GetSelectedData(CPtrArray& data, BOOL bSelection) const;
  void* GetFirstSelectedData() const;
  // The index of the first selected item, -1 when none.
  int GetSelectedIndex() const;
  void SelectAll();
  void UncheckAll();
  void SelectItem(int nIndex);
  void SelectFirst();
  void SelectItemByData(void* pData);
  void CheckItem(int nIndex, BOOL bCheck);
  void CheckItemByData(void* pData, BOOL bCheck);
  void SetCheckedData(const CPtrArray& data);
  BOOL GetCheck(int nIndex) const;

  // ---- Sorting and sizing ----------------------------------------------------------------
  // The owner's LVN_COLUMNCLICK notifications; other codes are ignored.
  void OnColumnClick(NMHDR* pNotify);
  void SortByColumn(int nSubItem);
  static int CALLBACK CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
  void OnParentSize(UINT nType, int cx, int cy);
  // Shares the client width among the visible columns by their types' weights.
  void FitColumnsToWidth(BOOL bMeasureOnly);

  CBitmapImageList m_Images;
  CBitmapImageList m_Images2;
  int m_bFitColumns;
  CString m_SortColumnName;
  CListColumnSet m_Columns;

 private:
  BOOL IsMarked(int nIndex) const;
  void SetMarked(int nIndex, BOOL bMarked);
  int ClientWidth() const;

  CListCtrl m_List;
};
