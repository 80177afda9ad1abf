// The tray program's hidden window. Outlook's side finds it by its title, writes a command text
// into that title and posts WM_USER; the notification icon reports its mouse messages here and
// its menu's choices arrive as WM_COMMAND.
#pragma once

#include "dialogs/framework/CKLVHiddenAppDialog.h"

class CCommandWindow : public CKLVHiddenAppDialog {
 public:
  CCommandWindow();
  ~CCommandWindow() override;

  // WM_USER: reads the command text from the title, restores the title, routes the text and
  // answers 4 (a sender that sends instead of posting takes 4 as acceptance).
  afx_msg LRESULT OnCommandText(WPARAM wParam, LPARAM lParam);
  // WM_USER + 1: a right button release over the icon shows the tray menu.
  afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
  // WM_USER + 2 and WM_USER + 3, posted by other threads: Outlook has gone, so the session
  // ends and the program quits; the configuration object is due for its refresh. The
  // session is only ever changed on this window's thread.
  afx_msg LRESULT OnOutlookGone(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRefreshDue(WPARAM wParam, LPARAM lParam);

 protected:
  // Every WM_COMMAND, whatever its source, is a command with that index (context 0).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()
};
