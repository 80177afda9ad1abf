// MAPI tables over the stand-in store: batches with the total, whole reads that end when the
// table shrinks, failure texts, row lookups, copies, the row-set form and display measures.
#include "corelib/CMapiTable.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/mapi/MapiFaults.h"
#include "tests/corelib/MapiTestFixture.h"

namespace {

using zbtest::MapiTest;

class CMapiTableTest : public MapiTest {
 protected:
  IMAPITable* Contents(LPMAPIFOLDER folder) {
    IMAPITable* table = nullptr;
    folder->GetContentsTable(0, &table);
    return table;
  }
};

TEST_F(CMapiTableTest, BatchesGiveTheTotalEveryTime) {
  LPMAPIFOLDER folder = MakeFolder("Batch");
  for (int i = 0; i < 25; ++i) AddMessage(folder, "m" + std::to_string(i));
  CMapiTable table(Contents(folder));
  int expected[] = {10, 10, 5, 0};
  for (int batch : expected) {
    int total = -1;
    ASSERT_TRUE(table.ReadRows(&total, 10));
    EXPECT_EQ(table.GetRowCount(), batch);
    EXPECT_EQ(total, 25);
  }
  EXPECT_EQ(table.GetRow(-1), nullptr);
  EXPECT_EQ(table.GetRow(table.GetRowCount()), nullptr);
  folder->Release();
}

TEST_F(CMapiTableTest, WholeReadsAndLookups) {
  LPMAPIFOLDER folder = MakeFolder("Whole");
  CMapiTable empty(Contents(folder));
  EXPECT_TRUE(empty.ReadAllRows());
  EXPECT_EQ(platform::MapiFaults::Calls("IMAPITable::QueryRows"), 0);

  AddMessage(folder, "Inbox");
  AddMessage(folder, "Other");
  CMapiTable table(Contents(folder));
  ASSERT_TRUE(table.ReadAllRows());
  EXPECT_EQ(table.GetRowCount(), 2);
  EXPECT_NE(table.FindRowByString(PR_SUBJECT, "Inbox"), nullptr);
  EXPECT_EQ(table.FindRowByString(PR_SUBJECT, "inbox"), nullptr);

  CMapiTable copy;
  EXPECT_EQ(copy.Copy(table), 2);
  EXPECT_EQ(copy.GetInterface(), nullptr);
  EXPECT_NE(table.GetInterface(), nullptr);
  CString a, b;
  copy.GetRow(1)->GetString(PR_SUBJECT, a);
  table.GetRow(1)->GetString(PR_SUBJECT, b);
  EXPECT_EQ(a, b);
  folder->Release();
}

TEST_F(CMapiTableTest, FailureTexts) {
  CMapiTable none;
  int total = 5;
  EXPECT_FALSE(none.ReadRows(&total, 10));
  EXPECT_EQ(total, 0);
  EXPECT_EQ(none.GetStatusText(),
            "An attempt was made to use a mapi table without a valid pointer.\n" + GetSupportText());

  LPMAPIFOLDER folder = MakeFolder("Fail");
  AddMessage(folder, "x");
  CMapiTable table(Contents(folder));
  platform::MapiFaults::Arm("IMAPITable::QueryRows", MAPI_E_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(table.ReadAllRows());
  EXPECT_EQ(table.GetStatusText().Find("Could not retrieve the rows of a table.\n"), 0);
  EXPECT_NE(table.GetStatusText().Find("(8007000e)"), -1);
  folder->Release();
}

// Another process deletes the folder's messages while this one reads the whole table: the read
// ends at the first empty batch instead of waiting for the count taken at the start.
TEST_F(CMapiTableTest, WholeReadEndsWhenAnotherProcessEmptiesTheTable) {
  LPMAPIFOLDER folder = MakeFolder("Shrink");
  for (int i = 0; i < 40; ++i) AddMessage(folder, "m" + std::to_string(i));
  IMAPITable* raw = Contents(folder);
  ULONG count = 0;
  raw->GetRowCount(0, &count);
  ASSERT_EQ(count, 40u);
  // The table counted 40 rows; the other process now empties the folder.
  std::string command = zbtest::TestProgram("empty_folder") + " Test Shrink";
  ASSERT_EQ(std::system(command.c_str()), 0);
  CMapiTable table(raw);
  ASSERT_TRUE(table.ReadAllRows());
  EXPECT_LT(table.GetRowCount(), 40);
  folder->Release();
}

// A contents table that hands over at most two rows a batch and, from the chosen batch on, a
// damaged row set that QueryRows reports as read: none at all, or a row without its values.
class DamagedTable : public IMAPITable {
 public:
  DamagedTable(IMAPITable* real, int damagedBatch, bool noRowSet)
      : real_(real), damaged_batch_(damagedBatch), no_row_set_(noRowSet) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return real_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (--refs_ != 0) return refs_;
    real_->Release();
    delete this;
    return 0;
  }
  HRESULT GetLastError(HRESULT hr, ULONG flags, LPMAPIERROR* error) override {
    return real_->GetLastError(hr, flags, error);
  }
  HRESULT SetColumns(LPSPropTagArray tags, ULONG flags) override { return real_->SetColumns(tags, flags); }
  HRESULT QueryColumns(ULONG flags, LPSPropTagArray* tags) override { return real_->QueryColumns(flags, tags); }
  HRESULT GetRowCount(ULONG flags, ULONG* count) override { return real_->GetRowCount(flags, count); }
  HRESULT SeekRow(BOOKMARK origin, LONG rows, LONG* sought) override { return real_->SeekRow(origin, rows, sought); }
  HRESULT QueryPosition(ULONG* row, ULONG* numerator, ULONG* denominator) override {
    return real_->QueryPosition(row, numerator, denominator);
  }
  HRESULT FindRow(LPSRestriction restriction, BOOKMARK origin, ULONG flags) override {
    return real_->FindRow(restriction, origin, flags);
  }
  HRESULT Restrict(LPSRestriction restriction, ULONG flags) override { return real_->Restrict(restriction, flags); }
  HRESULT SortTable(LPSSortOrderSet order, ULONG flags) override { return real_->SortTable(order, flags); }
  HRESULT QuerySortOrder(LPSSortOrderSet* order) override { return real_->QuerySortOrder(order); }
  HRESULT QueryRows(LONG count, ULONG flags, LPSRowSet* rows) override {
    if (++batches_ < damaged_batch_) return real_->QueryRows(std::min<LONG>(count, 2), flags, rows);
    *rows = nullptr;
    if (no_row_set_) return S_OK;
    MAPIAllocateBuffer(ULONG(CbNewSRowSet(1)), reinterpret_cast<LPVOID*>(rows));
    (*rows)->cRows = 1;
    (*rows)->aRow[0] = SRow{0, 3, nullptr};
    return S_OK;
  }

 private:
  ~DamagedTable() override = default;
  IMAPITable* real_;
  int damaged_batch_;
  bool no_row_set_;
  int batches_ = 0;
  ULONG refs_ = 1;
};

// A read that the table reports as done but whose rows are missing or unreadable fails with
// the table's fault instead of passing for the end of the table; rows of earlier batches stay.
TEST_F(CMapiTableTest, ARowSetThatIsMissingOrUnreadableIsInvalidData) {
  LPMAPIFOLDER folder = MakeFolder("Damaged");
  for (int i = 0; i < 4; ++i) AddMessage(folder, "m" + std::to_string(i));
  struct Case {
    const char* name;
    bool whole;  // ReadAllRows, else batches of two with ReadRows
    int damagedBatch;
    bool noRowSet;
    int rowsKept;
  } cases[] = {
      {"first batch without a row set", false, 1, true, 0},
      {"second batch with a row without values", false, 2, false, 0},
      {"whole read, second batch without a row set", true, 2, true, 2},
      {"whole read, first batch with a row without values", true, 1, false, 0},
  };
  for (const Case& c : cases) {
    CMapiTable table(new DamagedTable(Contents(folder), c.damagedBatch, c.noRowSet));
    int total = 0;
    BOOL read = TRUE;
    if (c.whole) {
      read = table.ReadAllRows();
    } else {
      for (int batch = 1; batch <= c.damagedBatch && read; ++batch) read = table.ReadRows(&total, 2);
    }
    EXPECT_FALSE(read) << c.name;
    EXPECT_EQ(table.GetStatusText(), "Could not retrieve the rows of a table.\nA queried table contains invalid data.")
        << c.name;
    EXPECT_EQ(table.GetRowCount(), c.rowsKept) << c.name;
  }
  folder->Release();
}

TEST(CMapiTable, BinaryRowSets) {
  auto blob = [](BYTE version, LONG count, std::vector<const char*> texts) {
    CBinaryValue b;
    b.AppendBytes(&version, 1, FALSE);
    b.AppendLong(count);
    for (const char* t : texts) b.AppendBytes(reinterpret_cast<const BYTE*>(t), int(strlen(t)) + 1, FALSE);
    return b;
  };
  // One row: version 4, one PT_LONG entry (tag 0x00170003, value 2) as hex text.
  const char* row = "040100000003001700" "02000000";
  struct Case {
    const char* name;
    CBinaryValue data;
    int rows;
  } cases[] = {
      {"version 2", blob(2, 1, {row}), 0},
      {"count 0", blob(3, 0, {row}), 0},
      {"two rows", blob(3, 2, {row, row}), 2},
      {"announces more than it holds", blob(3, 0x7FFFFFFF, {row}), 1},
      {"empty", CBinaryValue(), 0},
  };
  for (Case& c : cases) {
    CMapiTable table;
    table.ReadBinaryRows(c.data);
    EXPECT_EQ(table.GetRowCount(), c.rows) << c.name;
  }
  CMapiTable table;
  table.ReadBinaryRows(blob(3, 1, {row}));
  LONG importance = 0;
  ASSERT_TRUE(table.GetRow(0)->GetLong(PR_IMPORTANCE, importance));
  EXPECT_EQ(importance, 2);
}

struct Control {
  LONG type, x, y, dx, dy;
};

// Rows are built through the binary row-set form, which is what gives a table rows without MAPI.
void ReadDisplayTable(CMapiTable& table, const std::vector<Control>& controls) {
  CBinaryValue data;
  BYTE version = 3;
  data.AppendBytes(&version, 1, FALSE);
  data.AppendLong(LONG(controls.size()));
  for (const Control& c : controls) {
    CBinaryValue r;
    BYTE v = 4;
    r.AppendBytes(&v, 1, FALSE);
    r.AppendLong(5);
    ULONG tags[] = {PR_CONTROL_TYPE, PR_XPOS, PR_YPOS, PR_DELTAX, PR_DELTAY};
    LONG values[] = {c.type, c.x, c.y, c.dx, c.dy};
    for (int i = 0; i < 5; ++i) {
      r.AppendLong(LONG(tags[i]));
      r.AppendLong(values[i]);
    }
    CString hex = r.ToHex();
    data.AppendBytes(reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(hex)), hex.GetLength() + 1, FALSE);
  }
  table.ReadBinaryRows(data);
}

TEST(CMapiTable, DisplayTableMeasures) {
  CMapiTable table;
  ReadDisplayTable(table,
                   {{1, 0, 0, 500, 500}, {2, 1, 1, 1, 1}, {DTCT_PAGE, 10, 20, 100, 50}, {1, 5, 30, 10, 10}, {1, 0, -1, 900, 900}});
  ASSERT_EQ(table.GetRowCount(), 5);
  EXPECT_EQ(table.GetControlType(2), DTCT_PAGE);
  EXPECT_EQ(table.GetControlType(9), 0);
  RECT rect;
  table.GetPageRect(rect);
  EXPECT_EQ(rect.left, 5);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 110);
  EXPECT_EQ(rect.bottom, 70);
  CMapiTable empty;
  empty.GetPageRect(rect);
  EXPECT_EQ(rect.left + rect.top + rect.right + rect.bottom, 0);
}

// A provider's display table may hold any LONG: an edge past the range stays at its end
// instead of wrapping round to the other side.
TEST(CMapiTable, ControlEdgesPastTheRangeStayAtItsEnd) {
  const LONG kMax = std::numeric_limits<LONG>::max(), kMin = std::numeric_limits<LONG>::min();
  struct Case {
    Control control;
    RECT rect;
  } cases[] = {
      {{1, kMax, kMax, kMax, kMax}, {kMax, kMax, kMax, kMax}},
      {{1, 100, 200, kMax, kMax - 150}, {100, 200, kMax, kMax}},
      {{1, kMin, -5, kMin, -10}, {kMin, -5, kMin, -15}},
      {{1, kMax, kMin, kMin, kMax}, {kMax, kMin, -1, -1}},
  };
  std::vector<Control> controls;
  for (const Case& c : cases) controls.push_back(c.control);
  CMapiTable table;
  ReadDisplayTable(table, controls);
  ASSERT_EQ(table.GetRowCount(), int(controls.size()));
  for (int i = 0; i < table.GetRowCount(); ++i) {
    RECT rect;
    table.GetControlRect(i, rect);
    EXPECT_EQ(rect.left, cases[i].rect.left) << i;
    EXPECT_EQ(rect.top, cases[i].rect.top) << i;
    EXPECT_EQ(rect.right, cases[i].rect.right) << i;
    EXPECT_EQ(rect.bottom, cases[i].rect.bottom) << i;
  }
}

}  // namespace
