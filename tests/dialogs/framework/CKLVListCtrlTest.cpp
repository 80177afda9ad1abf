// Tests of the list control helper: column sets applied once per name with their widths and
// order, lines of typed cells, sorting by each kind of column with the program-wide direction,
// marked items with and without check boxes, and the width shared among the columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/framework/CKLVListCtrl.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace {

class CKLVListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::AddFrameworkTestTemplates();
    m_dialog.reset(new CKLVDialog(10004, NULL));
    ASSERT_TRUE(m_dialog->CreateModeless());
    m_pWnd = m_dialog->GetDlgItem(1030);
    ASSERT_TRUE(m_pWnd);
    m_list.Attach(m_pWnd);
  }
  void TearDown() override {
    if (m_dialog && m_dialog->m_hWnd) m_dialog->DestroyWindow();
  }

  // Column texts of sub-item nSubItem, top to bottom.
  std::vector<std::string> Column(int nSubItem) {
    std::vector<std::string> out;
    for (int i = 0; i < m_list.GetItemCount(); ++i) out.push_back(std::string(m_list.GetItemText(i, nSubItem)));
    return out;
  }
  std::vector<int> Data() {
    std::vector<int> out;
    for (int i = 0; i < m_list.GetItemCount(); ++i) out.push_back(*static_cast<int*>(m_list.GetItemData(i)));
    return out;
  }

  zbtest::ScopedTestRoot m_root;
  std::unique_ptr<CKLVDialog> m_dialog;
  CWnd* m_pWnd = nullptr;
  CKLVListCtrl m_list;
};

CListColumnSet FourKinds(const char* name) {
  CListColumnSet columns;
  columns.SetSize(4);
  columns.SetColumn(0, LIST_TEXT, "Name", 100);
  columns.SetColumn(1, LIST_INTEGER, "Count", 0);
  columns.SetColumn(2, LIST_DATETIME, "Received", -5);
  columns.SetColumn(3, LIST_SIZE, "Size", 6000);
  columns.m_Name = name;
  return columns;
}

int ColumnCount(HWND hList) {
  int n = 0;
  LVCOLUMN column = {};
  column.mask = LVCF_WIDTH;
  while (::SendMessageA(hList, LVM_GETCOLUMNA, WPARAM(n), reinterpret_cast<LPARAM>(&column))) ++n;
  return n;
}

TEST_F(CKLVListCtrlTest, ColumnSetsAreAppliedOncePerNameWithSaneWidthsAndTheirOrder) {
  CListColumnSet columns = FourKinds("Mail");
  columns[3].m_nWidth = 5000;
  columns[0].m_nOrder = 1;  // after the unordered ones
  columns[1].m_bVisible = 0;
  m_list.SetColumns(columns, FALSE);
  EXPECT_EQ(3, ColumnCount(m_pWnd->m_hWnd));
  EXPECT_EQ(150, columns[2].m_nWidth);  // corrected in the caller's set too
  EXPECT_EQ(5000, columns[3].m_nWidth);
  EXPECT_EQ((std::vector<int>{2, -1, 0, 1}),
            (std::vector<int>{columns[0].m_nSubItem, columns[1].m_nSubItem, columns[2].m_nSubItem, columns[3].m_nSubItem}));
  EXPECT_EQ(0, m_pWnd->GetStyle() & LVS_NOCOLUMNHEADER);
  LVCOLUMN first = {};
  first.mask = LVCF_FMT | LVCF_WIDTH;
  ::SendMessageA(m_pWnd->m_hWnd, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&first));
  EXPECT_EQ(LVCFMT_RIGHT, first.fmt & 3);
  EXPECT_EQ(5000, first.cx);

  // The same name again: untouched, even with other columns.
  CListColumnSet other = FourKinds("Mail");
  m_list.SetColumns(other, FALSE);
  EXPECT_EQ(3, ColumnCount(m_pWnd->m_hWnd));
  // After deleting all columns any set is applied.
  m_list.DeleteAllColumns();
  EXPECT_EQ(0, ColumnCount(m_pWnd->m_hWnd));
  EXPECT_NE(0, m_pWnd->GetStyle() & LVS_NOCOLUMNHEADER);
  m_list.SetColumns(other, TRUE);
  EXPECT_EQ(4, ColumnCount(m_pWnd->m_hWnd));
  EXPECT_NE(0, m_pWnd->GetStyle() & LVS_NOCOLUMNHEADER);
}

TEST_F(CKLVListCtrlTest, EachKindOfColumnSortsByWhatItShowsAndClicksTurnTheDirection) {
  CListColumnSet columns = FourKinds("");
  m_list.SetColumns(columns, FALSE);
  static int ids[] = {0, 1, 2, 3};
  struct Line {
    const char* name;
    int count;
    CTime received;
    int bytes;
  };
  // Texts that sort wrongly as texts: "9" after "10"; "12/31/1998" after "3/1/2004"; the
  // size "1000,000 KB" before "512 KB".
  const Line lines[] = {{"beta", 10, CTime(2004, 3, 1, 9, 0, 0), 1024000000},
                        {"Alpha", 9, CTime(1998, 12, 31, 9, 0, 0), 524288},
                        {"gamma", 100, CTime(2001, 1, 15, 9, 0, 0), 4096},
                        {"alpha", 1000, CTime(2001, 1, 14, 9, 0, 0), 0}};
  for (int i = 0; i < 4; ++i) {
    CListRow row(4);
    row.SetCellText(0, lines[i].name);
    row.SetCellNumber(1, lines[i].count);
    row.SetCellTime(2, lines[i].received);
    row.SetCellSize(3, lines[i].bytes);
    m_list.AddRow(-1, row, &ids[i], -1, FALSE);
  }
  m_list.SortByColumn(0);  // whatever an earlier list sorted, the next column sorts ascending
  m_list.SortByColumn(1);
  EXPECT_EQ((std::vector<int>{1, 0, 2, 3}), Data());
  m_list.SortByColumn(1);  // again: descending
  EXPECT_EQ((std::vector<int>{3, 2, 0, 1}), Data());
  m_list.SortByColumn(2);
  EXPECT_EQ((std::vector<int>{1, 3, 2, 0}), Data());
  EXPECT_EQ("Received", std::string(m_list.m_SortColumnName));
  m_list.SortByColumn(3);
  EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), Data());
  m_list.SortByColumn(0);  // "Alpha" and "alpha" are equal without regard to case
  std::vector<int> byName = Data();
  EXPECT_EQ(2, byName[3]);
  EXPECT_EQ(0, byName[2]);

  // The direction is the program's: another list sorting the same sub-item turns it again.
  CKLVListCtrl other(m_pWnd);
  other.SortByColumn(0);
  EXPECT_EQ(2, Data()[0]);

  // A header click through the window reaches the same sorting.
  NMLISTVIEW click = {};
  click.hdr.code = LVN_COLUMNCLICK;
  click.iSubItem = 1;
  m_list.OnColumnClick(&click.hdr);
  EXPECT_EQ((std::vector<int>{1, 0, 2, 3}), Data());
  EXPECT_EQ((std::vector<std::string>{"9", "10", "100", "1000"}), Column(1));
}

TEST_F(CKLVListCtrlTest, LinesAreRewrittenInPlaceAndNotApplicableCellsShowEmpty) {
  CListColumnSet columns = FourKinds("");
  m_list.SetColumns(columns, FALSE);
  int a = 1, b = 2;
  CListRow row(3);
  row.SetCellText(0, "N/A");
  row.SetCellText(1, "N/A");
  row.SetCellText(2, "N/A");
  m_list.AddRow(-1, row, &a, -1, FALSE);
  row.m_bKeepNA = 1;
  m_list.AddRow(-1, row, &b, -1, FALSE);
  EXPECT_EQ((std::vector<std::string>{"N/A", "N/A"}), Column(0));
  EXPECT_EQ((std::vector<std::string>{"", "N/A"}), Column(1));

  CListRow again(2);
  again.SetCellText(0, "first");
  again.SetCellNumber(1, 7);
  m_list.AddRow(-1, again, &a, -1, TRUE);
  EXPECT_EQ(2, m_list.GetItemCount());
  EXPECT_EQ((std::vector<std::string>{"first", "N/A"}), Column(0));
  EXPECT_EQ((std::vector<std::string>{"7", "N/A"}), Column(1));
  EXPECT_EQ(1, m_list.FindItemByText("N/A", 0));
  EXPECT_EQ(-1, m_list.FindItemByText("FIRST", 0));
  m_list.DeleteItemByData(&a);
  EXPECT_EQ(0, m_list.FindItemByData(&b));
  EXPECT_EQ(NULL, m_list.GetItemData(1));
}

TEST_F(CKLVListCtrlTest, MarkedItemsAreCheckedOrSelectedByTheListsKind) {
  m_list.SetNameColumn(FALSE, LIST_TEXT);
  static int ids[] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    CListRow row(1);
    row.SetCellText(0, CString("item ") + char('A' + i));
    m_list.AddRow(-1, row, &ids[i], -1, FALSE);
  }
  m_list.SelectItem(1);
  m_list.UncheckAll();  // no check boxes: the selection stays
  CStringArray texts;
  m_list.GetSelectedTexts(texts);
  ASSERT_EQ(1, texts.GetSize());
  EXPECT_EQ("item B", std::string(texts[0]));

  m_list.SetCheckBoxes(TRUE);
  EXPECT_TRUE(m_list.HasCheckBoxes());
  CPtrArray wanted;
  wanted.Add(&ids[0]);
  wanted.Add(&ids[2]);
  m_list.SetCheckedData(wanted);
  CPtrArray data;
  m_list.GetSelectedData(data, FALSE);
  ASSERT_EQ(2, data.GetSize());
  EXPECT_EQ(&ids[2], data[1]);
  m_list.GetSelectedData(data, TRUE);  // the selection itself
  ASSERT_EQ(1, data.GetSize());
  EXPECT_EQ(&ids[1], data[0]);
  EXPECT_EQ(&ids[1], m_list.GetFirstSelectedData());
  m_list.UncheckAll();
  EXPECT_FALSE(m_list.GetCheck(0));
  EXPECT_FALSE(m_list.GetCheck(2));
}

TEST_F(CKLVListCtrlTest, ColumnsShareTheWidthByTheirKinds) {
  CListColumnSet columns;
  columns.SetSize(3);
  columns.SetColumn(0, LIST_TEXT, "Name", 10);
  columns.SetColumn(1, LIST_DATETIME, "Date", 10);
  columns.SetColumn(2, LIST_INTEGER, "Count", 10);
  m_list.SetColumns(columns, FALSE);
  m_list.m_bFitColumns = 1;
  RECT client = {};
  ::MoveWindow(m_pWnd->m_hWnd, 0, 0, 700, 100, TRUE);
  ::GetClientRect(m_pWnd->m_hWnd, &client);
  const int w = client.right - client.left;
  m_list.OnParentSize(SIZE_RESTORED, 800, 200);
  EXPECT_EQ(w * 4 / 7, int(::SendMessageA(m_pWnd->m_hWnd, LVM_GETCOLUMNWIDTH, 0, 0)));
  EXPECT_EQ(w * 2 / 7, int(::SendMessageA(m_pWnd->m_hWnd, LVM_GETCOLUMNWIDTH, 1, 0)));
  EXPECT_EQ(w / 7, m_list.m_Columns[2].m_nWidth);
  EXPECT_EQ(w * 4 / 7, m_list.m_Columns[0].m_nWidth);
}

}  // namespace
