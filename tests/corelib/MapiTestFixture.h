// A mail profile on the stand-in store for the MAPI wrapper tests: a fresh machine root, a
// logged-on session, the default store and helpers that put folders and messages into it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mapi/MapiCore.h"
#include "tests/support/TestRoot.h"

namespace zbtest {

class MapiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A folder below the IPM subtree (or below `parent`), created when missing; the caller
  // releases it.
  LPMAPIFOLDER MakeFolder(const std::string& name, LPMAPIFOLDER parent = nullptr, const char* containerClass = "IPF.Note");
  // Saves a message with the subject and extra properties; returns its entry ID.
  std::string AddMessage(LPMAPIFOLDER folder, const std::string& subject, std::vector<SPropValue> extra = {});
  // Opens a message of the store for changes; the caller releases it.
  LPMESSAGE OpenMessage(const std::string& entryId);

  std::unique_ptr<ScopedTestRoot> root_;
  LPMAPISESSION session_ = nullptr;
  LPMDB store_ = nullptr;
  LPMAPIFOLDER subtree_ = nullptr;
};

std::string BinaryProp(IMAPIProp* object, ULONG tag);
SPropValue LongValue(ULONG tag, LONG value);
SPropValue TextValue(ULONG tag, const char* text);
// Adds one recipient row per (name, address, type); an empty address leaves the address out.
void AddRecipients(LPMESSAGE message, const std::vector<std::tuple<std::string, std::string, LONG>>& people);

}  // namespace zbtest
