// The Add to SPAM Rules window: the reject form, or with the accept flag the accept form,
// filled from the message selected in Outlook. On OK it adds the chosen entry to the lists of
// the configuration object that the caller sets.
#pragma once

#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;
class CommandMap;

class CAddToSpamDlg : public CKLVDialog {
 public:
  explicit CAddToSpamDlg(HWND hOwner);
  CAddToSpamDlg(HWND hOwner, BOOL bAccept);
  ~CAddToSpamDlg() override;

  // Opens the selected message of the command (an SMTP sender is required) and binds the
  // controls; FALSE with the reason in m_Status.
  BOOL LoadSelectedMessage(CommandMap& map);
  INT_PTR DoModal() override;

  CStatusMessage m_Status;
  CConfigZB* m_pConfig;
  BOOL m_bAccept;
  // 0 open the Spam Rules window, 1 domain, 2 domain and sub-domains, 3 delete, 4 word,
  // 5 sender.
  int m_nChoice;
};
