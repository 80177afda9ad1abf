// The Interactive Clerk's window for the old messages of one correspondent: forget them,
// create a rule for them, move them where the user says, or delete them. The automatic clerk
// creates the rule through CreateRuleForMessages without showing the window.
#pragma once

#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVListCtrl.h"
#include "dialogs/framework/CKLVRichEditCtrl.h"

class CConfigZB;
class CMapiFolder;
class CMapiMessage;
class CMapiMessagePtrArray;

class CClerkMessagesDlg : public CKLVDialog {
 public:
  CClerkMessagesDlg();
  ~CClerkMessagesDlg() override;

  // Declares the controls; the caller sets the configuration, messages, folder and sent flag
  // first.
  void SetupControls();
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void OnListItemChanged(int nListId, CKLVListCtrl* pList, void* pItemData) override;
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;

  // Builds a rule for the messages' correspondent into pDestination (NULL: the default
  // old-mail folder), shown for editing when bShow is set, appends it to the rule list and
  // saves. nReverseType, used without the window: 1 asks for the mirror rule, 2 adds it.
  // TRUE and m_bCreated when a rule was created (a failed save is shown or logged).
  BOOL CreateRuleForMessages(BOOL bShow, CMapiFolder* pDestination, int nReverseType);
  // Choice 2: every message into a folder the user picks; stops at the first failure.
  BOOL MoveMessages();
  // Choice 3: every message into Deleted Items.
  BOOL DeleteMessages();

  // 0 forget, 1 create a rule, 2 move, 3 delete.
  int m_nChoice;
  CConfigZB* m_pConfig;
  // The caller's; moved or deleted messages are taken out of the array (not freed).
  CMapiMessagePtrArray* m_pMessages;
  CMapiFolder* m_pFolder;
  CKLVRichEditCtrl m_Body;
  CWnd* m_pBodyWnd;
  // The messages were sent by the user: the list shows and the rule names their recipient.
  BOOL m_bSentByMe;
  CKLVListCtrl m_List;
  BOOL m_bFilling;
  // "Name (address)" of the correspondent, worked out once per fill.
  CString m_strAddress;
  // Set when a rule was created; the clerk callback's result.
  BOOL m_bCreated;
  HWND m_hOwner;

 private:
  BOOL Fail(const CString& text);
  // Moves the messages, last first, into the folder; each one moved leaves the list and the
  // array. FALSE at the first failure, which is shown.
  BOOL MoveAllInto(CMapiFolder& target);
};
