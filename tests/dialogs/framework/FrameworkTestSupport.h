// Test templates (ids from 10000) and a driver that plays a user's steps on the window that
// runs its modal loop, for the dialog framework's tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/framework/CKLVDialog.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/ResourceTable.h"
#include "tests/support/TestRoot.h"

namespace zbtest {

// The window declared only by bindings, a window with a tab control and its two pages, and a
// window with a list view and a tree view.
inline void AddFrameworkTestTemplates() {
  static const char* kText = R"(
DIALOG 10000
  CAPTION "Bindings"
  SIZE 0 0 300 260
  CONTROL 1001 BUTTON "Enable" 5 5 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
  CONTROL 1002 EDIT "" 90 5 80 12 WS_TABSTOP
  CONTROL 1003 BUTTON "Forced" 5 20 80 10 BS_AUTOCHECKBOX
  CONTROL 1004 EDIT "" 90 20 80 12
  CONTROL 1005 BUTTON "Hours" 5 35 80 10 BS_AUTORADIOBUTTON | WS_GROUP
  CONTROL 1006 BUTTON "Days" 5 45 80 10 BS_AUTORADIOBUTTON
  CONTROL 1007 EDIT "" 90 40 80 12 WS_GROUP
  CONTROL 1008 EDIT "" 5 60 80 12
  CONTROL 1009 COMBOBOX "" 5 75 80 60 CBS_DROPDOWNLIST
  CONTROL 1010 EDIT "" 90 75 80 12
  CONTROL 1011 LISTBOX "" 5 90 80 40 LBS_NOTIFY
  CONTROL 1012 LISTBOX "" 90 90 80 40 LBS_NOTIFY
  CONTROL 1013 SysDateTimePick32 "" 5 135 80 12
  CONTROL 1014 EDIT "" 90 135 40 12
  CONTROL 1015 msctls_updown32 "" 130 135 10 12 UDS_AUTOBUDDY | UDS_SETBUDDYINT
  CONTROL 1016 COMBOBOX "" 5 150 80 60 CBS_DROPDOWN
  CONTROL 1017 msctls_trackbar32 "" 90 150 80 20 TBS_VERT
  CONTROL 1018 SCROLLBAR "" 5 175 80 10 SBS_HORZ
  CONTROL 1019 STATIC "" 90 175 80 10
  CONTROL 1020 BUTTON "Do" 5 190 50 14
  CONTROL 1 BUTTON "OK" 180 240 50 14 BS_DEFPUSHBUTTON
  CONTROL 2 BUTTON "Cancel" 240 240 50 14
END

DIALOG 10001
  CAPTION "Tabs"
  SIZE 0 0 300 200
  CONTROL 1100 SysTabControl32 "" 5 5 290 170
  CONTROL 1 BUTTON "OK" 180 180 50 14 BS_DEFPUSHBUTTON
  CONTROL 2 BUTTON "Cancel" 240 180 50 14
END

DIALOG 10002
  STYLE WS_CHILD
  SIZE 0 0 280 130
  CONTROL 1201 EDIT "" 5 5 80 12
  CONTROL 1202 BUTTON "Use" 5 20 80 10 BS_AUTOCHECKBOX
  CONTROL 1203 EDIT "" 90 20 80 12
  CONTROL 1204 BUTTON "Five" 5 35 80 10 BS_AUTORADIOBUTTON | WS_GROUP
  CONTROL 1205 BUTTON "Six" 5 45 80 10 BS_AUTORADIOBUTTON
  CONTROL 1206 LISTBOX "" 5 60 80 40 LBS_NOTIFY | WS_GROUP
  CONTROL 1207 BUTTON "Page button" 90 60 60 14
  CONTROL 1 BUTTON "Page OK" 90 80 60 14
END

DIALOG 10003
  STYLE WS_CHILD
  SIZE 0 0 280 130
  CONTROL 1301 EDIT "" 5 5 80 12
  CONTROL 1302 COMBOBOX "" 5 20 80 60 CBS_DROPDOWNLIST
  CONTROL 1303 BUTTON "Browse..." 90 5 50 14
END

DIALOG 10004
  CAPTION "Lists"
  SIZE 0 0 300 200
  CONTROL 1030 SysListView32 "" 5 5 140 150 LVS_REPORT
  CONTROL 1031 SysTreeView32 "" 150 5 140 150 TVS_HASBUTTONS
  CONTROL 1032 BUTTON "Remove" 5 160 50 14
  CONTROL 1 BUTTON "OK" 180 180 50 14 BS_DEFPUSHBUTTON
  CONTROL 2 BUTTON "Cancel" 240 180 50 14
END
)";
  static bool added = false;
  if (added) return;
  std::string error;
  ASSERT_TRUE(platform::ResourceTable::Get().AddText(kText, "framework-tests", &error)) << error;
  added = true;
}

// A step of the user: acts on the window (or only looks) and says whether it posted an action
// that the modal loop still has to take.
using UserStep = std::function<bool(HWND window)>;

// Plays the steps, one per idle turn of the innermost modal loop. Message boxes are answered
// with their first button and remembered. With no step left the window is cancelled, so a test
// that forgot to close it ends.
class StepDriver : public platform::DesktopDriver {
 public:
  StepDriver() { platform::Desktop::SetDriver(this); }
  ~StepDriver() override { platform::Desktop::SetDriver(nullptr); }

  void Then(UserStep step) { m_steps.push_back(std::move(step)); }
  // Steps that act: each posts its action.
  void Click(int id) {
    Then([id](HWND w) { return platform::Desktop::Click(w, id); });
  }
  void Type(int id, const std::string& text) {
    Then([id, text](HWND w) {
      platform::Desktop::SetText(w, id, text);
      return false;
    });
  }
  void Select(int id, int index) {
    Then([id, index](HWND w) { return platform::Desktop::Select(w, id, index); });
  }
  void Look(std::function<void(HWND)> look) {
    Then([look](HWND w) {
      look(w);
      return false;
    });
  }

  void OnModalIdle(HWND top) override {
    platform::DesktopWindow window;
    if (platform::Desktop::Describe(top, &window) && window.messageBox) {
      boxes.push_back(window.boxText);
      for (const auto& c : window.controls)
        if (c.className == "BUTTON") {
          platform::Desktop::Click(top, c.id);
          return;
        }
    }
    while (!m_steps.empty()) {
      UserStep step = std::move(m_steps.front());
      m_steps.pop_front();
      if (step(top)) return;
    }
    ranOut = true;
    platform::Desktop::PressEscape(top);
  }

  std::vector<std::string> boxes;
  bool ranOut = false;

 private:
  std::deque<UserStep> m_steps;
};

// A framework dialog that writes the common hooks it hears into a log ("CheckBox 1001").
class CLoggingDialog : public CKLVDialog {
 public:
  CLoggingDialog(UINT nTemplateId) : CKLVDialog(nTemplateId, NULL) {}

  void OnCheckBox(int nId) override { Log("CheckBox", nId); }
  void OnRadio(int nId) override { Log("Radio", nId); }
  void OnEditChange(int nId) override {
    if (m_bOpened) Log("EditChange", nId);
  }
  void OnSelChange(int nId) override {
    Log("SelChange", nId);
    CKLVDialog::OnSelChange(nId);
  }
  int OnComboSelChange(int nId, int nIndex) override {
    Log("ComboSelChange", nId, std::to_string(nIndex));
    return 0;
  }
  void Log(const std::string& what, int nId, const std::string& more = "") {
    log.push_back(what + " " + std::to_string(nId) + (more.empty() ? "" : " " + more));
  }

  std::vector<std::string> log;
};

// Enter and the close box handled at once, as the modal loop handles them, before this thread
// answers anything another thread sent it meanwhile (the order a quick user gets at times).
inline void PressEnterNow(HWND dialog) {
  MSG key = {};
  key.hwnd = dialog;
  key.message = WM_KEYDOWN;
  key.wParam = VK_RETURN;
  ::IsDialogMessageA(dialog, &key);
}
inline void CloseBoxNow(HWND window) { ::SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

inline bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
inline bool IsChecked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace zbtest
