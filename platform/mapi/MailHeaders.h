// Header texts of Internet mail as delivery reads them where GMime's own reading loses text:
// encoded words decoded one by one (a subject never keeps only part of its words), the year of
// a date read as RFC 5322 section 4.3 says, and the first mailbox of a From header that parses
// as a group or not at all.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class MailHeaders {
 public:
  // Starts the MIME library once per process (its charset tables are made there, so a charset
  // looked up before would be made anew, and lost, on every call).
  static void InitMimeLibrary();

  // The text of a header's raw (folded) value as UTF-8: each RFC 2047 encoded word decoded in
  // its charset (adjacent words of one charset together, so a character split between words
  // survives), blanks between encoded words dropped, other 8-bit text taken as UTF-8 or else as
  // the 8-bit code page. When a word cannot be decoded the unfolded raw text is returned.
  static std::string DecodeText(const std::string& raw);

  // A date text with its year written in four digits: two-digit years 00-49 are 2000-2049, 50-99
  // and three-digit years (also written with a leading zero, "0102") are 1900 plus the year.
  static std::string NormalizeYear(const std::string& date);

  // The seconds since 1970 of a date in the form nearly all mail writes, "Sat, 1 Jan 2005
  // 10:00:00 +0000" (the weekday optional, blanks around it), read without GMime's general
  // reading, which gives the same for it. FALSE for any other form or a time that does not
  // exist; such a date is left to GMime.
  static bool PlainDate(const std::string& text, int64_t& unix_seconds);

  // The first mailbox of an address header's raw value: its display name (decoded; empty when
  // it has none) and its address. FALSE when the text holds no address at all.
  static bool FirstMailbox(const std::string& raw, std::string& name, std::string& address);
};

}  // namespace platform
