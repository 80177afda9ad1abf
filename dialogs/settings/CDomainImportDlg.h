// The import of rejected domains from a text file with one domain per line: the domains read
// are listed first, each alone or with its sub-domains, and Import adds them to the rejected
// domains of the configuration object the Spam Rules window edits.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CDomainImportDlg : public CKLVDialog {
 public:
  explicit CDomainImportDlg(CWnd* pParent);
  ~CDomainImportDlg() override;

  void OnFileChosen(int nButtonId, const CString& path) override;
  BOOL OnApply() override;
  void OnButton(int nId) override;

  // The domain form of one line ("@" or "@*." and the domain in lower case); FALSE when the
  // line names no domain, with the text that was taken for one in rDomain.
  static BOOL MakeDomainEntry(const CString& line, BOOL bSubDomains, CString& rEntry, CString& rDomain);

  CString m_strPath;
  int m_bSubDomains;
  CConfigZB* m_pConfig;

 private:
  // The question about a line that is no domain: IDOK ignore, IDCANCEL abort, 3 ignore all.
  INT_PTR AskAboutLine(const CString& domain);
  void ClearList();
};
