// The Interactive Clerk settings window: whether reading an Inbox message without a rule
// prompts, how many old messages of one correspondent bring the clerk in and what it then does,
// the prompt limit, the automatic mode's options (Advanced), and Run Now, which runs the
// automatic clerk over the Inbox and Sent Items with the values shown. It edits the profile's
// live configuration object, which the opener sets; OK writes all data files.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;
class CKLVProgressDlg;
struct CClerkRunSettings;

class CClerkSettingsDlg : public CKLVDialog {
 public:
  explicit CClerkSettingsDlg(HWND hOwner);
  ~CClerkSettingsDlg() override;

  // Takes the working copies and the mode at opening from the configuration and declares the
  // window's controls.
  void SetupControls();

  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void OnButton(int nId) override;

  // Asks, then runs the automatic clerk on a progress window with the threshold shown in the
  // window and the Advanced choices, and reports the counts. The saved settings stay as they are.
  void RunNow();
  static int RunNowWorker(CKLVProgressDlg* pProgress);

  CConfigZB* m_pConfig;
  HWND m_hOwner;
  // "CLERK PROMPT TYPE" when the controls were declared; the opener compares it after OK.
  int m_nPromptTypeAtOpening;
  // The Advanced window's values, stored on OK.
  int m_nAutoReverseType;
  int m_bAutoRemoveBrackets;

  // The window constructed last; Run Now's work reaches it here.
  static CClerkSettingsDlg* s_pCurrent;

 private:
  void ShowAdvanced();
  // The values Run Now runs with: the window's threshold and Advanced choices, unsaved.
  CClerkRunSettings RunNowSettings() const;
  int RunNowWork(CKLVProgressDlg* pProgress);
};
