// A settings window of the profile run as the tray program runs it, with the steps of a user
// that its pages share: changing the tab page and adding a text through the small text dialog.
#pragma once

#include "platform/win/DesktopControls.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace zbtest {

// The page of the window's tab control 1009.
inline UserStep Tab(int page) {
  return [page](HWND w) { return platform::DesktopControls::SelectTab(w, 1009, page); };
}

template <class TDialog>
class SettingsWindowTest : public RuleWindowTest {
 protected:
  INT_PTR Run() {
    TDialog dlg(NULL);
    dlg.m_pConfig = config_.get();
    dlg.SetupControls();
    return dlg.DoModal();
  }
  // An Add button of the open page, the text typed into the small text dialog, and OK.
  void AddText(int button, const std::string& text) {
    driver_.Then(OnPage([button](HWND p) { return platform::Desktop::Click(p, button); }));
    driver_.Type(1066, text);
    driver_.Click(IDOK);
  }
};

}  // namespace zbtest
