// Mapping of Windows paths into the machine root: case, UNC, "..", links and the way back.
#include "platform/win/PathMap.h"

#include <fstream>
#include <gtest/gtest.h>

#include "support/TestRoot.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

TEST(PathMap, LookupIgnoresCaseAndKeepsTheCaseFound) {
  zbtest::ScopedTestRoot root;
  Touch(root.Path() / "drive_c/Program Files/Kelvanta/KLVSZB.exe");
  fs::path out;
  ASSERT_EQ(0u, platform::MapPath("c:\\PROGRAM FILES\\kelvanta\\klvszb.EXE", &out));
  EXPECT_EQ(root.Path() / "drive_c/Program Files/Kelvanta/KLVSZB.exe", out);
  // A missing tail keeps the case given; forward slashes and "." and ".." are applied.
  ASSERT_EQ(0u, platform::MapPath("C:/program files/./Kelvanta/Sub/../New.TXT", &out));
  EXPECT_EQ(root.Path() / "drive_c/Program Files/Kelvanta/New.TXT", out);
}

TEST(PathMap, UncPathsAndTheirFailureCodes) {
  zbtest::ScopedTestRoot root;
  fs::create_directories(root.Path() / "unc/FileSrv/Updates/ClientFiles");
  fs::path out;
  ASSERT_EQ(0u, platform::MapPath("\\\\filesrv\\UPDATES\\clientfiles\\ZBExt.dll", &out));
  EXPECT_EQ(root.Path() / "unc/FileSrv/Updates/ClientFiles/ZBExt.dll", out);
  EXPECT_EQ(53u, platform::MapPath("\\\\nosuch\\Updates\\x", &out));
  EXPECT_EQ(67u, platform::MapPath("\\\\filesrv\\noshare\\x", &out));
  EXPECT_EQ(161u, platform::MapPath("\\\\filesrv", &out));
  EXPECT_TRUE(out.empty());
}

TEST(PathMap, RefusesWhatWouldLeaveTheRoot) {
  zbtest::ScopedTestRoot root;
  fs::path out;
  struct Case { const char* path; DWORD error; } cases[] = {
      {"C:\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
      {"C:\\WINDOWS\\..\\..\\machine.ini", ERROR_ACCESS_DENIED},
      {"\\\\srv\\share\\..\\..\\x", ERROR_ACCESS_DENIED},
      {"Q:\\file.txt", ERROR_PATH_NOT_FOUND},
      {"", ERROR_PATH_NOT_FOUND},
      {"C:\\a|b.txt", ERROR_INVALID_NAME},
      {"C:\\dir\\*.txt", ERROR_INVALID_NAME},
  };
  fs::create_directories(root.Path() / "unc/srv/share");
  for (const Case& c : cases) EXPECT_EQ(c.error, platform::MapPath(c.path, &out)) << c.path;
  EXPECT_EQ(0u, platform::MapPath("C:\\dir\\*.txt", &out, platform::kMapAllowWildcards));

  // A link that points out of the root is not followed; one that stays inside is.
  fs::create_directories(root.Path() / "drive_c/inside");
  fs::create_directory_symlink("/etc", root.Path() / "drive_c/out");
  fs::create_directory_symlink(root.Path() / "drive_c/inside", root.Path() / "drive_c/in");
  fs::create_symlink("/nonexistent/target", root.Path() / "drive_c/dangling");
  EXPECT_EQ(ERROR_ACCESS_DENIED, platform::MapPath("C:\\out\\passwd", &out));
  EXPECT_EQ(ERROR_ACCESS_DENIED, platform::MapPath("C:\\dangling", &out));
  EXPECT_EQ(0u, platform::MapPath("C:\\in\\file", &out));
}

TEST(PathMap, FullPathsAndTheCurrentDirectory) {
  zbtest::ScopedTestRoot root;
  fs::create_directories(root.Path() / "drive_c/Work/Sub");
  ASSERT_EQ(0u, platform::ChangeCurrentDirectory("c:\\work"));
  EXPECT_EQ("C:\\work", platform::CurrentDirectory());
  struct Case { const char* in; const char* full; } cases[] = {
      {"Sub\\a.txt", "C:\\work\\Sub\\a.txt"},
      {"..\\x", "C:\\x"},
      {"\\top.txt", "C:\\top.txt"},
      {"C:rel", "C:\\work\\rel"},
      {"D:rel", "D:\\rel"},
      {"C:\\..\\..\\x", "C:\\x"},  // text form stops at the root, as Windows does
      {"C:\\a\\", "C:\\a\\"},
      {"\\\\Srv\\Share\\a\\..\\b", "\\\\Srv\\Share\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.full, platform::FullWindowsPath(c.in)) << c.in;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, platform::ChangeCurrentDirectory("C:\\Work\\Missing"));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, platform::ChangeCurrentDirectory("C:\\Missing\\Deeper"));
}

TEST(PathMap, ToWindowsPathIsTheWayBack) {
  zbtest::ScopedTestRoot root;
  EXPECT_EQ("C:\\WINDOWS\\system32", platform::ToWindowsPath(root.Path() / "drive_c/WINDOWS/system32"));
  EXPECT_EQ("C:\\", platform::ToWindowsPath(root.Path() / "drive_c"));
  EXPECT_EQ("\\\\srv\\share\\f.txt", platform::ToWindowsPath(root.Path() / "unc/srv/share/f.txt"));
  EXPECT_EQ("", platform::ToWindowsPath("/etc/passwd"));
  EXPECT_EQ("", platform::ToWindowsPath(root.Path() / "machine.ini"));
}

TEST(PathMap, Wildcards) {
  struct Case { const char* pattern; const char* name; bool match; } cases[] = {
      {"*.*", "README", true},       {"*.dat", "ZB - Settings.DAT", true},
      {"SETUP*LOG", "Setup1Files.log", true}, {"SETUP*LOG", "Setup.log.bak", false},
      {"a?c", "abc", true},          {"a?c", "ac", false},
      {"ZB*.dat", "ZB.dat", true},   {"KLVSZB.*", "KLVSZB", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.match, platform::MatchesWildcard(c.pattern, c.name)) << c.pattern << " " << c.name;
}

}  // namespace
