// A window that shows a sequence of pages one at a time, with Back, Next and Finish (the
// template's OK button). Each page is a template of its own: only the page on show exists, as
// a plain dialog the subclass declares just before its window is made, and it is destroyed
// when the user moves on. The subclass takes over a page's values when the user leaves it by
// Next or Finish, and saves the result on Finish.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CKLVWizard : public CKLVDialog {
  DECLARE_DYNCREATE(CKLVWizard)

 public:
  CKLVWizard();
  CKLVWizard(UINT nTemplateId, CWnd* pParent);
  ~CKLVWizard() override;

  // The caption, where page windows go (client coordinates) and the Next and Back buttons,
  // which are bound as plain buttons so that their clicks reach OnButton.
  void InitWizard(const CString& caption, int nPageX, int nPageY, int nNextId, int nBackId);
  // Appends a page template; its page index.
  int AddPage(UINT nTemplateId);
  // Takes page nIndex out of the sequence (only while another page is on show).
  void RemovePage(int nIndex);

  // Saves the result; FALSE keeps the wizard open.
  virtual BOOL OnFinish();
  // Checks and takes over the page's values before Next or Finish; FALSE keeps the page.
  virtual BOOL OnLeavePage(CKLVDialog* pPage, int nIndex);
  // Declares the page's controls on pPage before its window is made.
  virtual void OnSetupPage(CKLVDialog* pPage, int nIndex);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL OnApply() override;
  void OnButton(int nId) override;

  CDWordArray m_PageTemplates;
  CKLVDialog* m_pCurrentPage;
  int m_nPageX;
  int m_nPageY;
  int m_nNextId;
  int m_nBackId;
  int m_nCurrentPage;

 private:
  // Reads the page's controls and commits its values, then asks OnLeavePage.
  BOOL LeaveCurrentPage();
  void DeleteCurrentPage();
  void ShowPage();
  void UpdateButtons();
};
