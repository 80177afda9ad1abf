// The 8-bit string: clamped extraction, search edge cases, replacement and formatting.
#include "platform/mfc/CString.h"

#include "platform/mfc/MbString.h"

#include <gtest/gtest.h>

namespace {

// Exercises the string class through small literal cases, comparing the resulting text and often
// the number a call returns as well. The tests share no state, but inside a test the edits build
// on one another: a line's expectation holds only for the text the lines before it left behind, so
// a case added in the middle can change those after it. Non-ASCII bytes are written as escapes,
// which keeps the byte comparisons independent of the source file's encoding.
TEST(CStringTest, ExtractionClampsToTheString) {
  const CString s("abcdef");
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Mid(4), "ef"},       {s.Mid(6), ""},         {s.Mid(10), ""},
      {s.Mid(-3, 2), "ab"},   {s.Mid(2, 100), "cdef"}, {s.Mid(2, -1), ""},
      {s.Left(-1), ""},       {s.Left(99), "abcdef"}, {s.Right(2), "ef"},
      {s.Right(99), "abcdef"}, {s.Right(-5), ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.want, c.got);
}

TEST(CStringTest, FindEdgeCases) {
  const CString s("a.b.c");
  EXPECT_EQ(0, s.Find(""));
  // Empty text is found at the start position itself, up to and including the length 5, the place
  // just past the last character; 6 is beyond it and gives -1.
  EXPECT_EQ(3, s.Find("", 3));
  EXPECT_EQ(5, s.Find("", 5));
  EXPECT_EQ(-1, s.Find("", 6));
  EXPECT_EQ(1, s.Find(".", -4));  // a negative start reads nothing before the string
  EXPECT_EQ(3, s.Find('.', 2));
  EXPECT_EQ(-1, s.Find('.', 5));
  EXPECT_EQ(3, s.ReverseFind('.'));
  EXPECT_EQ(-1, s.Find(static_cast<LPCTSTR>(NULL)));
  // The earliest match in the string wins, not the order in the set: the dot at 1 comes before the
  // c at 4.
  EXPECT_EQ(1, s.FindOneOf("x.c"));
  EXPECT_EQ(-1, CString().Find("a"));
}

TEST(CStringTest, ReplaceRemoveInsertDelete) {
  CString s("one, two, three");
  EXPECT_EQ(2, s.Replace(", ", ""));
  EXPECT_STREQ("onetwothree", s);
  // Empty search text matches nowhere here, unlike in Find, so the count is 0 and the string is
  // unchanged.
  EXPECT_EQ(0, s.Replace("", "x"));
  EXPECT_STREQ("onetwothree", s);
  CString t("aaa");
  EXPECT_EQ(1, t.Replace("aa", "a"));  // left to right, no overlap, no rescan
  EXPECT_STREQ("aa", t);
  CString lines("a\nb\n");
  EXPECT_EQ(2, lines.Replace("\n", "; "));
  EXPECT_STREQ("a; b; ", lines);
  EXPECT_EQ(2, lines.Remove(';'));
  // Insert and Delete return the new length and clamp the index. "a b " has 4 characters, so
  // inserting at 100 appends and gives 5, and inserting at -3 goes to the front and gives 6.
  EXPECT_EQ(5, lines.Insert(100, "!"));
  EXPECT_STREQ("a b !", lines);
  EXPECT_EQ(6, lines.Insert(-3, '>'));
  EXPECT_EQ(5, lines.Delete(0));
  // A count past the end removes only what is there: from "a b !" just the "a" stays.
  EXPECT_EQ(1, lines.Delete(1, 50));
  EXPECT_EQ(1, lines.Delete(-2, 0));
  EXPECT_STREQ("a", lines);
}

TEST(CStringTest, FormatTakesCStringsAndWindowsSizePrefixes) {
  CString name("Inbox");
  CString s;
  s.Format("%s has %d", name, 3);
  EXPECT_STREQ("Inbox has 3", s);
  s.Format("[%s]", s);  // an argument may be the string itself
  EXPECT_STREQ("[Inbox has 3]", s);
  LONG negative = -5;
  DWORD big = 0xFFFFFFFF;
  // The l sizes stand for 32-bit values, so 0xFFFFFFFF prints as 4294967295 and ffffffff, while
  // I64 takes 2 to the power 40 whole. 2.25 is an exact tie in binary and rounds to the even
  // digit, 2.2, padded to five places.
  s.Format("%ld %lu %lx %I64d %5.1f %%", negative, big, big, LONGLONG(1) << 40, 2.25);
  EXPECT_STREQ("-5 4294967295 ffffffff 1099511627776   2.2 %", s);
  s.AppendFormat("%c%s", 'x', CString("y"));
  EXPECT_STREQ("-5 4294967295 ffffffff 1099511627776   2.2 %xy", s);
  s.Format("%08x-%04x", 0x1234u, 0xab);
  EXPECT_STREQ("00001234-00ab", s);
}

TEST(CStringTest, CaseTrimAndCompare) {
  CString s("  MiXed Case\t\n");
  s.Trim();
  EXPECT_STREQ("MiXed Case", s);
  EXPECT_STREQ("MIXED CASE", CString(s).MakeUpper());
  EXPECT_STREQ("mixed case", CString(s).MakeLower());
  CString high("\xe9t\xe9");
  EXPECT_STREQ("\xe9T\xe9", high.MakeUpper());  // bytes above ASCII are left alone
  EXPECT_EQ(0, s.CompareNoCase("MIXED case"));
  EXPECT_LT(CString("a").Compare("\xe9"), 0);  // bytes compare unsigned
  EXPECT_LT(CString("_").CompareNoCase("A"), 0);  // folded to lower case, as the C library does
  const unsigned char high1[] = "\xe9", low1[] = "z", mixed[] = "Z";
  EXPECT_GT(_mbscmp(high1, low1), 0);
  EXPECT_NE(0, _mbscmp(low1, mixed));
  EXPECT_EQ(0, _mbsicmp(low1, mixed));
  EXPECT_TRUE(CString("abc") == "abc");
  EXPECT_TRUE("abd" > CString("abc"));
  CString x("xxhixx");
  EXPECT_STREQ("hi", x.Trim('x'));
  CString y("-+a+-");
  // The argument is a set of characters, not a prefix: "-+" goes although the set lists them the
  // other way round. Trimming a copy keeps y whole for the next line.
  EXPECT_STREQ("a+-", CString(y).TrimLeft("+-"));
  EXPECT_STREQ("-+a", CString(y).TrimRight("+-"));
}

TEST(CStringTest, BufferAndAccess) {
  CString s("ab");
  char* p = s.GetBuffer(10);
  EXPECT_EQ('a', p[0]);
  // GetBuffer(10) gives room for 10 characters and the terminator, hence the limit of 11. The
  // length is only right again after ReleaseBuffer, which finds it from the terminator.
  snprintf(p, 11, "%s", "hello");
  s.ReleaseBuffer();
  EXPECT_STREQ("hello", s);
  EXPECT_EQ(5, s.GetLength());
  // Asking for 0 characters still keeps the present text. ReleaseBuffer(3) then sets the length
  // itself, cutting "hEllo" to "hEl".
  s.GetBuffer(0)[1] = 'E';
  s.ReleaseBuffer(3);
  EXPECT_STREQ("hEl", s);
  EXPECT_EQ('l', s[2]);
  EXPECT_EQ(0, s.GetAt(3));
  EXPECT_EQ(0, s.GetAt(-1));
  s.SetAt(7, 'z');  // outside: ignored
  EXPECT_STREQ("hEl", s);
  EXPECT_STREQ("", CString(static_cast<LPCTSTR>(NULL)));
  EXPECT_STREQ("---", CString('-', 3));
  EXPECT_STREQ("a1b", "a" + CString('1') + 'b');
}

TEST(CStringTest, TokenizeAndSpans) {
  CString s("  a, b,,c ");
  int pos = 0;
  std::vector<std::string> tokens;
  // The end shows in pos, not in the token: it turns -1 with the call that finds nothing more, so
  // the loop tests pos before using t. Runs of delimiters count as one, so the two commas give no
  // empty token.
  for (CString t = s.Tokenize(", ", pos); pos != -1; t = s.Tokenize(", ", pos))
    tokens.push_back(t.GetString());
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), tokens);
  pos = 1;
  EXPECT_STREQ(" a, b,,c ", s.Tokenize("", pos));
  EXPECT_STREQ("", s.Tokenize("", pos));  // no delimiters: one token, then the end
  EXPECT_EQ(-1, pos);
  EXPECT_STREQ("123", CString("123abc").SpanIncluding("0123456789"));
  EXPECT_STREQ("key", CString("key=value").SpanExcluding("=;"));
}

}  // namespace
