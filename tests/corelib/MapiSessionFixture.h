// The wrapper tests' view of the test profile: a CMapiSession logged on to it with its stores
// read, beside the raw MAPI objects of the base fixture that put folders and messages in place.
#pragma once

#include "corelib/CMapiSession.h"
#include "platform/mapi/MapiFaults.h"
#include "tests/corelib/MapiTestFixture.h"

namespace zbtest {

class MapiSessionTest : public MapiTest {
 protected:
  void SetUp() override {
    MapiTest::SetUp();
    ASSERT_TRUE(session.LogonProfile("Test")) << session.GetStatusText();
    ASSERT_TRUE(session.EnumStores()) << session.GetStatusText();
    store = session.GetDefaultStore();
    ASSERT_NE(store, nullptr);
    platform::MapiFaults::Clear();  // call counting starts here
  }
  void TearDown() override {
    session.Logoff();
    MapiTest::TearDown();
  }

  // The loaded subfolder of `parent` with that name; fails the test when it is missing.
  static CMapiFolder* Child(CMapiFolder* parent, const char* name) {
    CMapiFolder* child = parent != nullptr ? parent->FindSubfolderByName(name) : nullptr;
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  CMapiSession session;
  CMsgStore* store = nullptr;
};

// The text of a failed MAPI call as the status object writes it: the sentence, the MAPI text
// of the code and the code; the provider's details in between are not compared.
inline ::testing::AssertionResult IsMapiFailure(const CString& text, const CString& sentence, HRESULT hr) {
  CString head = sentence + "\n" + GetMapiErrorText(hr);
  CString code;
  code.Format(" (%x)", unsigned(hr));
  if (text.Left(head.GetLength()) == head && text.Right(code.GetLength()) == code) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "text was: " << LPCTSTR(text);
}

}  // namespace zbtest
