// Arrays, lists and maps: growth keeping values, bounds, positions, and the documented
// insertion-order iteration of maps.
#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the collection classes for what callers rely on: contents after growth, positions that
// stay usable, and the order in which maps are walked. Entries copies a map into a vector of pairs
// in iteration order, and Keys flattens a string map into one line of text, so that order and
// contents are compared together. Each test builds its own collections, and the expected sizes
// follow from the edits made earlier in the same test. Out-of-range access is expected to end the
// process, so those cases run as death tests.
template <typename MAP, typename KEY, typename VALUE>
std::vector<std::pair<KEY, VALUE>> Entries(const MAP& map) {
  std::vector<std::pair<KEY, VALUE>> out;
  KEY key;
  VALUE value;
  // GetNextAssoc moves pos on as it hands out an entry and sets it to NULL with the last one, so
  // the loop has no step of its own.
  for (POSITION pos = map.GetStartPosition(); pos != NULL;) {
    map.GetNextAssoc(pos, key, value);
    out.emplace_back(key, value);
  }
  return out;
}

// Joins the entries as "key=value;" in iteration order, so one string comparison catches a wrong
// value, a missing key and a wrong place.
std::string Keys(const CMapStringToString& map) {
  std::string out;
  for (const auto& [key, value] : Entries<CMapStringToString, CString, CString>(map))
    out += std::string(key) + "=" + std::string(value) + ";";
  return out;
}

TEST(CollectionsTest, ArrayGrowthKeepsValues) {
  CStringArray strings;
  for (int i = 0; i < 1000; ++i) {
    CString s;
    s.Format("item %d", i);
    EXPECT_EQ(i, strings.Add(s));
  }
  EXPECT_EQ(1000, strings.GetSize());
  EXPECT_STREQ("item 0", strings[0]);
  EXPECT_STREQ("item 999", strings.GetAt(999));
  strings.Add(strings[0]);  // an element of the array itself, across a reallocation
  EXPECT_STREQ("item 0", strings[1000]);

  CDWordArray numbers;
  numbers.SetSize(3, 2);
  numbers[1] = 7;
  // Setting index 5 in an array of 3 grows it to 6; the skipped elements 3 and 4 read as zero.
  numbers.SetAtGrow(5, 9);
  EXPECT_EQ((std::vector<DWORD>{0, 7, 0, 0, 0, 9}),
            std::vector<DWORD>(numbers.GetData(), numbers.GetData() + numbers.GetSize()));
  // Two copies of 4 go in at index 1, giving 0 4 4 7 0 0 0 9. Removing the first element leaves
  // seven, so the 7 is at index 2 and the upper bound is 6.
  numbers.InsertAt(1, 4, 2);
  numbers.RemoveAt(0, 1);
  EXPECT_EQ(4u, numbers[0]);
  EXPECT_EQ(7u, numbers[2]);
  EXPECT_EQ(6, numbers.GetUpperBound());
  // With 7 elements, inserting at 9 fills 7 and 8 with zeros and makes the size 10.
  numbers.InsertAt(9, 1);  // past the end: grows with zeros first
  EXPECT_EQ(10, numbers.GetSize());
  EXPECT_EQ(0u, numbers[8]);

  CStringArray more;
  more.Add("x");
  // Source and target are the same array: only the elements present before the call are taken, so
  // one becomes two here and two become four below.
  more.Append(more);
  EXPECT_EQ(2, more.GetSize());
  more.InsertAt(1, &more);
  EXPECT_EQ(4, more.GetSize());
  more.RemoveAll();
  EXPECT_TRUE(more.IsEmpty());
  EXPECT_EQ(NULL, more.GetData());
}

TEST(CollectionsTest, ArrayIndexOutOfRangeStopsTheProgram) {
  // The block runs in a child process that must die with a message matching the text. Index 2 is
  // the first invalid one for a size of 2.
  EXPECT_DEATH(
      {
        CPtrArray a;
        a.SetSize(2);
        a.GetAt(2);
      },
      "out of range");
  EXPECT_DEATH(
      {
        CObArray a;
        a.RemoveAt(0);
      },
      "out of range");
}

TEST(CollectionsTest, ListPositions) {
  CStringList list;
  POSITION b = list.AddTail("b");
  list.AddHead("a");
  // After this the list is a, b, d; the next line finds d and puts c in front of it.
  list.InsertAfter(b, "d");
  list.InsertBefore(list.Find("d"), "c");
  std::string walk;
  for (POSITION pos = list.GetHeadPosition(); pos != NULL;) walk += list.GetNext(pos).GetString();
  EXPECT_EQ("abcd", walk);
  walk.clear();
  for (POSITION pos = list.GetTailPosition(); pos != NULL;) walk += list.GetPrev(pos).GetString();
  EXPECT_EQ("dcba", walk);
  // The search starts after the given position, so the only b is not found again from b itself.
  EXPECT_EQ(NULL, list.Find("b", b));
  EXPECT_STREQ("c", list.GetAt(list.FindIndex(2)));
  EXPECT_EQ(NULL, list.FindIndex(4));
  // The position from AddTail still names b, although nodes were added on both sides of it since.
  // With b gone, then head a and tail d, only c remains.
  list.RemoveAt(b);
  EXPECT_STREQ("a", list.RemoveHead());
  EXPECT_STREQ("d", list.RemoveTail());
  EXPECT_EQ(1, list.GetCount());
  CList<int, int> numbers;
  numbers.AddTail(1);
  numbers.AddTail(&numbers);  // itself: nothing to add
  EXPECT_EQ(1, numbers.GetCount());
}

TEST(CollectionsTest, MapIteratesInInsertionOrder) {
  CMapStringToString map;
  map.SetAt("zeta", "1");
  map.SetAt("Alpha", "2");
  map["mid"] = "3";
  map.SetAt("alpha", "4");  // keys are case-sensitive: a new entry
  map.SetAt("zeta", "5");   // a new value keeps the key's place
  EXPECT_EQ("zeta=5;Alpha=2;mid=3;alpha=4;", Keys(map));
  EXPECT_TRUE(map.RemoveKey("Alpha"));
  EXPECT_FALSE(map.RemoveKey("Alpha"));
  // A removed key has lost its place: added again it goes to the end, while the new value for zeta
  // above kept the first place.
  map.SetAt("Alpha", "6");
  EXPECT_EQ("zeta=5;mid=3;alpha=4;Alpha=6;", Keys(map));
  CString value;
  EXPECT_TRUE(map.Lookup("mid", value));
  EXPECT_STREQ("3", value);
  EXPECT_FALSE(map.Lookup("MID", value));
  EXPECT_STREQ("3", value);  // a failed lookup leaves the value alone
  map.RemoveAll();
  EXPECT_EQ(NULL, map.GetStartPosition());
}

TEST(CollectionsTest, MapEntriesMayBeRemovedWhileIterating) {
  CMapStringToPtr map;
  int items[5] = {};
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; ++i) map.SetAt(names[i], &items[i]);
  std::string seen;
  CString key;
  void* value = NULL;
  for (POSITION pos = map.GetStartPosition(); pos != NULL;) {
    map.GetNextAssoc(pos, key, value);
    seen += key.GetString();
    // The entry just returned may go because pos already names the one after it. Keeping only c
    // covers removal on both sides of an entry that stays.
    if (key != "c") map.RemoveKey(key);
  }
  EXPECT_EQ("abcde", seen);
  EXPECT_EQ(1, map.GetCount());
  EXPECT_TRUE(map.Lookup("c", value));
  EXPECT_EQ(&items[2], value);

  CMapPtrToWord roles;
  roles[&items[4]] = 16;
  roles[&items[0]] = 13;
  auto entries = Entries<CMapPtrToWord, void*, WORD>(roles);
  ASSERT_EQ(2u, entries.size());
  // Insertion order, not address order: the fifth item was added first and comes first although
  // its address is higher.
  EXPECT_EQ(&items[4], entries[0].first);
  EXPECT_EQ(13, entries[1].second);
}

// The index keeps each key once, in the entry itself: every key stays found through growth,
// removal and adding again, long keys and pointer keys alike.
TEST(CollectionsTest, MapFindsEveryKeyThroughGrowthAndRemoval) {
  CMapStringToString texts;
  CMapPtrToWord pointers;
  std::vector<int> items(3000);
  // The keys share a long beginning and differ only in the final digits, so a comparison that
  // stops early would mix them up.
  auto name = [](int i) { return CString(("a rather long key number " + std::to_string(i)).c_str()); };
  for (int i = 0; i < 3000; ++i) {
    texts[name(i)] = CString(std::to_string(i).c_str());
    pointers[&items[size_t(i)]] = WORD(i);
  }
  // Removing the odd numbers leaves 1500 of 3000 in each map. Only the text map gets key 1 back,
  // hence 1501 against 1500 below.
  for (int i = 1; i < 3000; i += 2) {
    EXPECT_TRUE(texts.RemoveKey(name(i)));
    EXPECT_TRUE(pointers.RemoveKey(&items[size_t(i)]));
  }
  texts.SetAt(name(1), "again");
  EXPECT_EQ(1501, texts.GetCount());
  EXPECT_EQ(1500, pointers.GetCount());
  for (int i = 0; i < 3000; ++i) {
    CString text;
    WORD number = 0;
    EXPECT_EQ(i % 2 == 0 || i == 1, bool(texts.Lookup(name(i), text))) << i;
    EXPECT_EQ(i % 2 == 0, bool(pointers.Lookup(&items[size_t(i)], number))) << i;
    if (i % 2 == 0) {
      EXPECT_EQ(WORD(i), number);
    }
  }
  auto entries = Entries<CMapStringToString, CString, CString>(texts);
  // The key added again is the last entry, so the order holds after 1500 removals too.
  EXPECT_EQ(name(1), entries.back().first);
  EXPECT_EQ(CString("again"), entries.back().second);
}

TEST(CollectionsTest, NamedCollectionsHaveRunTimeClasses) {
  // The object is made from its class record alone and belongs to the caller, who deletes it
  // through the base class.
  CObject* made = RUNTIME_CLASS(CMapStringToString)->CreateObject();
  ASSERT_NE(nullptr, made);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CMapStringToString)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CStringArray)));
  delete made;
}

}  // namespace
