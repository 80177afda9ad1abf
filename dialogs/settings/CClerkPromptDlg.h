// The Interactive Clerk's prompt for one message that no Management Rule moves: forget it,
// create a rule for it and similar mail, move it now, or delete it. The rule creation also
// runs without the window for the "Accelerate Rule" command.
#pragma once

#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVRichEditCtrl.h"

class CConfigZB;
class CMapiFolder;
class CMapiMessage;
class CMsgStore;

class CClerkPromptDlg : public CKLVDialog {
 public:
  CClerkPromptDlg();
  ~CClerkPromptDlg() override;

  // Declares the controls; the help button opens "ZBHelp\" + the given page ("ZB-IC.htm" or
  // "ZB-Create.htm"). The opener sets the members below first.
  void SetupControls(LPCTSTR pszHelpFile);
  BOOL OnInitDialog() override;
  BOOL OnApply() override;

  // Builds a rule for the message's correspondent into the default old-mail folder, lets the
  // user edit it, appends it to the rule list and saves. TRUE when a rule was created (even
  // when the save failed: that is shown to the user). bPauseEngine pauses the engine meanwhile.
  BOOL CreateRuleForMessage(BOOL bPauseEngine);
  // Choice 2: the message into a folder the user picks; FALSE keeps the window open.
  BOOL MoveMessageNow();
  // Choice 3: the message into Deleted Items.
  BOOL DeleteMessage();

  // 0 forget, 1 create a rule, 2 move now, 3 delete.
  int m_nChoice;
  CConfigZB* m_pConfig;
  // Opened, owned and with its recipients read by the opener.
  CMapiMessage* m_pMessage;
  CMsgStore* m_pStore;
  HWND m_hOwner;
  CKLVRichEditCtrl m_Body;
  CWnd* m_pBodyWnd;
  // The user sent the message: the rule lists its recipients rather than its sender.
  BOOL m_bSentByMe;
  CString m_strSender;
  CString m_strRecipients;
  CString m_strSubject;

 private:
  BOOL Fail(const CString& text);
  // The message's folder, opened through its store; FALSE after showing why not.
  BOOL OpenParentFolder(CMapiFolder& folder);
};
