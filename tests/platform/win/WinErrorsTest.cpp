#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/win/WinErrors.h"
#include "platform/win/WinMemory.h"

namespace {

std::string Format(DWORD code, DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM) {
  char buffer[512] = "untouched";
  DWORD n = FormatMessageA(flags, nullptr, code, 0, buffer, sizeof buffer, nullptr);
  return n ? std::string(buffer, n) : std::string();
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seen_by_other = 99;
  std::thread other([&] {
    seen_by_other = GetLastError();
    SetLastError(ERROR_FILE_NOT_FOUND);
  });
  other.join();
  EXPECT_EQ(seen_by_other, 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST(FormatMessage, SystemTextsEndInCrLf) {
  const struct {
    DWORD code;
    const char* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_SHARING_VIOLATION,
       "The process cannot access the file because it is being used by another process.\r\n"},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
      {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
      {DWORD(E_ACCESSDENIED), "Access is denied.\r\n"},
      {DWORD(E_INVALIDARG), "The parameter is incorrect.\r\n"},
      {DWORD(E_FAIL), "Unspecified error\r\n"},
      {DWORD(E_NOINTERFACE), "No such interface supported\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.code), c.text) << c.code;
}

TEST(FormatMessage, FailuresLeaveTheirCode) {
  char buffer[512] = "An unknown problem occurred.";
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
  EXPECT_STREQ(buffer, "An unknown problem occurred.");  // a failed call leaves the caller's text

  char small[10];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, sizeof small, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND,
                           MAKELANGID(0x07, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_LANG_NOT_FOUND));
}

TEST(FormatMessage, InsertsNeedArgumentsOrIgnoreInserts) {
  // Without FORMAT_MESSAGE_IGNORE_INSERTS and without arguments a text with "%1" fails.
  SetLastError(0);
  EXPECT_EQ(Format(ERROR_BAD_EXE_FORMAT), "");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(Format(ERROR_BAD_EXE_FORMAT, FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS),
            "%1 is not a valid Win32 application.\r\n");

  const char* program = "C:\\x.exe";
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(program)};
  char buffer[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, ERROR_BAD_EXE_FORMAT,
                           0, buffer, sizeof buffer, reinterpret_cast<va_list*>(args));
  EXPECT_EQ(std::string(buffer, n), "C:\\x.exe is not a valid Win32 application.\r\n");
}

TEST(FormatMessage, AllocatedBufferIsFreedWithLocalFree) {
  LPSTR text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_ACCESS_DENIED,
                           0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, n), "Access is denied.\r\n");
  EXPECT_EQ(LocalFree(text), nullptr);

  // The full width mask drops the message's line breaks.
  EXPECT_EQ(Format(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK), "Access is denied.");
}

}  // namespace
