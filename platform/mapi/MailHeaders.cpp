// Header texts read without GMime's header decoding; GMime only converts charsets here.
#include "platform/mapi/MailHeaders.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "platform/mapi/CodePage.h"
#include "platform/win/WinTime.h"

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The cast to unsigned char matters: std::tolower is undefined for negative values, which 8-bit
// bytes have where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The value on one line: line ends of folding removed, outer blanks trimmed.
std::string Unfold(const std::string& raw) {
  // Only the line ends go; the blank that opens a continuation line stays as the separator, so
  // "Hello\r\n world" becomes "Hello world".
  std::string out;
  out.reserve(raw.size());
  for (char c : raw)
    if (c != '\r' && c != '\n') out += c;
  size_t a = 0, b = out.size();
  while (a < b && IsBlank(out[a])) ++a;
  while (b > a && IsBlank(out[b - 1])) --b;
  return out.substr(a, b - a);
}

// 8-bit text outside encoded words: UTF-8 when it is, else the 8-bit code page.
std::string TextOf(const std::string& bytes) {
  return CodePage::IsValidUtf8(bytes) ? bytes : CodePage::AnsiToUtf8(bytes);
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes six bits per character and emits a byte once eight are held. For "TWE=" the values 19,
// 22 and 4 give "Ma", and the two bits left over are dropped. Padding may be missing, but nothing
// except "=" may follow the first "=". On FALSE, `out` can already hold some bytes.
bool DecodeBase64(const std::string& in, std::string& out) {
  uint32_t acc = 0;
  int bits = 0;
  size_t k = 0;
  for (; k < in.size() && in[k] != '='; ++k) {
    const int v = Base64Value(in[k]);
    if (v < 0) return false;
    // Bits already emitted are never masked off; they shift out of the top of the unsigned
    // accumulator. At most 12 bits are pending here, so they cannot disturb the result.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  for (; k < in.size(); ++k)
    if (in[k] != '=') return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The Q form: "_" stands for a space and "=E9" for the byte 0xE9. A "=" without two hex digits
// after it, including one cut off by the end of the text, fails the whole word.
bool DecodeQ(const std::string& in, std::string& out) {
  for (size_t k = 0; k < in.size(); ++k) {
    if (in[k] == '_') {
      out += ' ';
    } else if (in[k] == '=') {
      const int hi = k + 1 < in.size() ? HexValue(in[k + 1]) : -1;
      const int lo = k + 2 < in.size() ? HexValue(in[k + 2]) : -1;
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      k += 2;
    } else {
      out += in[k];
    }
  }
  return true;
}

struct Word {
  std::string charset;  // lower case, without an RFC 2231 language
  // Already decoded from base64 or Q but still in `charset`; a word may end in the middle of a
  // character.
  std::string bytes;
  size_t end = 0;       // just past "?="
};

// An encoded word "=?charset?B|Q?text?=" starting at `at`; FALSE when the text there is none.
// `valid` is FALSE for one in that form whose text does not decode.
bool ParseWord(const std::string& s, size_t at, Word& w, bool& valid) {
  valid = true;
  if (s.compare(at, 2, "=?") != 0) return false;
  const size_t q1 = s.find('?', at + 2);
  // The charset must not be empty, and exactly one character must stand between the second and
  // third "?". The length test comes first so that s[q1 + 2] stays inside the string.
  if (q1 == std::string::npos || q1 == at + 2 || q1 + 2 >= s.size() || s[q1 + 2] != '?') return false;
  const char enc = static_cast<char>(std::toupper(static_cast<unsigned char>(s[q1 + 1])));
  if (enc != 'B' && enc != 'Q') return false;
  // The search starts after the "?" that opens the text. In "=?utf-8?Q?=41?=" that "?" and the "="
  // of "=41" would otherwise be taken for the closing "?=".
  const size_t end = s.find("?=", q1 + 3);
  if (end == std::string::npos) return false;
  for (size_t k = at; k < end; ++k)
    if (IsBlank(s[k])) return false;
  w.charset = Lower(s.substr(at + 2, q1 - at - 2));
  if (const size_t star = w.charset.find('*'); star != std::string::npos) w.charset.resize(star);
  const std::string text = s.substr(q1 + 3, end - q1 - 3);
  w.bytes.clear();
  // A word that has the right form but bad content still returns TRUE, with `valid` FALSE, so
  // DecodeText can tell it from ordinary text that happens to contain "=?".
  valid = enc == 'B' ? DecodeBase64(text, w.bytes) : DecodeQ(text, w.bytes);
  w.end = end + 2;
  return true;
}

// Bytes of a charset as UTF-8; FALSE when the charset is unknown or the bytes are not of it.
bool Convert(const std::string& charset, const std::string& bytes, std::string& out) {
  if (charset == "utf-8" || charset == "utf8") {
    if (!CodePage::IsValidUtf8(bytes)) return false;
    out = bytes;
    return true;
  }
  if (charset == "us-ascii" || charset == "iso-8859-1" || charset == "latin1" || charset == "windows-1252" ||
      charset == "cp1252") {
    // These names share one path through the 8-bit code page, so bytes above 0x7F are accepted
    // even under "us-ascii".
    out = CodePage::AnsiToUtf8(bytes);
    return true;
  }
  // The charset lookup below needs GMime to be initialised; repeated calls do no further work.
  MailHeaders::InitMimeLibrary();
  const char* name = g_mime_charset_iconv_name(charset.c_str());
  gsize read = 0, written = 0;
  GError* error = nullptr;
  char* utf8 = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name ? name : charset.c_str(), &read,
                         &written, &error);
  // g_convert can succeed and still stop before an incomplete character at the end of the input.
  // Comparing `read` with the size turns that into a failure instead of losing the tail.
  const bool ok = utf8 && !error && read == bytes.size();
  if (ok) out.assign(utf8, written);
  g_free(utf8);
  if (error) g_error_free(error);
  return ok;
}

// Adjacent encoded words of one charset, decoded together (a character may be split between
// them) or else one by one.
bool ConvertGroup(const std::string& charset, const std::vector<std::string>& words, std::string& out) {
  // Joining first rescues a character split over two words, such as C3 in one and A9 in the next
  // for a UTF-8 "é". If the joined bytes do not convert, each word must convert by itself. On
  // FALSE, `out` may hold the first few words; DecodeText then discards it.
  std::string all;
  for (const auto& w : words) all += w;
  std::string text;
  if (Convert(charset, all, text)) {
    out += text;
    return true;
  }
  for (const auto& w : words) {
    if (!Convert(charset, w, text)) return false;
    out += text;
  }
  return true;
}

}  // namespace

// Walks the unfolded text, collecting adjacent encoded words into a group and copying the text
// between them. Decoding is all or nothing: if one word or group fails, the whole unfolded header
// is returned with its encoded words as written.
std::string MailHeaders::DecodeText(const std::string& raw) {
  const std::string s = Unfold(raw);
  std::string out;
  std::string group_charset;
  std::vector<std::string> group;
  auto flush = [&] {
    const bool ok = group.empty() || ConvertGroup(group_charset, group, out);
    group.clear();
    return ok;
  };
  size_t literal = 0;  // start of the text not yet taken
  bool after_word = false;
  for (size_t scan = s.find("=?"); scan != std::string::npos; scan = s.find("=?", scan)) {
    Word w;
    bool valid = true;
    if (!ParseWord(s, scan, w, valid)) {
      // `literal` is left where it was, so the rejected "=?" is still copied later as ordinary
      // text.
      scan += 2;
      continue;
    }
    if (!valid) return TextOf(s);
    const std::string between = s.substr(literal, scan - literal);
    bool blank = true;
    for (char c : between) blank = blank && IsBlank(c);
    // Blanks that only separate two encoded words are dropped: "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives
    // "ab". Any other text ends the group, which must be flushed before the text is appended to
    // keep the order.
    if (!(after_word && blank)) {
      if (!flush()) return TextOf(s);
      out += TextOf(between);
    }
    // A group is converted under a single charset, so a change of charset closes it even when only
    // blanks lie between the words.
    if (!group.empty() && group_charset != w.charset && !flush()) return TextOf(s);
    group_charset = w.charset;
    group.push_back(std::move(w.bytes));
    literal = scan = w.end;
    after_word = true;
  }
  if (!flush()) return TextOf(s);
  out += TextOf(s.substr(literal));
  return out;
}

// Rewrites a short or zero-padded year after the first month name and leaves the rest of the date
// alone. "0102" loses zeros down to "102" and becomes 1900 + 102 = 2002; "49" becomes 2049 and
// "50" becomes 1950.
std::string MailHeaders::NormalizeYear(const std::string& date) {
  static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  size_t k = 0;
  while (k < date.size()) {
    while (k < date.size() && !std::isalpha(static_cast<unsigned char>(date[k]))) ++k;
    const size_t start = k;
    while (k < date.size() && std::isalpha(static_cast<unsigned char>(date[k]))) ++k;
    if (k - start < 3) continue;
    // Three letters are compared in lower case, so "January" and "JAN" both match, while weekday
    // names and zone names such as "GMT" are passed over.
    const std::string word = Lower(date.substr(start, 3));
    bool month = false;
    for (const char* m : kMonths) month = month || word == m;
    if (!month) continue;
    // The year follows the month: "1 Jan 0102 10:00:00".
    size_t y = k;
    while (y < date.size() && (date[y] == ' ' || date[y] == '\t' || date[y] == '-')) ++y;
    size_t e = y;
    while (e < date.size() && std::isdigit(static_cast<unsigned char>(date[e]))) ++e;
    // No digits, more than four digits, or digits followed by ":" (a time of day) are not read as
    // a year, and the date is returned unchanged.
    if (e == y || e - y > 4 || (e < date.size() && date[e] == ':')) return date;
    std::string digits = date.substr(y, e - y);
    while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
    if (digits.size() == 4) return date;
    const int value = std::stoi(digits);
    const int year = digits.size() == 2 && value < 50 ? 2000 + value : 1900 + value;
    return date.substr(0, y) + std::to_string(year) + date.substr(e);
  }
  return date;
}

// A strict reader for one common date form: optional weekday, day, month, four-digit year, full
// time and numeric zone. Any departure returns FALSE, and `unix_seconds` is written only on
// success.
bool MailHeaders::PlainDate(const std::string& text, int64_t& unix_seconds) {
  static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* p = text.c_str();
  const char* end = p + text.size();
  auto blanks = [&] {
    while (p < end && IsBlank(*p)) ++p;
  };
  // `n` digits (exactly, or 1 to n when `upto`) as a number; -1 when they are not there.
  auto number = [&](int n, bool upto) {
    int value = 0, got = 0;
    while (got < n && p < end && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0'), ++got;
    return got == n || (upto && got > 0) ? value : -1;
  };
  auto word = [&](const char* const* names, int count) {
    // Case matters here, and `p` moves only on a match, so a failed try for a weekday leaves the
    // day number unread.
    for (int k = 0; k < count; ++k)
      if (end - p >= 3 && std::equal(p, p + 3, names[k])) {
        p += 3;
        return k;
      }
    return -1;
  };
  // This steps past the character even when it does not match, so a mismatch must end the parse;
  // each use below returns FALSE on one.
  auto is = [&](char c) { return p < end && *p++ == c; };
  blanks();
  // The weekday may be absent, but if present it needs a comma and a space. It is not checked
  // against the date.
  if (word(kDays, 7) >= 0 && !(is(',') && p < end && *p == ' ')) return false;
  blanks();
  const int day = number(2, true);
  if (day < 1 || !is(' ')) return false;
  // Adding one turns "not found" (-1) into 0, which the range test below rejects.
  const int month = word(kMonths, 12) + 1;
  if (month < 1 || !is(' ')) return false;
  // Four digits: the year as written (no two- or three-digit reading), from 1970 (GMime reads
  // no year before 1969) to a year short of 9999, past which its reading ends.
  const int year = number(4, false);
  if (year < 1970 || year > 9998 || !is(' ')) return false;
  const int hour = number(2, false);
  if (hour < 0 || hour > 23 || !is(':')) return false;
  const int minute = number(2, false);
  if (minute < 0 || minute > 59 || !is(':')) return false;
  const int second = number(2, false);
  // A leap second written as 60 is refused too.
  if (second < 0 || second > 59 || !is(' ')) return false;
  if (p >= end || (*p != '+' && *p != '-')) return false;
  const int sign = *p++ == '-' ? -1 : 1;
  const int zone_hours = number(2, false), zone_minutes = number(2, false);
  if (zone_hours < 0 || zone_hours > (sign < 0 ? 12 : 14) || zone_minutes < 0 || zone_minutes > 59) return false;
  blanks();
  if (p != end) return false;
  static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The day can be checked only now that month and year are known: 29 Feb passes for 2000 and 2024
  // but not for 2100.
  if (day > kDaysIn[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  const int64_t days = DaysFromCivil(year, month, day);
  // The zone is subtracted because local time runs ahead of UTC by a positive offset: "2 Jan 1970
  // 01:30:00 +0130" gives 86400 + 5400 - 5400 = 86400.
  unix_seconds = days * 86400 + hour * 3600 + minute * 60 + second - sign * (zone_hours * 3600 + zone_minutes * 60);
  return true;
}

// Looks for the first "@" outside quotes and comments, then widens to both sides up to a
// delimiter. `name` and `address` are left untouched when no mailbox is found; a mailbox without a
// name gives an empty `name`.
bool MailHeaders::FirstMailbox(const std::string& raw, std::string& name, std::string& address) {
  const std::string s = Unfold(raw);
  auto is_delim = [](char c) { return IsBlank(c) || c == '<' || c == '>' || c == '(' || c == ')' || c == ',' ||
                                      c == ';' || c == ':' || c == '"' || c == '[' || c == ']'; };
  size_t piece = 0;  // where the current mailbox's text starts (after ':' or ',')
  for (size_t k = 0; k < s.size(); ++k) {
    const char c = s[k];
    if (c == '"') {  // a quoted name may hold any of the characters below
      for (++k; k < s.size() && s[k] != '"'; ++k)
        if (s[k] == '\\') ++k;
      continue;
    }
    if (c == '(') {  // a comment likewise
      int depth = 1;
      for (++k; k < s.size() && depth > 0; ++k) depth += s[k] == '(' ? 1 : s[k] == ')' ? -1 : 0;
      // The loop above ends one past the closing bracket; stepping back lets the outer ++k land on
      // the character after it.
      --k;
      continue;
    }
    // Moving `piece` drops a group's label or an earlier list entry from the name. Commas inside
    // quotes never get here, so "Sales, East" <a@b> keeps its full name.
    if (c == ':' || c == ',') piece = k + 1;
    if (c != '@') continue;
    size_t a = k, b = k + 1;
    while (a > 0 && !is_delim(s[a - 1])) --a;
    while (b < s.size() && !is_delim(s[b])) ++b;
    if (a == k || b == k + 1) continue;
    address = TextOf(s.substr(a, b - a));
    name.clear();
    if (a > 0 && s[a - 1] == '<') {
      std::string before = Unfold(s.substr(piece, a - 1 - piece));
      // The quotes come off before decoding, so encoded words inside a quoted name are decoded as
      // well.
      if (before.size() >= 2 && before.front() == '"' && before.back() == '"') before = before.substr(1, before.size() - 2);
      name = DecodeText(before);
    } else {
      const size_t open = s.find('(', b);
      const size_t close = open == std::string::npos ? open : s.find(')', open);
      // The form "a@b (Name)": the comment counts as the name only if nothing but blanks separates
      // it from the address, so one belonging to a later mailbox is not picked up.
      if (close != std::string::npos && Unfold(s.substr(b, open - b)).empty())
        name = DecodeText(s.substr(open + 1, close - open - 1));
    }
    return true;
  }
  return false;
}

void MailHeaders::InitMimeLibrary() {
  // Concurrent first callers wait until the initialisation has finished, so none goes on with
  // GMime half set up.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

}  // namespace platform
