// A fixture of the MAPI stand-in tests: profile "Test" in a fresh machine root with a second
// store (a personal folders file), both stores open.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "MapiTestSupport.h"
#include "platform/mapi/Profiles.h"
#include "support/TestRoot.h"

namespace zbtest {

class TwoStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = LogonTestProfile();
    ASSERT_NE(session_, nullptr);
    ASSERT_EQ(platform::Profiles::AddPersonalFolders("Test", "C:\\Data\\Archive.pst", "Archive"), S_OK);
    store_ = OpenDefaultStore(session_);
    archive_ = OpenStoreAt(session_, 1);
    ASSERT_TRUE(store_ && archive_);
  }
  void TearDown() override {
    for (IUnknown* o : std::initializer_list<IUnknown*>{archive_, store_, session_})
      if (o) o->Release();
    MAPIUninitialize();
  }

  ScopedTestRoot root_;
  LPMAPISESSION session_ = nullptr;
  LPMDB store_ = nullptr;
  LPMDB archive_ = nullptr;
};

}  // namespace zbtest
