// Text conversions between the stand-in's 8-bit strings (Windows code page 1252, as the
// machine's ANSI code page) and Unicode (UTF-8 in the stand-in's values, UTF-16 in WCHAR
// buffers). A store keeps text in Unicode; 8-bit readers get it converted on read.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class CodePage {
 public:
  // UTF-8 to the 8-bit code page; a character the code page lacks becomes "?", and so does
  // each byte that is not part of valid UTF-8.
  static std::string Utf8ToAnsi(std::string_view utf8);
  // The 8-bit code page to UTF-8; lossless (the five unassigned bytes map to the C1 controls).
  static std::string AnsiToUtf8(std::string_view ansi);
  // UTF-8 to UTF-16 (surrogate pairs beyond the basic plane); invalid bytes become U+FFFD.
  static std::u16string Utf8ToWide(std::string_view utf8);
  static std::string WideToUtf8(const char16_t* wide);
  static bool IsValidUtf8(std::string_view text);
  static bool IsAscii(std::string_view text);
};

}  // namespace platform
