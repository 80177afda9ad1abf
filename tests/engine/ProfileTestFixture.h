// A configuration object for the profile "Test" on the stand-in store, in a machine root of its
// own with the data folder C:\Data; LogOn opens its session and loads the default store's folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/CConfigZB.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace zbtest {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFolder("C:\\Data");
    std::filesystem::create_directories(root_.Path() / "drive_c/Data");
    ASSERT_EQ(platform::Profiles::Create("Test", "Test User", "test.user@example.com", true), S_OK);
    MAPIInitialize(nullptr);
    config_ = std::make_unique<CConfigZB>();
    config_->m_strProfileName = "Test";
  }
  void TearDown() override {
    config_.reset();
    MAPIUninitialize();
  }

  void LogOn() {
    ASSERT_TRUE(config_->m_Session.LogonProfile("Test")) << config_->m_Session.GetStatusText();
    ASSERT_TRUE(config_->m_Session.EnumStores()) << config_->m_Session.GetStatusText();
    store_ = config_->m_Session.GetDefaultStore();
    ASSERT_NE(store_, nullptr);
    ASSERT_TRUE(store_->LoadFolders(FALSE, TRUE));
  }

  ScopedTestRoot root_;
  std::unique_ptr<CConfigZB> config_;
  CMsgStore* store_ = nullptr;
};

}  // namespace zbtest
