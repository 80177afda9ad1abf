// The string, map and number helpers that cut and build the system's text forms.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "corelib/StringUtils.h"

namespace {

std::vector<std::string> Items(const CStringArray& array) {
  std::vector<std::string> items;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) items.emplace_back(array[i].GetString());
  return items;
}

CStringArray* MakeArray(CStringArray& array, std::initializer_list<const char*> items) {
  array.RemoveAll();
  for (const char* item : items) array.Add(item);
  return &array;
}

std::vector<std::string> MapEntries(const CMapStringToString& map) {
  std::vector<std::string> entries;
  CString key, value;
  for (POSITION pos = map.GetStartPosition(); pos != NULL;) {
    map.GetNextAssoc(pos, key, value);
    entries.push_back(std::string(key.GetString()) + "=" + value.GetString());
  }
  return entries;
}

TEST(SplitStringTest, CutsAtEverySeparatorWithTheCommaQuoteRule) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"", "%%%", {}},
      {"", ",", {}},
      {"%%%Main ID$$$5", "%%%", {"", "Main ID$$$5"}},
      {"a%%%b", "%%%", {"a", "b"}},
      {"a%%%", "%%%", {"a", ""}},
      {"a%%%%%%b", "%%%", {"a", "", "b"}},
      {"abc", "%%%", {"abc"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,\"b,c\",d", ",", {"a", "b,c", "d"}},
      {"\"b,c", ",", {"\"b,c"}},          // unclosed quote: the rest unchanged, quote included
      {"\"x\"", ",", {"x"}},
      {"\"a,b\",", ",", {"a,b", ""}},
      {"\"a\"$b", "$", {"\"a\"", "b"}},  // quotes mean nothing to other separators
      {"key%$%value", "%$%", {"key", "value"}},
      {"a,b", "", {"a,b"}},  // no separator: one piece, no endless loop
  };
  CStringArray pieces;
  pieces.Add("left over");
  for (const Case& c : cases) {
    SplitString(c.text, c.separator, pieces);
    EXPECT_EQ(Items(pieces), c.pieces) << "text [" << c.text << "] separator [" << c.separator << "]";
  }
}

TEST(StringUtilsTest, JoinFindAndReverse) {
  CStringArray items;
  EXPECT_EQ(JoinStrings(*MakeArray(items, {}), "$$$"), "");
  EXPECT_EQ(JoinStrings(*MakeArray(items, {"only"}), "$$$"), "only");
  EXPECT_EQ(JoinStrings(*MakeArray(items, {"a", "", "c"}), "$$$"), "a$$$$$$c");

  MakeArray(items, {"x", "ABC", "abc"});
  EXPECT_EQ(FindStringNoCase(items, "abc"), 1);
  EXPECT_EQ(FindStringNoCase(items, "abcd"), -1);

  ReverseStringArray(*MakeArray(items, {"1", "2", "3", "4"}));
  EXPECT_EQ(Items(items), (std::vector<std::string>{"4", "3", "2", "1"}));

  int a = 0, b = 0;
  CPtrArray pointers;
  pointers.Add(&a);
  EXPECT_TRUE(ArrayContainsPointer(pointers, &a));
  EXPECT_FALSE(ArrayContainsPointer(pointers, &b));
}

TEST(StringUtilsTest, KeyValueLinesAndMapsKeepADeterministicOrder) {
  CStringArray lines;
  CMapStringToString map;
  map.SetAt("stale", "x");
  KeyValueLinesToMap(*MakeArray(lines, {"a$$$b$$$c", "no separator", "k$$$1", "k$$$2", "$$$empty key"}), map, "$$$");
  EXPECT_EQ(MapEntries(map), (std::vector<std::string>{"a=bc", "k=2", "=empty key"}));

  // Lines come out in the map's order (first insertion), the same on every run.
  CMapStringToString ordered;
  ordered.SetAt("zeta", "1");
  ordered.SetAt("alpha", "2");
  ordered.SetAt("zeta", "3");
  MapToKeyValueLines(ordered, lines, "%%%");
  EXPECT_EQ(Items(lines), (std::vector<std::string>{"zeta%%%3", "alpha%%%2"}));

  CMapStringToString copy;
  copy.SetAt("gone", "");
  CopyStringMap(copy, ordered);
  EXPECT_EQ(MapEntries(copy), MapEntries(ordered));
  CMapStringToString other;
  CopyStringMapTo(ordered, other);
  EXPECT_EQ(MapEntries(other), MapEntries(ordered));

  CMapStringToString set;
  set.SetAt("X", "1");
  AddStringsToMap(*MakeArray(lines, {"ab", "Cd"}), set);
  EXPECT_EQ(MapEntries(set), (std::vector<std::string>{"X=1", "AB=", "CD="}));
}

TEST(StringUtilsTest, RemovalsIgnoreCase) {
  CMapStringToString map, none, remove;
  map.SetAt("Ann", "1");
  map.SetAt("bob", "2");
  map.SetAt("Carl", "3");
  RemoveMapKeys(map, none);
  EXPECT_EQ(map.GetCount(), 3);
  remove.SetAt("ANN", "");
  remove.SetAt("BoB", "");
  RemoveMapKeys(map, remove);
  EXPECT_EQ(MapEntries(map), (std::vector<std::string>{"Carl=3"}));

  // One survivor per group, spelt as its last occurrence, in the order groups first appear.
  CStringArray items;
  RemoveDuplicateStrings(*MakeArray(items, {"Bob", "alice", "BOB", "Alice", "carol"}));
  EXPECT_EQ(Items(items), (std::vector<std::string>{"BOB", "Alice", "carol"}));
}

TEST(StringUtilsTest, NumbersToTextsAndBack) {
  const std::pair<DWORD, const char*> sizes[] = {
      {0, "0 KB"},           {1023, "0 KB"},           {1024, "1 KB"},
      {1023999, "999 KB"},   {1024000, "1,000 KB"},    {1029120, "1,005 KB"},
      {1024000000, "1000,000 KB"},  // only one group separator is ever put in
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatKilobytes(bytes), text) << bytes;

  const std::pair<const char*, int> numbers[] = {
      {"", 0}, {"12 ", 120}, {"007", 7}, {"102", 102}, {"1a2", 102}, {"-5", 5}, {" 12", 12},
  };
  for (const auto& [text, value] : numbers) EXPECT_EQ(TextToNumber(text), value) << "[" << text << "]";
  for (const auto& [text, value] : numbers) {
    int read = -1;
    EXPECT_TRUE(ReadNumberField(text, &read));
    EXPECT_EQ(read, value) << "[" << text << "]";
  }
  // Stored fields past an int are refused, never wrapped.
  const std::pair<const char*, bool> fields[] = {
      {"2147483647", true},  {"2147483648", false}, {"4294967289", false}, {"3000000000", false},
      {"99999999999", false}, {"000000000000007", true}, {"10000000000", false}, {"x2147483647", true},
  };
  for (const auto& [text, fits] : fields) {
    int read = -1;
    EXPECT_EQ(bool(ReadNumberField(text, &read)), fits) << text;
    if (!fits) {
      EXPECT_EQ(read, -1) << text;
    }
  }
  EXPECT_EQ(DigitsToNumber("3", 100), 300);
  EXPECT_EQ(DigitsToNumber("99999999999", 1), int(UINT(99999999999ULL & 0xFFFFFFFF)));  // wraps, no crash

  EXPECT_EQ(FormatZeroPadded(5, 3), "005");
  EXPECT_EQ(FormatZeroPadded(1234, 2), "1234");
  EXPECT_EQ(FormatZeroPadded(7, 0), "7");
  EXPECT_EQ(FormatZeroPadded(-5, 4), "00-5");

  GUID guid = {0x0001a2b3, 0x00c4, 0xd5e6, {0x07, 0xf8, 0x09, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}};
  EXPECT_EQ(GuidToString(guid), "{0001a2b3-00c4-d5e6-07f8-091a2b3c4d5e}");
}

TEST(StringUtilsTest, TextAndPathEdits) {
  EXPECT_EQ(TruncateString("abcdef", 3), "abc");
  EXPECT_EQ(TruncateString("abc", 3), "abc");

  CString text = "hELLO wORLD";
  CapitalizeFirstLetter(text);
  EXPECT_EQ(text, "Hello world");
  text.Empty();
  CapitalizeFirstLetter(text);
  EXPECT_EQ(text, "");

  const std::pair<const char*, const char*> added[] = {{"", ""}, {"C:\\", "C:\\"}, {"C:\\Data", "C:\\Data\\"}};
  for (const auto& [before, after] : added) {
    CString path = before;
    AddTrailingBackslash(path);
    EXPECT_EQ(path, after);
  }
  const std::pair<const char*, const char*> removed[] = {{"C:\\Data\\", "C:\\Data"}, {"C:\\Data\\\\", "C:\\Data\\"}, {"", ""}};
  for (const auto& [before, after] : removed) {
    CString path = before;
    RemoveTrailingBackslash(path);
    EXPECT_EQ(path, after);
  }
}

TEST(StringUtilsTest, SortsIntsDescending) {
  CIntArray values;
  for (int v : {3, 1, 3, 0, 2}) values.Add(v);
  SortIntsDescending(values);
  std::vector<int> sorted(values.GetData(), values.GetData() + values.GetSize());
  EXPECT_EQ(sorted, (std::vector<int>{3, 3, 2, 1, 0}));
}

TEST(StringUtilsTest, KindAndPointerTests) {
  CStringArray strings;
  EXPECT_TRUE(IsKindOfClass(&strings, RUNTIME_CLASS(CStringArray)));
  EXPECT_TRUE(IsKindOfClass(&strings, RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(IsKindOfClass(&strings, RUNTIME_CLASS(CPtrArray)));
  EXPECT_FALSE(IsKindOfClass(NULL, RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(IsKindOfClass(&strings, NULL));

  EXPECT_FALSE(IsValidObjectPointer(NULL));
  EXPECT_TRUE(IsValidObjectPointer(&strings));
  EXPECT_FALSE(IsValidPointer(NULL, 1));

  HKEY root = reinterpret_cast<HKEY>(&strings);
  CString subKey = "left over";
  GetAppRegistryKey(root, subKey);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(subKey, "");
}

}  // namespace
