// The owning list of wrapper objects: creation through the run-time class, deletion of the
// elements it gives up and of everything left when it is destroyed.
#include <gtest/gtest.h>

#include <vector>

#include "corelib/CPropArrayList.h"

namespace {

std::vector<int> g_destroyed;

// Stand-ins for two wrapper classes, numbered in creation order.
class CFolderLike : public CObject {
  DECLARE_DYNCREATE(CFolderLike)

 public:
  CFolderLike() : m_nId(++s_nNextId) {}
  ~CFolderLike() override { g_destroyed.push_back(m_nId); }
  int m_nId;
  static int s_nNextId;
};
int CFolderLike::s_nNextId = 0;
IMPLEMENT_DYNCREATE(CFolderLike, CObject)

class CMessageLike : public CFolderLike {
  DECLARE_DYNCREATE(CMessageLike)
};
IMPLEMENT_DYNCREATE(CMessageLike, CFolderLike)

class CPropArrayListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_destroyed.clear();
    CFolderLike::s_nNextId = 0;
  }
};

TEST_F(CPropArrayListTest, CreatesThroughTheGivenOrTheElementClass) {
  CPropArrayList list;
  EXPECT_EQ(list.AddNew(), nullptr);  // no element class yet
  // A class without dynamic creation.
  EXPECT_EQ(list.AddNew(RUNTIME_CLASS(CObject)), nullptr);
  EXPECT_EQ(list.GetCount(), 0);

  list.SetElementClass(RUNTIME_CLASS(CFolderLike));
  CObject* folder = list.AddNew();
  CObject* message = list.AddNew(RUNTIME_CLASS(CMessageLike));  // the explicit class wins
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(folder->GetRuntimeClass(), RUNTIME_CLASS(CFolderLike));
  EXPECT_EQ(message->GetRuntimeClass(), RUNTIME_CLASS(CMessageLike));
  EXPECT_EQ(list.GetAt<CFolderLike>(1), message);
  EXPECT_EQ(list.GetAt<CFolderLike>(-1), nullptr);
  EXPECT_EQ(list.GetAt<CFolderLike>(2), nullptr);
}

TEST_F(CPropArrayListTest, DeletesWhatItGivesUpAndEverythingAtTheEnd) {
  {
    CPropArrayList list;
    list.SetElementClass(RUNTIME_CLASS(CFolderLike));
    for (int i = 0; i < 4; ++i) list.AddNew();

    list.DeleteAt(0);
    EXPECT_EQ(g_destroyed, (std::vector<int>{1}));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt<CFolderLike>(0)->m_nId, 2);  // the former second moved down

    list.Delete(list.GetAt<CFolderLike>(1));
    EXPECT_EQ(g_destroyed, (std::vector<int>{1, 3}));
    CFolderLike outsider;
    list.Delete(&outsider);
    list.DeleteAt(7);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(g_destroyed, (std::vector<int>{1, 3}));
  }
  // The outsider (5) went with its scope, then the list's destructor deleted the rest.
  EXPECT_EQ(g_destroyed, (std::vector<int>{1, 3, 5, 2, 4}));

  g_destroyed.clear();
  CPropArrayList list;
  list.SetElementClass(RUNTIME_CLASS(CMessageLike));
  list.AddNew();
  list.AddNew();
  list.DeleteAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(g_destroyed.size(), 2u);
}

}  // namespace
