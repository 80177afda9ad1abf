// A configuration object for the profile "Test" on the stand-in store, in a machine root of its
// own with the data folder C:\Data; LogOn opens its session and loads the default store's folders.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/CConfigZB.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace zbtest {

// Creates a message with these properties in the folder and saves it; its entry ID as hex text.
inline CString SaveNewMessage(CMapiFolder& folder, std::vector<SPropValue> values) {
  LPMESSAGE msg = nullptr;
  EXPECT_TRUE(SUCCEEDED(folder.m_pFolder->CreateMessage(nullptr, 0, &msg)));
  if (!msg) return "";
  msg->SetProps(ULONG(values.size()), values.data(), nullptr);
  CString hex;
  SizedSPropTagArray(1, tags) = {1, {PR_ENTRYID}};
  ULONG n = 0;
  LPSPropValue props = nullptr;
  if (SUCCEEDED(msg->SaveChanges(0)) &&
      SUCCEEDED(msg->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &n, &props)) && n == 1) {
    CBinaryValue id;
    id.AppendBytes(props[0].Value.bin.lpb, int(props[0].Value.bin.cb), TRUE);
    hex = id.ToHex();
  }
  MAPIFreeBuffer(props);
  msg->Release();
  return hex;
}

// A mail message from the sender (an address without "@" is an Exchange sender) saved into the
// folder; its entry ID as hex text.
inline CString SaveMailFrom(CMapiFolder& folder, const char* subject, const char* sender) {
  const struct {
    ULONG tag;
    const char* text;
  } texts[] = {{PR_SUBJECT, subject},
               {PR_SENDER_EMAIL_ADDRESS, sender},
               {PR_SENDER_ADDRTYPE, strchr(sender, '@') ? "SMTP" : "EX"},
               {PR_MESSAGE_CLASS, "IPM.Note"}};
  std::vector<SPropValue> values;
  for (const auto& t : texts) {
    SPropValue value{};
    value.ulPropTag = t.tag;
    value.Value.lpszA = const_cast<char*>(t.text);
    values.push_back(value);
  }
  return SaveNewMessage(folder, values);
}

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
