// The class library's files: text mode line ends both ways, the file exceptions with their
// Windows codes, binary access and the folder search.
#include "platform/mfc/CFile.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "platform/mfc/CFileFind.h"
#include "platform/mfc/CStdioFile.h"
#include "support/TestRoot.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(CStdioFile, WritesCrLfAndReadsCrLfOrLf) {
  zbtest::ScopedTestRoot root;
  {
    CStdioFile f("C:\\log.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    f.WriteString("first\n");
    f.WriteString("second\n");
  }
  EXPECT_EQ("first\r\nsecond\r\n", Bytes(root.Path() / "drive_c/log.txt"));
  {
    // Appending keeps what is there.
    CStdioFile f("C:\\LOG.TXT", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeText);
    f.SeekToEnd();
    f.WriteString("third\n");
  }
  EXPECT_EQ("first\r\nsecond\r\nthird\r\n", Bytes(root.Path() / "drive_c/log.txt"));

  Put(root.Path() / "drive_c/mixed.txt", "crlf\r\nlf\n\r\nlone\rcr\nown cr\r\r\nlast\r");
  CStdioFile f;
  ASSERT_TRUE(f.Open("C:\\mixed.txt", CFile::modeRead | CFile::typeText));
  std::vector<std::string> lines;
  CString line;
  while (f.ReadString(line)) lines.emplace_back((LPCTSTR)line);
  // A CR that is not half of a CR LF belongs to the line, as the text mode of Windows reads it.
  EXPECT_EQ((std::vector<std::string>{"crlf", "lf", "", "lone\rcr", "own cr\r", "last\r"}), lines);
  EXPECT_FALSE(f.ReadString(line));
  EXPECT_TRUE(line.IsEmpty());

  // The buffer form keeps the "\n" and the position counts file bytes.
  f.SeekToBegin();
  char buf[16];
  ASSERT_NE(nullptr, f.ReadString(buf, sizeof buf));
  EXPECT_STREQ("crlf\n", buf);
  EXPECT_EQ(6u, f.GetPosition());
  f.Close();

  // Binary mode leaves the bytes alone.
  CStdioFile b("C:\\bin.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
  b.WriteString("a\nb\n");
  b.Close();
  EXPECT_EQ("a\nb\n", Bytes(root.Path() / "drive_c/bin.txt"));
}

TEST(CFileException, CarriesTheWindowsCode) {
  zbtest::ScopedTestRoot root;
  Put(root.Path() / "drive_c/Data/settings.dat", "x");
  struct Case { const char* path; UINT flags; LONG code; int cause; } cases[] = {
      {"C:\\Data\\missing.dat", CFile::modeRead, ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {"C:\\NoFolder\\new.dat", CFile::modeCreate | CFile::modeWrite, ERROR_PATH_NOT_FOUND, CFileException::badPath},
      {"C:\\Data", CFile::modeRead, ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {"C:\\..\\..\\etc\\passwd", CFile::modeRead, ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {"\\\\nosrv\\share\\a.dat", CFile::modeRead, ERROR_BAD_NETPATH, CFileException::fileNotFound},
  };
  for (const Case& c : cases) {
    CFileException* caught = nullptr;
    try {
      CStdioFile f(c.path, c.flags);
    } catch (CFileException* e) {
      caught = e;
    }
    ASSERT_NE(nullptr, caught) << c.path;
    EXPECT_EQ(c.code, caught->m_lOsError) << c.path;
    EXPECT_EQ(c.cause, caught->m_cause) << c.path;
    EXPECT_STREQ(c.path, caught->m_strFileName);
    caught->Delete();
  }

  // A file held open for writing: a second open, a copy and a delete all meet code 32.
  CFile writer("C:\\Data\\settings.dat", CFile::modeWrite);
  CFileException e;
  CFile other;
  EXPECT_FALSE(other.Open("C:\\data\\SETTINGS.dat", CFile::modeRead, &e));
  EXPECT_EQ(LONG(ERROR_SHARING_VIOLATION), e.m_lOsError);
  EXPECT_EQ(int(CFileException::sharingViolation), e.m_cause);
  char text[128];
  ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("A sharing violation occurred while accessing C:\\data\\SETTINGS.dat.", text);
  EXPECT_FALSE(CopyFileA("C:\\Data\\settings.dat", "C:\\Data\\copy.dat", FALSE));
  EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
  CFileException* caught = nullptr;
  try {
    CFile::Remove("C:\\Data\\settings.dat");
  } catch (CFileException* ex) {
    caught = ex;
  }
  ASSERT_NE(nullptr, caught);
  EXPECT_EQ(LONG(ERROR_SHARING_VIOLATION), caught->m_lOsError);
  caught->Delete();
  writer.Close();
  CFile::Remove("C:\\Data\\settings.dat");
  EXPECT_FALSE(fs::exists(root.Path() / "drive_c/Data/settings.dat"));
}

TEST(CFile, BinaryReadWriteSeekAndLength) {
  zbtest::ScopedTestRoot root;
  CFile f("C:\\data.bin", CFile::modeCreate | CFile::modeReadWrite);
  f.Write("0123456789", 10);
  EXPECT_EQ(10u, f.GetLength());
  EXPECT_EQ(4u, f.Seek(4, CFile::begin));
  char buf[8] = {};
  EXPECT_EQ(3u, f.Read(buf, 3));
  EXPECT_STREQ("456", buf);
  f.SetLength(5);
  EXPECT_EQ(5u, f.GetLength());
  f.SeekToBegin();
  EXPECT_EQ(5u, f.Read(buf, 8));
  EXPECT_EQ(0u, f.Read(buf, 8));
  CFileException* caught = nullptr;
  try {
    f.Seek(-1, CFile::begin);
  } catch (CFileException* e) {
    caught = e;
  }
  ASSERT_NE(nullptr, caught);
  EXPECT_EQ(int(CFileException::badSeek), caught->m_cause);
  caught->Delete();
  EXPECT_STREQ("data.bin", f.GetFileName());
  EXPECT_STREQ("data", f.GetFileTitle());
}

TEST(CFileFind, WalksMatchesWithPathsAndTimes) {
  zbtest::ScopedTestRoot root;
  fs::path dir = root.Path() / "drive_c/Data";
  Put(dir / "b.dat", "12345");
  Put(dir / "A.dat", "");
  fs::create_directories(dir / "Sub");
  auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
  fs::last_write_time(dir / "b.dat", when);

  CFileFind finder;
  ASSERT_TRUE(finder.FindFile("c:\\data\\*.*"));
  std::vector<std::string> names;
  BOOL more = TRUE;
  while (more) {
    more = finder.FindNextFile();  // FALSE for the last match, which is still valid
    if (finder.IsDots()) continue;
    names.emplace_back((LPCTSTR)finder.GetFilePath());
    if (finder.GetFileName() == CString("b.dat")) {
      EXPECT_EQ(5u, finder.GetLength());
      CTime t;
      ASSERT_TRUE(finder.GetLastWriteTime(t));
      auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::file_clock::to_sys(when).time_since_epoch()).count();
      EXPECT_EQ(secs, t.GetTime());
    }
    if (finder.GetFileName() == CString("Sub")) {
      EXPECT_TRUE(finder.IsDirectory());
    }
  }
  EXPECT_EQ((std::vector<std::string>{"C:\\data\\A.dat", "C:\\data\\b.dat", "C:\\data\\Sub"}), names);
  finder.Close();

  EXPECT_FALSE(finder.FindFile("C:\\Data\\*.xyz"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_FALSE(finder.FindFile("C:\\Missing\\*.*"));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
}

}  // namespace
