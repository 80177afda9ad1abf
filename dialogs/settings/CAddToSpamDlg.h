// The Add to SPAM Rules window: the reject form, or with the accept flag the accept form,
// filled from the message selected in Outlook. On OK it adds the chosen entry to the lists of
// the configuration object that the caller sets and writes the data files.
#pragma once

#include "corelib/CMapiFolder.h"
#include "corelib/CMapiMessageArray.h"
#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;
class CommandMap;

class CAddToSpamDlg : public CKLVDialog {
 public:
  explicit CAddToSpamDlg(HWND hOwner);
  CAddToSpamDlg(HWND hOwner, BOOL bAccept);
  ~CAddToSpamDlg() override;

  // Opens the selected message of the command (an SMTP sender is required) and declares the
  // controls; FALSE with the reason in m_Status.
  BOOL LoadSelectedMessage(CommandMap& map);
  BOOL OnInitDialog() override;
  BOOL OnApply() override;

  // The pattern of a domain and its sub-domains: "*." and the domain's last two labels, or
  // three under a two-letter country domain with a generic second label ("*.example.co.uk").
  static CString GetSubDomainPattern(const CString& domain);

  CConfigZB* m_pConfig;
  HWND m_hOwner;
  // 0 open the Spam Rules window, 1 domain, 2 domain and sub-domains, 3 delete, 4 word,
  // 5 sender.
  int m_nChoice;
  CString m_strSender;
  CString m_strDomain;
  CString m_strSubDomain;
  CString m_strWord;
  CString m_strSubject;
  CMapiFolder m_Folder;
  CMapiMessageArray m_Messages;
  BOOL m_bAccept;

 private:
  BOOL Fail(const CString& text);
  // Choice 3: the message to Deleted Items (reject form), or the junk folder emptied.
  BOOL DeleteMessages();
};
