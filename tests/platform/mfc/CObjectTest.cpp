// Run-time class records: kind tests, dynamic creation and records naming a non-direct base.
#include "platform/mfc/CObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)
 public:
  int m_radius = 7;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

// Derives from CCircle in C++ but its record names CShape as the base.
class CBadge : public CCircle {
  DECLARE_DYNCREATE(CBadge)
};
IMPLEMENT_DYNCREATE(CBadge, CShape)

TEST(CObjectTest, KindTestsFollowTheRecords) {
  CCircle circle;
  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CBadge)));
  EXPECT_FALSE(circle.IsKindOf(NULL));
  CBadge badge;
  EXPECT_TRUE(badge.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_FALSE(badge.IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_STREQ("CBadge", badge.GetRuntimeClass()->m_lpszClassName);
  EXPECT_TRUE(RUNTIME_CLASS(CCircle)->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsDerivedFrom(RUNTIME_CLASS(CCircle)));
}

TEST(CObjectTest, CreateObjectOnlyWithDynamicCreation) {
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CCircle)->CreateObject());
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(RUNTIME_CLASS(CCircle), made->GetRuntimeClass());
  EXPECT_EQ(7, static_cast<CCircle*>(made.get())->m_radius);
  EXPECT_EQ(nullptr, RUNTIME_CLASS(CShape)->CreateObject());
  EXPECT_EQ(nullptr, RUNTIME_CLASS(CObject)->CreateObject());
}

}  // namespace
