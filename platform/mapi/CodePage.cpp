/*
 * Converts text between UTF-8, Windows-1252 and UTF-16. Both conversions from UTF-8 take their
 * code points from one decoder, and both conversions to it write through one encoder. Input that
 * cannot be converted does not stop a conversion; a substitute character takes its place. Checks
 * of eight bytes at a time let plain ASCII bypass the decoder in the validity test and in the
 * Windows-1252 conversions.
 */
#include "platform/mapi/CodePage.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; the unassigned ones keep their C1 value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Lies outside the range of code points, so it cannot be mistaken for a decoded character.
constexpr uint32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at `i` (advancing it); kInvalid for a byte that starts none.
uint32_t Next(std::string_view s, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  // Each rejection advances by one byte only, so decoding resumes at the next byte and a good
  // character after a broken sequence survives: E2 82 41 gives two invalid results and then "A".
  if (n == 0 || i + n > s.size()) {
    ++i;
    return kInvalid;
  }
  // The mask keeps the lead byte's payload bits, and each following byte adds six: E2 82 AC goes
  // 0x2, 0x82, 0x20AC.
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return kInvalid;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kInvalid;
  }
  i += n;
  return cp;
}

void Put(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Whether the eight bytes from `at` are all ASCII (none has its top bit set); a whole body is
// checked this way.
bool AsciiWord(std::string_view text, size_t at) {
  uint64_t word;
  // memcpy allows any alignment of the text. The caller must ensure that eight bytes remain.
  std::memcpy(&word, text.data() + at, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool CodePage::IsAscii(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8)
    if (!AsciiWord(text, i)) return false;
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

bool CodePage::IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // `i` stands at the start of a sequence here, so skipping eight ASCII bytes cannot split a
    // character.
    if (i + 8 <= text.size() && AsciiWord(text, i)) {
      i += 8;
      continue;
    }
    if (Next(text, i) == kInvalid) return false;
  }
  return true;
}

std::string CodePage::Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = Next(utf8, i);
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    // Finds the byte whose table entry is this code point: U+20AC is entry 0 and becomes 0x80.
    // Invalid input and characters outside the code page match no entry and stay '?'.
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

std::string CodePage::AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 2);
  for (char ch : ansi) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes from 0xA0 up equal their code points, so only 0x80 to 0x9F need the table.
    Put(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  }
  return out;
}

std::u16string CodePage::Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = Next(utf8, i);
    if (cp == kInvalid) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // Splits the 20 bits left into two surrogates: U+1F600 leaves 0xF600 and gives D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string CodePage::WideToUtf8(const char16_t* wide) {
  std::string out;
  if (!wide) return out;
  for (; *wide; ++wide) {
    uint32_t cp = *wide;
    // Reading wide[1] stays within the text, since the current unit is not the terminator. A
    // terminator there fails the range test, which makes a high surrogate at the end a lone one.
    if (cp >= 0xD800 && cp < 0xDC00 && wide[1] >= 0xDC00 && wide[1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[1] - 0xDC00);
      ++wide;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;  // a lone surrogate
    }
    Put(out, cp);
  }
  return out;
}

}  // namespace platform
