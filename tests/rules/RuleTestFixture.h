// Messages of the stand-in store as the rules see them: a folder of the test profile, messages
// built from a short description and opened through the message wrapper, a wrapper session,
// and a clock that stands still so that time-stamped trace lines can be compared word for word.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "corelib/CMapiMessage.h"
#include "corelib/CMapiSession.h"
#include "tests/corelib/MapiTestFixture.h"

namespace zbtest {

// What a test message holds; empty members are left out.
struct MessageRecipe {
  MessageRecipe(std::string s = "") : subject(std::move(s)) {}
  std::string subject;
  std::string senderName;
  std::string senderAddress;
  std::vector<std::tuple<std::string, std::string, LONG>> recipients;  // name, address, type
  std::vector<std::string> attachments;                                // file names, by value
  std::string body;
  std::string rtf;  // the compressed RTF body's text
  std::vector<SPropValue> props;
  std::vector<std::string> categories;
  CTime delivered;  // left out when 0
};

class RuleTest : public MapiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Saves the message in the test folder and opens it with its properties read.
  std::unique_ptr<CMapiMessage> Make(const MessageRecipe& recipe);
  // The time stamp every trace line of this (frozen) moment begins with.
  CString Stamp() const;

  static CTime Now() { return CTime(2024, 3, 15, 12, 0, 0); }

  LPMAPIFOLDER folder_ = nullptr;
  CMapiSession session_wrapper_;
};

SPropValue TimeValue(ULONG tag, const CTime& time);

}  // namespace zbtest
