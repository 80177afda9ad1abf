// Settings lines of every value form, written and read back; the server-folder collection of
// configuration items.
#include "rules/CKLVConfig.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "corelib/CFileSystem.h"
#include "rules/CKLVConfigs.h"
#include "tests/support/TestRoot.h"

namespace {

CString Value(const CStringArray& lines) {
  CString line = lines[lines.GetSize() - 1];
  return line.Mid(line.Find("%$%") + 3);
}

TEST(SettingLines, ValueForms) {
  CStringArray lines;
  CKLVConfig::WriteBool("FLAG", 2, &lines);
  EXPECT_EQ(lines[0], "FLAG%$%YES");
  CKLVConfig::WriteBool("FLAG", 0, &lines);
  EXPECT_EQ(Value(lines), "NO");
  CKLVConfig::WriteInt("N", -1, &lines);
  EXPECT_EQ(Value(lines), "-1");
  CKLVConfig::WriteString("T", "text as it is", &lines);
  EXPECT_EQ(Value(lines), "text as it is");
  CKLVConfig::WriteDate("D", CTime(2003, 7, 14, 9, 5, 0), &lines);
  EXPECT_EQ(Value(lines), "07d3070e090500");

  struct {
    const char* value;
    BOOL flag;
    int number;
  } reads[] = {{"YES", TRUE, 0}, {"Yes", FALSE, 0}, {"-1", FALSE, 1}, {"12 ", FALSE, 120}, {"30", FALSE, 30},
               {"2147483648", FALSE, 7}, {"4294967289", FALSE, 7}};  // past an int: left as it was
  for (const auto& row : reads) {
    BOOL flag = 7;
    int number = 7;
    CKLVConfig::ReadBool(&flag, row.value);
    CKLVConfig::ReadInt(&number, row.value);
    EXPECT_EQ(flag, row.flag) << row.value;
    EXPECT_EQ(number, row.number) << row.value;
  }
  CTime date;
  CKLVConfig::ReadDate(&date, "07d3070e090500");
  EXPECT_EQ(date, CTime(2003, 7, 14, 9, 5, 0));
  CKLVConfig::ReadDate(&date, "07b00101010101");  // 1968: before 1985
  EXPECT_EQ(date, CTime(1980, 1, 1, 1, 1, 1));
  CKLVConfig::ReadDate(&date, "07d307");
  EXPECT_EQ(date, CTime(1979, 1, 1, 0, 0, 0));
}

TEST(SettingLines, FoldersListsAndMaps) {
  zbtest::ScopedTestRoot root;
  CStringArray lines;
  CMapiFolder none;
  CKLVConfig::WriteFolder("F", &none, &lines);
  EXPECT_EQ(Value(lines), "%%%");
  CMapiFolder folder;
  folder.m_EntryID.FromHex("00ab");
  folder.m_StoreEntryID.FromHex("cd01");
  CKLVConfig::WriteFolder("F", &folder, &lines);
  EXPECT_EQ(Value(lines), "00ab%%%cd01");
  CMapiFolder read;
  read.m_EntryID.FromHex("ffff");
  CKLVConfig::ReadFolder(&read, "%%%");
  EXPECT_TRUE(read.m_EntryID.IsEmpty());
  EXPECT_TRUE(read.m_StoreEntryID.IsEmpty());
  CKLVConfig::ReadFolder(&read, Value(lines));
  EXPECT_EQ(read.m_StoreEntryID.ToHex(), "cd01");

  CMapiFolderArray folders;
  folders.SetSize(2);
  folders[1].m_EntryID.FromHex("01");
  CKLVConfig::WriteFolderList("L", &folders, &lines);
  EXPECT_EQ(Value(lines), "%%%$$$01%%%");
  CMapiFolderArray back;
  CKLVConfig::ReadFolderList(&back, Value(lines));
  ASSERT_EQ(back.GetSize(), 2);
  EXPECT_EQ(back[1].m_EntryID.ToHex(), "01");

  CStringArray items;
  CKLVConfig::WriteStringList("S", &items, &lines);
  EXPECT_EQ(Value(lines), "");
  CKLVConfig::ReadStringList(&items, "");
  EXPECT_EQ(items.GetSize(), 0);
  CKLVConfig::ReadStringList(&items, "a$$$$$$b");
  ASSERT_EQ(items.GetSize(), 3);
  EXPECT_EQ(items[1], "");
  CKLVConfig::WriteStringList("S", &items, &lines);
  EXPECT_EQ(Value(lines), "a$$$$$$b");

  CMapStringToString map;
  map["k1"] = "v1";
  CKLVConfig::WriteStringMap("M", &map, &lines);
  EXPECT_EQ(Value(lines), "k1$$$v1");
  CKLVConfig::ReadStringMap(&map, "k1$$$v1%%%bad%%%k2$$$v2$$$x");
  ASSERT_EQ(map.GetCount(), 1);
  CString value;
  EXPECT_TRUE(map.Lookup("k1", value) && value == "v1");
}

TEST(SettingLines, StampModified) {
  zbtest::ScopedTestRoot root;
  CKLVConfig config;
  EXPECT_EQ(config.m_strState, "Working");
  EXPECT_EQ(config.m_ModifiedAt, CTime(1979, 1, 1, 1, 1, 1));
  config.StampModified(NULL, NULL);
  EXPECT_FALSE(config.m_strModifiedBy.IsEmpty());
  CString by;
  CTime at;
  config.StampModified(&by, &at);
  EXPECT_EQ(by, config.m_strModifiedBy);
  EXPECT_GE(at, config.m_ModifiedAt);
}

}  // namespace

namespace {

TEST(ConfigCollection, ItemsFollowTheFilesOfTheServerFolder) {
  zbtest::ScopedTestRoot root;
  std::filesystem::create_directories(root.Path() / "unc" / "server" / "Add-Ins");  // the share
  CKLVConfigs items;
  items.m_strServer = "server";
  items.m_strPrefix = "ZB ";
  EXPECT_TRUE(items.Refresh()) << LPCTSTR(items.m_Status.GetText());  // no folder yet: no items
  EXPECT_EQ(items.GetItemCount(), 0);
  const CString folder = "\\\\server\\Add-Ins\\Kelvanta\\ClientFiles\\";
  CFileSystem files;
  ASSERT_TRUE(files.MakeDirectory(folder));
  CStringArray none;
  for (const char* name : {"ZB Alice.dat", "ZB .dat", "Other.dat", "ZB Bob.txt"})
    ASSERT_TRUE(files.WriteLines(folder + name, none, TRUE, FALSE)) << LPCTSTR(files.GetStatusText());
  ASSERT_TRUE(items.Refresh());
  ASSERT_EQ(items.GetItemCount(), 1);
  EXPECT_EQ(items.GetItem(0)->m_strName, "Alice");
  EXPECT_EQ(items.GetItemPath(*items.GetItem(0)), folder + "ZB Alice.dat");
  ASSERT_TRUE(items.DeleteItem(items.GetItem(0), FALSE));
  BOOL found = TRUE;
  files.FileExists(folder + "ZB Alice.dat", found);
  EXPECT_FALSE(found);
  ASSERT_TRUE(files.WriteLines(folder + "ZB Carol.dat", none, TRUE, FALSE));
  ASSERT_TRUE(items.Refresh());
  ASSERT_EQ(items.GetItemCount(), 1);
  EXPECT_EQ(items.GetItem(0)->m_strName, "Carol");
}

}  // namespace
