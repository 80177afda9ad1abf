// The Management Tools window: each page's button opens its tool, rule examination and the
// empty-folder removal say when there is nothing to do, and rule examination joins rules that
// differ only in their people.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/tools/CCleanUpWizardDlg.h"
#include "dialogs/tools/CExamineRulesDlg.h"
#include "dialogs/tools/CManagementToolsDlg.h"
#include "rules/CKLVRule.h"
#include "tests/dialogs/tools/ToolsTestSupport.h"

namespace {

using platform::DesktopControls;

const int kTools = 218;
const int kTabs = 1009;

// The open page's dialog: the window below the tools window that holds the button.
HWND PageWith(HWND window, int id) {
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgItem(child, id)) return child;
    if (HWND below = PageWith(child, id)) return below;
  }
  return nullptr;
}

class ManagementToolsTest : public zbtest::ToolsTest {
 protected:
  // A rule moving to the folder, with a from-people (or sent-to-people) condition naming one person.
  void AddRule(const char* person, BOOL sentTo, const char* folder = "Target") {
    CKLVRule rule;
    rule.InitConditions();
    rule.m_TargetFolder.CopyIdentity(*Folder(folder));
    CKLVRuleCondition* people = rule.FindCondition(sentTo ? 1 : 0);
    people->m_bInUse = TRUE;
    CMailUser* user = people->m_People.AddUser();
    user->m_strDisplayName = person;
    user->m_strAddressType = "SMTP";
    user->m_strEmailAddress = CString(person) + "@example.org";
    config_->m_RuleList.m_Rules.Add(std::move(rule));
  }
};

TEST_F(ManagementToolsTest, EachButtonOpensItsTool) {
  const struct {
    int page;
    int button;
    int opens;  // the tool's template; 0 when only a message is shown
    const char* box;
  } cases[] = {
      {0, 4, 161, nullptr},
      {1, 3, 162, nullptr},
      {1, 6, 158, nullptr},
      {1, 5, 159, nullptr},
      {2, 1277, 245, nullptr},
      {0, 1266, 0, "All of your Management Rules have unique settings.\nNo rules can be joined together."},
      {1, 9, 0, "No empty folders were found."},
  };
  for (const auto& c : cases) {
    CManagementToolsDlg tools(nullptr);
    tools.m_pConfig = config_.get();
    tools.SetupControls();
    zbtest::ToolDriver& driver = driver_;
    const size_t before = driver.Boxes().size();
    driver.On(kTools, [&c](HWND w) { return DesktopControls::SelectTab(w, kTabs, c.page); });
    driver.On(kTools, [&c](HWND w) { return platform::Desktop::Click(PageWith(w, c.button), c.button); });
    bool opened = false;
    if (c.opens) {
      driver.Look(c.opens, [&opened](HWND) { opened = true; });
      driver.Click(c.opens, IDCANCEL);
    }
    driver.Click(kTools, IDOK);
    EXPECT_EQ(tools.DoModal(), IDOK) << c.button;
    EXPECT_EQ(opened, c.opens != 0) << c.button;
    std::vector<std::string> boxes = driver.Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + before);
    EXPECT_EQ(boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{}) << c.button;
  }
}

TEST_F(ManagementToolsTest, RulesThatDifferOnlyInTheirPeopleAreJoined) {
  AddRule("Ann", FALSE);
  AddRule("Ben", FALSE);
  AddRule("Cat", FALSE);
  AddRule("Dan", FALSE, "Elsewhere");  // another destination
  AddRule("Eve", TRUE);                // sent to Eve: a set of its own only with the same recipients
  AddRule("Fay", TRUE);
  CExamineRulesDlg dlg(nullptr);
  dlg.m_pConfig = config_.get();
  ASSERT_TRUE(dlg.FindRuleGroups());
  EXPECT_EQ(dlg.m_Groups.GetCount(), 1);
  driver_.Look(230, [](HWND w) {
    // One set, its three rules below it named by their people.
    HWND tree = ::GetDlgItem(w, 1010);
    auto next = [tree](HTREEITEM h, UINT how) {
      return HTREEITEM(::SendMessageA(tree, TVM_GETNEXTITEM, how, LPARAM(h)));
    };
    auto text = [tree](HTREEITEM h) {
      char buffer[300] = {};
      TVITEMA item = {};
      item.mask = TVIF_TEXT | TVIF_HANDLE;
      item.hItem = h;
      item.pszText = buffer;
      item.cchTextMax = sizeof(buffer);
      ::SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&item));
      return std::string(buffer);
    };
    HTREEITEM set = next(nullptr, TVGN_ROOT);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(next(set, TVGN_NEXT), nullptr);
    std::vector<std::string> people;
    for (HTREEITEM h = next(set, TVGN_CHILD); h; h = next(h, TVGN_NEXT)) people.push_back(text(h));
    ASSERT_EQ(people.size(), 3u);
    EXPECT_NE(people[0].find("Ann"), std::string::npos) << people[0];
    EXPECT_NE(people[2].find("Cat"), std::string::npos) << people[2];
  });
  driver_.Click(230, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  CRuleList& rules = config_->m_RuleList;
  ASSERT_EQ(rules.GetCount(), 4);
  CKLVRuleCondition* from = rules.GetRule(0)->FindCondition(0);
  ASSERT_EQ(from->m_People.GetUserCount(), 3);
  EXPECT_EQ(std::string(from->m_People.GetUser(2)->m_strDisplayName), "Cat");
  EXPECT_EQ(std::string(rules.GetRule(1)->FindCondition(0)->m_People.GetUser(0)->m_strDisplayName), "Dan");
}

TEST_F(ManagementToolsTest, TheCleanUpWizardShowsItsEmptyAnalysis) {
  CCleanUpWizardDlg wizard(nullptr);
  wizard.m_pConfig = config_.get();
  driver_.Click(155, IDOK);
  driver_.Look(156, [](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, 1090), "Number of Messages - Inbox: 0");
    EXPECT_EQ(platform::Desktop::ControlText(w, 1092), "Number of Messages with Categories: 0");
    EXPECT_EQ(::SendDlgItemMessageA(w, 1096, LVM_GETITEMCOUNT, 0, 0), 0);
  });
  driver_.Click(156, 3);  // the report has nothing to export
  driver_.Click(156, IDCANCEL);
  EXPECT_EQ(wizard.DoModal(), IDOK);
  EXPECT_FALSE(driver_.ranOut);
}

}  // namespace
