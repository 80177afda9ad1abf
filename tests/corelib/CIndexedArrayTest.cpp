// The typed array: in-place construction and destruction in index order, contents that
// survive the storage moving on growth, insert and remove, and the named arrays' records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/CBinaryArray.h"
#include "corelib/CIndexedArray.h"
#include "corelib/CIntArray.h"
#include "corelib/CSPropArray.h"
#include "platform/mfc/CStringArray.h"

namespace {

// An element that logs its destruction and notices when it is used after being moved from.
struct Tracked {
  static std::vector<std::string>* log;
  std::string name;
  Tracked() : name("default") {}
  explicit Tracked(std::string n) : name(std::move(n)) {}
  Tracked(const Tracked& other) = default;
  Tracked(Tracked&& other) noexcept : name(std::move(other.name)) { other.name = "moved-from"; }
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) = default;
  ~Tracked() {
    if (log != nullptr && name != "moved-from") log->push_back(name);
  }
};
std::vector<std::string>* Tracked::log = nullptr;

class CIndexedArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { Tracked::log = &destroyed; }
  void TearDown() override { Tracked::log = nullptr; }
  std::vector<std::string> destroyed;
};

TEST_F(CIndexedArrayTest, EmptyingAndDestroyingRunEveryDestructorInIndexOrder) {
  {
    CIndexedArray<Tracked> array;
    array.Add(Tracked("a"));
    array.Add(Tracked("b"));
    array.Add(Tracked("c"));
    destroyed.clear();
    array.RemoveAll();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetData(), nullptr);

    array.Add(Tracked("d"));
    array.Add(Tracked("e"));
    destroyed.clear();
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"d", "e"}));
}

TEST_F(CIndexedArrayTest, SetSizeConstructsAndDestroysInPlace) {
  CIndexedArray<Tracked> array;
  array.SetSize(3);
  EXPECT_EQ(array.GetSize(), 3);
  EXPECT_EQ(array[2].name, "default");
  array[1].name = "one";
  array[2].name = "two";
  destroyed.clear();
  array.SetSize(1);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(array.GetSize(), 1);
}

TEST_F(CIndexedArrayTest, ElementsSurviveTheStorageMovingOnGrowth) {
  CIndexedArray<Tracked> array;
  array.SetSize(0, 2);  // two slots per growth, so the third append must move the storage
  array.Add(Tracked("first"));
  array.Add(Tracked("second"));
  const Tracked* before = &array.ElementAt(0);
  destroyed.clear();
  array.Add(Tracked("third"));
  EXPECT_NE(&array.ElementAt(0), before);  // the old address no longer designates the element
  EXPECT_TRUE(destroyed.empty());          // moving is not destroying
  ASSERT_EQ(array.GetSize(), 3);
  EXPECT_EQ(array[0].name, "first");
  EXPECT_EQ(array[1].name, "second");
  EXPECT_EQ(array[2].name, "third");
}

TEST_F(CIndexedArrayTest, AddOfAnElementOfTheSameArrayCopiesBeforeGrowing) {
  CIndexedArray<Tracked> array;
  array.SetSize(0, 1);
  array.Add(Tracked("only"));
  array.Add(array[0]);  // the source lives in the storage that this append moves
  ASSERT_EQ(array.GetSize(), 2);
  EXPECT_EQ(array[1].name, "only");
}

TEST_F(CIndexedArrayTest, InsertAndRemoveKeepIndexOrderAndDestroyTheRemoved) {
  CIndexedArray<Tracked> array;
  array.Add(Tracked("a"));
  array.Add(Tracked("d"));
  array.InsertAt(1, Tracked("x"), 2);
  array[1].name = "b";
  array[2].name = "c";
  std::vector<std::string> names;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) names.push_back(array[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));

  destroyed.clear();
  array.RemoveAt(0, 2);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(array.GetSize(), 2);
  EXPECT_EQ(array[0].name, "c");
  EXPECT_EQ(array[1].name, "d");

  array.InsertAt(5, Tracked("past"));  // past the end: grows up to it first
  ASSERT_EQ(array.GetSize(), 6);
  EXPECT_EQ(array[4].name, "default");
  EXPECT_EQ(array[5].name, "past");
}

TEST_F(CIndexedArrayTest, AnArrayOfPointersLeavesThePointedToObjectsAlive) {
  Tracked kept("kept");
  {
    CIndexedArray<Tracked*> pointers;
    pointers.Add(&kept);
    pointers.RemoveAll();
    pointers.Add(&kept);
  }
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(kept.name, "kept");
}

TEST_F(CIndexedArrayTest, MovingAnArrayHandsOverItsElements) {
  CIndexedArray<Tracked> source;
  source.Add(Tracked("a"));
  CIndexedArray<Tracked> target(std::move(source));
  EXPECT_EQ(source.GetSize(), 0);
  ASSERT_EQ(target.GetSize(), 1);
  EXPECT_EQ(target[0].name, "a");
  destroyed.clear();
  target = CIndexedArray<Tracked>();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"a"}));
}

TEST(CIndexedArrayOfArraysTest, StringArraysMoveWithTheStorage) {
  CIndexedArray<CStringArray> extensions;  // the shape of the file-type table
  for (int i = 0; i < 30; ++i) {
    extensions.SetSize(i + 1);
    extensions[i].Add(i % 2 ? "DOC" : "TXT");
  }
  EXPECT_EQ(extensions[0][0], "TXT");
  EXPECT_EQ(extensions[29][0], "DOC");
}

TEST(NamedArraysTest, CarryRunTimeClassesWithDynamicCreation) {
  const CRuntimeClass* classes[] = {RUNTIME_CLASS(CIntArray), RUNTIME_CLASS(CSPropArray), RUNTIME_CLASS(CBinaryArray)};
  for (const CRuntimeClass* runtimeClass : classes) {
    CObject* created = runtimeClass->CreateObject();
    ASSERT_NE(created, nullptr) << runtimeClass->m_lpszClassName;
    EXPECT_TRUE(created->IsKindOf(runtimeClass));
    delete created;
  }
  // Binary values move with the storage, bytes intact.
  CBinaryArray values;
  for (int i = 0; i < 40; ++i) {
    values.SetSize(i + 1);
    values[i].AppendLong(i);
  }
  EXPECT_EQ(values[0].ToHex(), "00000000");
  EXPECT_EQ(values[39].ToHex(), "27000000");
}

}  // namespace
