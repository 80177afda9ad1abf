// MAPI tables over the stand-in store: batches with the total, whole reads that end when the
// table shrinks, failure texts, row lookups, copies, the row-set form and display measures.
#include "corelib/CMapiTable.h"

#include <cstdlib>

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

TEST(CMapiTable, DisplayTableMeasures) {
  CMapiTable table;
  CBinaryValue none;
  struct Control {
    LONG type, x, y, dx, dy;
  } controls[] = {{1, 0, 0, 500, 500}, {2, 1, 1, 1, 1}, {DTCT_PAGE, 10, 20, 100, 50}, {1, 5, 30, 10, 10}, {1, 0, -1, 900, 900}};
  // Rows are built through the binary row-set form, which is what gives a table rows without MAPI.
  CBinaryValue data;
  BYTE version = 3;
  data.AppendBytes(&version, 1, FALSE);
  data.AppendLong(5);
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

}  // namespace
