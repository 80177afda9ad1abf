// The file lists and the command line as the setup reads them into its state.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "corelib/CRegistryKey.h"
#include "setup/CSetupApp.h"
#include "setup/CSetupDlg.h"
#include "support/MachineFiles.h"
#include "support/TestRoot.h"

namespace {

// Ends in a backslash because file names are appended to it directly.
const char kSource[] = "C:\\Source\\";

// A setup window object (never shown) reading one list from the source folder.
class CSetupDlgListTest : public ::testing::Test {
 protected:
  void SetUp() override { setup.m_FileSystem.m_strCurrentFolder = kSource; }
  BOOL Read(const std::string& lines, const char* name = "Files.dat") {
    zbtest::PutFile(std::string(kSource) + name, lines);
    return setup.ReadFileList(CString(kSource) + name);
  }

  zbtest::ScopedTestRoot root;
  CSetupDlg setup;
};

// The first four characters are the code and the next two are skipped whatever they are. "FILE
// Two.dll" therefore works without a colon, "FILE:Lost.dll" loses its L, and "EXAMPLE.DLL" is read
// as the code EXAM with the value "E.DLL".
TEST_F(CSetupDlgListTest, RecordsTakeTheirValueFromTheSeventhCharacter) {
  ASSERT_TRUE(Read("PROD: First\r\nPROD: Zorbel\r\nCODE: ZB\r\n"
                   "FILE: KLVSZB.ex_$2$1\r\nFILE  Two.dll$4$ZBHelp\r\nFILE:Lost.dll$1$1\r\n"
                   "FILE: Kind5.dll$5$1\r\nFILE: Empty.dll$$1\r\nFILE: Sub.dll$4$1\r\nFILE: Dao.dll$3$1\r\n"
                   "FILE: Short\r\nFILE: $2$\r\nSTRT: Early$$$Late.dll\r\nFILE: Late.dll$2$\r\nSTRT: Zorbel$$$Late.dll\r\n"
                   "EXAMPLE.DLL\r\nSUBF: ZBHelp\r\nRUN : %%%PROGRAM%x.exe%%\r\nPRVR\r\nODNE: done\r\n"));
  EXPECT_STREQ("Zorbel", setup.m_strProductName);
  EXPECT_STREQ("ZB", setup.m_strProductCode);
  EXPECT_EQ(4, setup.m_nColourScheme);
  // A kind that is missing, empty or 5 becomes 2. The third field counts only for some kinds: "1"
  // registers a file of kind 1, 3 or 4 but not of kind 2, and for kind 4 the same field is also
  // the subfolder, so "Sub.dll$4$1" gets both. The line without a name makes no record, which
  // leaves nine.
  struct Expected {
    const char* name;
    int kind;
    int reg;
    const char* subfolder;
  } expected[] = {{"KLVSZB.ex_", 2, 0, ""}, {"Two.dll", 4, 0, "ZBHelp"}, {"ost.dll", 1, 1, ""},
                  {"Kind5.dll", 2, 0, ""},  {"Empty.dll", 2, 0, ""},   {"Sub.dll", 4, 1, "1"},
                  {"Dao.dll", 3, 1, ""},    {"Short", 2, 0, ""},       {"Late.dll", 2, 0, ""}};
  ASSERT_EQ(INT_PTR(std::size(expected)), setup.m_FileRecords.GetSize());
  for (size_t i = 0; i < std::size(expected); i++) {
    const CSetupFileRecord& r = setup.m_FileRecords[INT_PTR(i)];
    EXPECT_STREQ(expected[i].name, r.m_strListName) << i;
    EXPECT_EQ(expected[i].kind, r.m_nKind) << i;
    EXPECT_EQ(expected[i].reg, r.m_bRegister) << i;
    EXPECT_STREQ(expected[i].subfolder, r.m_strSubfolder) << i;
  }
  EXPECT_STREQ("Zorbel", setup.m_FileRecords[8].m_strShortcutName);  // the STRT before it did nothing
  ASSERT_EQ(1, setup.m_ExtraFiles.GetSize());
  EXPECT_STREQ("E.DLL", setup.m_ExtraFiles[0]);
  // The placeholders are still in the text: reading the list stores the command without filling
  // them in.
  EXPECT_STREQ("%%%PROGRAM%x.exe%%", setup.m_strFinalCommand);
  EXPECT_EQ(0, setup.m_bUndoRegistry);
  EXPECT_STREQ("done", setup.m_strFinishNotice);
  EXPECT_TRUE(setup.IsFileListed("Late.dll"));
  // The search for a listed name is case-sensitive, unlike file names on Windows.
  EXPECT_FALSE(setup.IsFileListed("late.dll"));
}

// A name that would lead outside the folder it installs into (as the removal would refuse it)
// refuses its line: nothing of it reaches the state, and the run counts it. Other names stay.
TEST_F(CSetupDlgListTest, LinesNamingAPlaceOutsideTheirFolderAreRefused) {
  // The file record is needed by the STRT cases, which attach their shortcut to a file already
  // listed.
  const std::string base = "PROD: Zorbel\r\nFILE: KLVSZB.exe$2$\r\n";
  // Refused are steps upwards, drive and share paths, a leading backslash, wildcards, a part made
  // of dots and blanks, and an empty folder name for SUBF or kind 4. A plain path further down,
  // such as "Sub\Deep.txt", is allowed.
  struct Case {
    const char* line;
    bool refused;
  } cases[] = {
      {"SUBF: ..\\..\\Windows\\Made", true},        {"SUBF: C:\\Windows\\Made", true},
      {"SUBF: \\Windows", true},                      {"SUBF: ZBHelp\\. .", true},
      {"SUBF: ", true},                                 {"SUBF: ZBHelp\\Images", false},
      {"FILE: ..\\Escaped.txt$2$", true},             {"FILE: C:\\Escaped.txt$1$", true},
      {"FILE: \\\\SERVER\\Share\\Lib.dll$3$1", true}, {"FILE: Lib?.dll$2$", true},
      {"FILE: ZB-GS.htm$4$..\\..\\WINDOWS", true},  {"FILE: ZB-GS.htm$4$", true},
      {"FILE: Sub\\Deep.txt$2$", false},              {"FILE: ZB-GS.htm$4$ZBHelp", false},
      {"COPY: ..\\Files.dat", true},                  {"COPY: Files copy.dat", false},
      {"STRT: ..\\..\\Startup\\Zorbel$$$KLVSZB.exe", true}, {"STRT: Zorbel$$$KLVSZB.exe", false},
  };
  // Everything the state holds of paths, as one text.
  auto paths = [](const CSetupDlg& dlg) {
    // "|" and ">" can't occur in Windows file names, so neighbouring fields can't run together and
    // look equal by chance.
    std::string text = std::string(dlg.m_strCopyName) + "|";
    for (INT_PTR i = 0; i < dlg.m_Subfolders.GetSize(); i++) text += std::string(dlg.m_Subfolders[i]) + "|";
    for (INT_PTR i = 0; i < dlg.m_FileRecords.GetSize(); i++) {
      const CSetupFileRecord& r = dlg.m_FileRecords[i];
      text += std::string(r.m_strListName) + ">" + std::string(r.m_strSubfolder) + ">" + std::string(r.m_strShortcutName) + "|";
    }
    return text;
  };
  // The yardstick: the state that the two base lines give on their own.
  CSetupDlg plain;
  plain.m_bSilent = 1;
  zbtest::PutFile(std::string(kSource) + "Files.dat", base);
  ASSERT_TRUE(plain.ReadFileList(CString(kSource) + "Files.dat", TRUE));
  for (const Case& c : cases) {
    CSetupDlg dlg;
    dlg.m_bSilent = 1;
    zbtest::PutFile(std::string(kSource) + "Files.dat", base + c.line + "\r\n");
    // A refused line doesn't make the list fail; the caller learns of it only through
    // m_nRefusedLines.
    EXPECT_TRUE(dlg.ReadFileList(CString(kSource) + "Files.dat", TRUE)) << c.line;
    EXPECT_EQ(c.refused ? 1 : 0, dlg.m_nRefusedLines) << c.line;
    // One comparison covers both directions: a refused line must leave the same state as the base
    // alone, and an accepted one must change it, which proves that it took effect.
    EXPECT_EQ(c.refused, paths(dlg) == paths(plain)) << c.line << "\n" << paths(dlg);
  }
}

// A required list with no record at all is refused, so that nothing is registered for nothing;
// a list without PROD still counts (the update mode).
TEST_F(CSetupDlgListTest, ARequiredListWithNoRecordIsRefused) {
  const struct {
    const char* what;
    const char* text;
    BOOL ok;
  } cases[] = {
      {"empty", "", FALSE},
      {"blank lines", "\r\n\r\n", FALSE},
      {"no known code", "Zorbel files\r\n", FALSE},
      {"only a refused line", "SUBF: ..\\Made\r\n", FALSE},
      {"files without a product", "FILE: KLVSZB.exe$2$\r\n", TRUE},
  };
  for (const auto& c : cases) {
    CSetupDlg dlg;
    dlg.m_bSilent = 1;
    dlg.m_FileSystem.m_strCurrentFolder = kSource;
    zbtest::PutFile(std::string(kSource) + "Files.dat", c.text);
    // ReadFileLists reads this second list as well, so a leftover one could supply records.
    // Removing a file that doesn't exist is no error.
    std::filesystem::remove(zbtest::Mapped(std::string(kSource) + "SFiles.dat"));
    EXPECT_EQ(c.ok, dlg.ReadFileLists()) << c.what;
  }
  // An optional list may be empty.
  zbtest::PutFile(std::string(kSource) + "SFiles.dat", "");
  EXPECT_TRUE(setup.ReadFileList(CString(kSource) + "SFiles.dat"));
}

TEST_F(CSetupDlgListTest, OfficeVariantsAndRegistryRecords) {
  // FI10, RK10 and RV10 count only with the flag set, FIOU, COOU and RKOU only without it, and
  // COMP, REGK and REGV in both runs. A REGK with two fields and a REGV with five are dropped.
  // That leaves four registry records with the flag (REGK, RK10, REGV, RV10) and three without
  // (REGK, RKOU, REGV).
  for (int office : {0, 1}) {
    CSetupDlg dlg;
    dlg.m_bOffice10 = office;
    // Set before the list is read, because "%%%" in a registry value is replaced by this folder:
    // "%%%data" becomes "C:\Old\data".
    dlg.m_strInstallFolder = "C:\\Old\\";
    zbtest::PutFile(std::string(kSource) + "Files.dat",
                    "FI10: New.dll$2$\r\nFIOU: Old.dll$2$\r\nCOMP: A.dll\r\nCOOU: B.dll\r\n"
                    "REGK: LM$$$Software\\Kelvanta$$$Zorbel\r\nRK10: XX$$$Software$$$Ten\r\nRKOU: CU$$$Software$$$Old\r\n"
                    "REGK: LM$$$only two\r\nREGV: CR$$$Zorbel.File$$$Path$$$%%%data\r\n"
                    "RV10: LM$$$K$$$N$$$dword:5\r\nREGV: LM$$$K$$$N$$$a$$$b\r\n");
    ASSERT_TRUE(dlg.ReadFileList(CString(kSource) + "Files.dat"));
    ASSERT_EQ(1, dlg.m_FileRecords.GetSize());
    EXPECT_STREQ(office ? "New.dll" : "Old.dll", dlg.m_FileRecords[0].m_strListName);
    EXPECT_EQ(office ? 1 : 2, dlg.m_Components.GetSize());
    ASSERT_EQ(office ? 4 : 3, dlg.m_RegRecords.GetSize());
    EXPECT_EQ(CSetupRegRecord::ROOT_LM, dlg.m_RegRecords[0].m_nRoot);
    EXPECT_STREQ("Zorbel", dlg.m_RegRecords[0].m_strName);
    // An unknown root such as "XX" isn't refused but falls back to the current user's branch.
    EXPECT_EQ(CSetupRegRecord::ROOT_CU, dlg.m_RegRecords[1].m_nRoot);  // "XX" or "CU"
    // Index 2 is the REGV line in both runs, since exactly one of RK10 and RKOU comes before it.
    const CSetupRegRecord& value = dlg.m_RegRecords[2];
    EXPECT_EQ(CSetupRegRecord::TYPE_VALUE, value.m_nType);
    EXPECT_EQ(CSetupRegRecord::ROOT_CR, value.m_nRoot);
    EXPECT_STREQ("C:\\Old\\data", value.m_strValue);
  }
}

TEST_F(CSetupDlgListTest, EveryChosenMainListIsRequiredAndSFilesAddsToIt) {
  struct Case {
    const char* what;
    int base;
    int corp;
    const char* present;
    BOOL ok;
  } cases[] = {
      {"plain", 0, 0, "Files.dat", TRUE},           {"plain without list", 0, 0, "FilesBA.dat", FALSE},
      {"-base", 1, 0, "FilesBA.dat", TRUE},         {"-base without list", 1, 0, "Files.dat", FALSE},
      {"-corp", 0, 1, "FilesDKV.dat", TRUE},        {"-corp without list", 0, 1, "Files.dat", FALSE},
  };
  for (const Case& c : cases) {
    // Clears the lists of the previous case, so that only the files written below can be found.
    std::filesystem::remove_all(zbtest::Mapped(kSource));
    CSetupDlg dlg;
    dlg.m_bSilent = 1;
    dlg.m_FileSystem.m_strCurrentFolder = kSource;
    dlg.m_bBaseMode = c.base;
    dlg.m_bClientManager = c.corp;
    zbtest::PutFile(std::string(kSource) + c.present, "PROD: Main\r\nFILE: A.dll$2$\r\n");
    zbtest::PutFile(std::string(kSource) + "SFiles.dat", "PROD: Extra\r\nFILE: B.dll$2$\r\n");
    // When the chosen main list is missing the call must fail even though SFiles.dat is there with
    // a good record.
    EXPECT_EQ(c.ok, dlg.ReadFileLists()) << c.what;
    if (c.ok) {
      // SFiles.dat is read after the main list: its product name replaces the earlier one, while
      // its file record is added to the one already there.
      EXPECT_STREQ("Extra", dlg.m_strProductName) << c.what;
      EXPECT_EQ(2, dlg.m_FileRecords.GetSize()) << c.what;
    }
  }
}

TEST_F(CSetupDlgListTest, CommandLineOptions) {
  // Only the start of the line is compared, with case: "-silentXYZ" counts, "-SILENT" doesn't, and
  // after "-corp" a further option is ignored. "-base" also makes the run silent, appends the
  // program folder unless the path already ends in it, and takes a server name after "$$$" as the
  // new source. A folder known from an earlier installation wins over the one given.
  struct Case {
    const char* line;
    const char* earlier;  // App Paths folder known at start
    int silent, corp, base;
    const char* install;
    const char* source;
  } cases[] = {
      {"-silent", "", 1, 0, 0, "", kSource},
      {"-silentXYZ", "", 1, 0, 0, "", kSource},
      {"-SILENT", "", 0, 0, 0, "", kSource},
      {"-corp -silent", "", 0, 1, 0, "", kSource},
      {"-base C:\\Tools", "", 1, 0, 1, "C:\\Tools\\Kelvanta\\", kSource},
      {"-base C:\\Tools$$$SERVER1", "", 1, 0, 1, "C:\\Tools\\Kelvanta\\", "\\\\SERVER1\\Kelvanta\\ClientFiles\\"},
      {"-base   C:\\Kelvanta\\", "", 1, 0, 1, "C:\\Kelvanta\\", kSource},
      {"-base C:\\Tools", "D:\\Earlier\\", 1, 0, 1, "D:\\Earlier\\", kSource},
  };
  // The test root keeps network shares under "unc", so this makes the source folder of the SERVER1
  // case exist.
  std::filesystem::create_directories(root.Path() / "unc" / "SERVER1" / "Kelvanta" / "ClientFiles");
  for (const Case& c : cases) {
    CSetupDlg dlg;
    dlg.m_FileSystem.m_strCurrentFolder = kSource;
    // Must be set before the command line is read, because "-base" checks it when choosing the
    // folder.
    dlg.m_strInstallFolder = c.earlier;
    CSetupApp::ReadCommandLine(c.line, &dlg);
    EXPECT_EQ(c.silent, dlg.m_bSilent) << c.line;
    EXPECT_EQ(c.silent, dlg.m_bWindowless) << c.line;
    EXPECT_EQ(c.corp, dlg.m_bClientManager) << c.line;
    EXPECT_EQ(c.base, dlg.m_bBaseMode) << c.line;
    EXPECT_STREQ(c.install, dlg.m_strInstallFolder) << c.line;
    EXPECT_STREQ(c.source, dlg.m_FileSystem.m_strCurrentFolder) << c.line;
  }
  EXPECT_STREQ("", CSetupApp::ArgumentsOf("\"C:\\Source\\Setup.exe\""));
  // Both the quoted program path and all the blanks after it are cut off, not just one.
  EXPECT_STREQ("-silent now", CSetupApp::ArgumentsOf("\"C:\\Source\\Setup.exe\"  -silent now"));
  EXPECT_STREQ("-corp", CSetupApp::ArgumentsOf("Setup.exe -corp"));
}

TEST_F(CSetupDlgListTest, ConfigsDataIsReadAsFarAsItGoes) {
  // "SRV\0", silent 1, "C:\\Apps\0", count 3: two records, the second named NONE, then a cut one.
  std::string data("SRV\0\1\0\0\0C:\\Apps\0\3\0\0\0", 20);
  // A record is five strings, each ended by a NUL. The lengths are given explicitly because a
  // std::string built from the literal alone would stop at the first NUL.
  data += std::string("ZB\0x\0ZBcfg.dat\0Zorbel\0KLVSZB.exe\0", 33);
  data += std::string("QR\0x\0NONE\0Other\0v.exe\0", 22);
  // Ends inside the third string without a NUL, so this record is incomplete although the count of
  // 3 promises it.
  data += std::string("KQ\0x\0cut", 8);
  CString hex;
  // With unsigned char each byte becomes exactly two digits; a negative char would be widened and
  // print as eight.
  for (unsigned char ch : data) hex.AppendFormat("%02x", ch);
  CSetupApp::ReadCommandLine("-configs " + hex, &setup);
  EXPECT_STREQ("SRV", setup.m_strServerName);
  EXPECT_EQ(1, setup.m_bSilent);
  EXPECT_STREQ("C:\\Apps\\Kelvanta\\", setup.m_strInstallFolder);
  // Of the three announced records one remains: the one named NONE is skipped and the cut one is
  // dropped, without losing the values read before them.
  ASSERT_EQ(1, setup.m_ClientConfigs.GetSize());
  EXPECT_STREQ("ZBcfg.dat", setup.m_ClientConfigs[0].m_strConfigFileName);
  EXPECT_STREQ("KLVSZB.exe", setup.m_ClientConfigs[0].m_strVersionFileName);
}

TEST_F(CSetupDlgListTest, OfficeAboveEightSetsTheFlag) {
  for (const char* version : {"8.0", "9.0"}) {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft", KEY_ALL_ACCESS));
    // Without this the key of the first round would still be there in the second, and the result
    // would no longer depend on one version alone.
    ASSERT_TRUE(key.DeleteKeyTree("Office"));
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, CString("Software\\Microsoft\\Office\\") + version, KEY_ALL_ACCESS, TRUE));
    CSetupDlg dlg;
    dlg.DetectOfficeVersion();
    EXPECT_EQ(std::string(version) == "9.0", dlg.m_bOffice10 == 1) << version;
  }
}

}  // namespace
