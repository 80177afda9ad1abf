// The Interactive Clerk's windows on a logged-on profile with its role folders, mail delivered by
// age, the rule editors installed as the rule windows install them, and a user at the desktop.
#pragma once

#include "dialogs/settings/CClerkMessagesDlg.h"
#include "dialogs/settings/RuleDescriptionLinks.h"
#include "platform/mfc/CWinApp.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"
#include "tests/engine/EngineTestFixture.h"

namespace zbtest {

class ClerkWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(AfxInitRichEdit());  // as the tray program does at its start
    Open();
    InstallConditionEditors();
    config_->m_General.bPromptReversal = FALSE;  // no question about a mirror rule
  }
  // The messages of a role folder, opened with their properties and recipients read, in a folder
  // object of the test's own.
  void Load(CMapiFolder& role, CMapiFolder& own, CMapiMessagePtrArray& messages) {
    own.CopyIdentity(role);
    ASSERT_TRUE(config_->OpenFolder(&own, TRUE, 0)) << config_->m_Status.GetText();
    ASSERT_TRUE(own.UpdateMessages(NULL)) << own.GetStatusText();
    for (int i = 0; i < own.GetMessageCount(); ++i) {
      CMapiMessage* message = own.GetMessage(i);
      ASSERT_TRUE(own.OpenMessage(message)) << own.GetStatusText();
      ASSERT_TRUE(message->ReadProperties(TRUE, NULL)) << message->GetStatusText();
      ASSERT_TRUE(message->ReadRecipients(NULL)) << message->GetStatusText();
      messages.Add(message);
    }
  }
  // The one people condition in use of a rule: its type and its people's addresses.
  static std::pair<int, std::vector<std::string>> PeopleOf(CKLVRule& rule) {
    for (INT_PTR i = 0; i < rule.m_Conditions.GetSize(); ++i) {
      CKLVRuleCondition& condition = rule.m_Conditions[i];
      if (!condition.m_bInUse || condition.m_People.GetUserCount() == 0) continue;
      std::vector<std::string> addresses;
      for (int k = 0; k < condition.m_People.GetUserCount(); ++k)
        addresses.push_back(std::string(condition.m_People.GetUser(k)->m_strEmailAddress));
      return {condition.m_nType, addresses};
    }
    return {-1, {}};
  }

  RuleWindowDriver driver_;
};

}  // namespace zbtest
