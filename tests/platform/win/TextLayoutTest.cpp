// Text laid out as DrawText lays it out, measured one pixel per character so that widths are
// character counts: word breaks, line breaks, prefixes, tabs and ellipses.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/TextLayout.h"

namespace {

using platform::TextLayout;

int PerCharacter(const std::string& s) { return int(s.size()); }

// The lines joined by "|", each mnemonic shown as "_" before its character.
std::string Laid(const std::string& text, int width, UINT format) {
  std::string out;
  bool first = true;
  for (const auto& line : TextLayout::Lines(text, width, format, PerCharacter)) {
    if (!first) out += "|";
    first = false;
    std::string shown = line.text;
    if (line.underline >= 0) shown.insert(size_t(line.underline), "_");
    out += shown;
    EXPECT_EQ(line.width, int(line.text.size())) << text;
  }
  return out;
}

TEST(TextLayoutTest, LinesBreakAsDrawTextBreaksThem) {
  struct Case {
    const char* text;
    int width;
    UINT format;
    const char* lines;
  } cases[] = {
      {"the quick brown fox", 10, DT_WORDBREAK, "the quick|brown fox"},
      {"aa  bb", 3, DT_WORDBREAK, "aa|bb"},                       // spaces at a break are not drawn
      {"a verylongword b", 6, DT_WORDBREAK, "a|verylongword|b"},  // a long word stays whole, cut
      {"a verylongword b", 6, DT_WORDBREAK | DT_EDITCONTROL, "a|verylo|ngword|b"},
      {"the quick brown fox", 10, 0, "the quick brown fox"},  // no word breaks: one line, cut
      {"one\r\ntwo\nthree\rfour", 100, 0, "one|two|three|four"},
      {"a\n\nb", 100, DT_WORDBREAK, "a||b"},
      {"one\ntwo", 100, DT_SINGLELINE, "one two"},
      {"Save &As", 100, 0, "Save _As"},
      {"Fish && Chips", 100, 0, "Fish & Chips"},
      {"A&B", 100, DT_NOPREFIX, "A&B"},
      {"%'newsletter'%", 100, 0, "%'newsletter'%"},
      {"a\tb", 100, DT_EXPANDTABS, "a       b"},
      {"abcdefghij", 6, DT_END_ELLIPSIS, "abc..."},
      {"abcdef", 6, DT_END_ELLIPSIS, "abcdef"},  // fits: unchanged
      {"alpha beta gamma", 12, DT_WORD_ELLIPSIS, "alpha..."},
      {"C:\\Mail\\Archive\\2026.pst", 16, DT_PATH_ELLIPSIS, "C:\\M...\\2026.pst"},
  };
  for (const Case& c : cases) EXPECT_EQ(Laid(c.text, c.width, c.format), c.lines) << c.text;
}

}  // namespace
