// Steps of a user in the rule windows: the open tab page of a window, a click on a link of a
// rule description, and the lines a description list shows.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/settings/RuleDescriptionLinks.h"
#include "platform/mapi/MapiDialogs.h"
#include "platform/win/ControlPaint.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"
#include "tests/engine/ProfileTestFixture.h"

namespace zbtest {

// The open page of the window's first tab control, or the window itself when it has none.
inline HWND OpenPage(HWND top) {
  CKLVDialog* pDialog = dynamic_cast<CKLVDialog*>(CWnd::FromHandlePermanent(top));
  if (!pDialog || pDialog->m_Tabs.GetSize() == 0 || !pDialog->m_Tabs[0].m_pOpenPage) return top;
  return pDialog->m_Tabs[0].m_pOpenPage->m_hWnd;
}

// The window's control, or its open page's.
inline HWND ItemOf(HWND top, int id) {
  HWND h = GetDlgItem(top, id);
  return h ? h : GetDlgItem(OpenPage(top), id);
}

// A step on the window's open page.
inline UserStep OnPage(std::function<bool(HWND)> step) {
  return [step](HWND w) { return step(OpenPage(w)); };
}

// A file of the machine root by its Windows path on drive C.
inline std::string MachineFileText(const ScopedTestRoot& root, const CString& windowsPath) {
  std::string unix = std::string(windowsPath).substr(3);
  for (char& c : unix)
    if (c == '\\') c = '/';
  std::ifstream in(root.Path() / "drive_c" / unix, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The profile's Management Rules file as it stands in the machine root.
inline std::string RulesFileText(const ScopedTestRoot& root, CConfigZB* config) {
  return MachineFileText(root, config->GetManagementRulesFileName());
}

// The user waits while a progress window works, and goes on once it has gone.
class RuleWindowDriver : public StepDriver {
 public:
  void OnModalIdle(HWND top) override {
    if (!GetDlgItem(top, 1122)) StepDriver::OnModalIdle(top);
  }
  void OnWindowShown(const platform::DesktopWindow& window) override {
    if ((window.templateId == 166 || window.templateId == 186) && whileWorking)
      std::exchange(whileWorking, nullptr)(window.hwnd);
  }
  // Done once, when the first progress window (two bars or one) comes up (its work has begun).
  std::function<void(HWND)> whileWorking;
};

// The mouse over the link of a description line, then a click on it.
inline UserStep ClickLink(int listId, int line) {
  return [listId, line](HWND top) {
    HWND h = ItemOf(top, listId);
    CKLVListBoxHotSpots* pList = dynamic_cast<CKLVListBoxHotSpots*>(CWnd::FromHandlePermanent(h));
    EXPECT_NE(pList, nullptr);
    if (!pList) return false;
    pList->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    void* left = NULL;
    EXPECT_TRUE(pList->m_HotLeft.Lookup(WORD(line), left)) << "no link on line " << line;
    const int height = int(pList->SendMessage(LB_GETITEMHEIGHT, 0, 0));
    const LPARAM point = MAKELPARAM(int(INT_PTR(left)) + 2, line * height + height / 2);
    PostMessageA(h, WM_MOUSEMOVE, 0, point);
    PostMessageA(h, WM_LBUTTONDOWN, 1, point);
    return true;
  };
}

// In the address book's "Select Recipients": the names that begin so go to the well.
inline UserStep PickFromAddressBook(const std::string& prefix) {
  return [prefix](HWND w) {
    const LRESULT count = SendDlgItemMessageA(w, platform::kAbNamesList, LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
      char line[256] = {};
      SendDlgItemMessageA(w, platform::kAbNamesList, LB_GETTEXT, WPARAM(k), LPARAM(line));
      if (std::string(line).rfind(prefix, 0) == 0) platform::Desktop::Select(w, platform::kAbNamesList, int(k));
    }
    return platform::Desktop::Click(w, platform::kAbAddButton);
  };
}

// The lines of a description list as they are drawn (the link markers removed).
inline std::vector<std::string> DescriptionLines(HWND top, int listId) {
  std::vector<std::string> lines;
  HWND h = ItemOf(top, listId);
  const int count = int(SendMessageA(h, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    CObject* pData = reinterpret_cast<CObject*>(SendMessageA(h, LB_GETITEMDATA, WPARAM(i), 0));
    std::string line(CKLVListBoxHotSpots::LineText(pData, NULL));
    std::string plain;
    for (char c : line)
      if (c != '%' && c != '$') plain += c;
    lines.push_back(plain);
  }
  return lines;
}

// The texts of a list view's first column.
inline std::vector<std::string> ListTexts(HWND top, int listId) {
  std::vector<std::string> texts;
  HWND h = ItemOf(top, listId);
  const int count = int(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[512] = {};
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(h, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    texts.push_back(text);
  }
  return texts;
}

// A logged-on configuration of the profile "Test", the condition editors handed over as the
// rule windows hand them over, and a user at the desktop.
class RuleWindowTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    LogOn();
    ASSERT_TRUE(config_->m_Session.LoadAllFolders(TRUE));
    InstallConditionEditors();
  }
  // A rule of the whole catalogue with the entry of that catalogue position in use (-1: none).
  static void MakeRule(CKLVRule& rule, int position = -1) {
    rule.InitConditions();
    if (position >= 0) rule.m_Conditions[position].m_bInUse = TRUE;
  }
  static CString Text(CKLVRule& rule) {
    CString text;
    rule.ToString(text);
    return text;
  }

  RuleWindowDriver driver_;
};

}  // namespace zbtest
