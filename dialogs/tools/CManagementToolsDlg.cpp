// The Management Tools window: its pages and the tool each button opens.
#include "dialogs/tools/CManagementToolsDlg.h"

#include "dialogs/settings/CHistoryDlg.h"
#include "dialogs/settings/CImportExportDlg.h"
#include "dialogs/tools/CCleanUpWizardDlg.h"
#include "dialogs/tools/CConsolidateDlg.h"
#include "dialogs/tools/CDomainScanDlg.h"
#include "dialogs/tools/CDuplicateCheckDlg.h"
#include "dialogs/tools/CExamineDlg.h"
#include "dialogs/tools/CExamineRulesDlg.h"
#include "dialogs/tools/CMailOrganizerDlg.h"
#include "dialogs/tools/CRemoveEmptyFoldersDlg.h"
#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"

namespace {
const int kTemplate = 218;
const int kTabs = 1009;
const int kHelpButton = 1070;
enum {
  kOrganizer = 3,
  kExamine = 4,
  kDuplicates = 5,
  kConsolidate = 6,
  kCleanUpWizard = 7,
  kImportExport = 8,
  kEmptyFolders = 9,
  kHistory = 10,
  kExamineRules = 1266,
  kDomainScan = 1277,
};
}  // namespace

CManagementToolsDlg::CManagementToolsDlg(HWND hCenterOver)
    : CKLVDialog(kTemplate, NULL), m_hCenterOver(hCenterOver), m_pConfig(NULL) {}

CManagementToolsDlg::~CManagementToolsDlg() = default;

void CManagementToolsDlg::SetupControls() {
  BindControl(BIND_BUTTON, kHelpButton, NULL);
  SetHelpButton(kHelpButton, "ZBHelp\\ZB-MT.htm", this);
  AddTabControl(kTabs);
  AddTabPage(kTabs, "Examine", 216);
  AddTabPage(kTabs, "Clean Up", 217);
  AddTabPage(kTabs, "Spam", 243);
  // The second number of each pair is the page the button sits on, counted from 0 in the order the
  // pages were added above: kOrganizer with 1 goes on "Clean Up", kDomainScan with 2 on "Spam". A
  // page added in front of these would shift them all.
  static const int kButtons[][2] = {{kHistory, 0},    {kEmptyFolders, 1}, {kImportExport, 0}, {kExamine, 0},
                                    {kExamineRules, 0}, {kConsolidate, 1}, {kDuplicates, 1},  {kExamine, 0},
                                    {kOrganizer, 1},  {kDomainScan, 2}};
  for (const auto& button : kButtons) BindControl(BIND_BUTTON, button[0], NULL, 0, kTabs, button[1]);
}

BOOL CManagementToolsDlg::OnInitDialog() {
  CKLVDialog::OnInitDialog();
  // m_pConfig starts as NULL and is tested before its general settings are read, so a window
  // without a configuration is still centred, just not kept on top.
  CenterOver(m_hCenterOver ? CWnd::FromHandle(m_hCenterOver) : NULL, m_pConfig && m_pConfig->m_General.bAlwaysOnTop);
  return TRUE;
}

namespace {
// A folder-choosing tool: the configuration, the shared folder declaration, then its run.
template <class TTool>
void RunFolderTool(CWnd* pParent, CConfigZB* pConfig) {
  // TTool must offer m_pConfig and m_bIncludeSubfolders. The check box is bound to the member
  // itself, so the object has to outlive the window; as a local it lasts until DoModal has
  // returned.
  TTool dlg(pParent);
  dlg.m_pConfig = pConfig;
  BindFolderControls(&dlg, &dlg.m_bIncludeSubfolders);
  dlg.DoModal();
}
}  // namespace

// Each tool is a local object that gets the shared configuration before its other steps and lives
// until its modal window closes.
void CManagementToolsDlg::OnButton(int nId) {
  switch (nId) {
    case kHistory: {
      CHistoryDlg dlg(this);
      dlg.m_pConfig = m_pConfig;
      // The history is loaded before the window exists. On failure that window is never created,
      // so its status message is shown over this one instead.
      if (!dlg.LoadHistory()) {
        dlg.m_Status.SetOwner(this);
        dlg.m_Status.ShowError();
        break;
      }
      dlg.DoModal();
      break;
    }
    case kImportExport: {
      CImportExportDlg dlg(this);
      dlg.m_pConfig = m_pConfig;
      dlg.SetupControls();
      dlg.DoModal();
      break;
    }
    case kExamine:
      RunFolderTool<CExamineDlg>(this, m_pConfig);
      break;
    case kConsolidate:
      RunFolderTool<CConsolidateDlg>(this, m_pConfig);
      break;
    case kDomainScan:
      RunFolderTool<CDomainScanDlg>(this, m_pConfig);
      break;
    case kExamineRules: {
      CExamineRulesDlg dlg(this);
      dlg.m_pConfig = m_pConfig;
      // When no rule groups are found the window is skipped, and the reason appears as information
      // rather than as an error.
      if (!dlg.FindRuleGroups()) {
        dlg.m_Status.SetOwner(this);
        dlg.m_Status.ShowInfo();
        break;
      }
      dlg.DoModal();
      break;
    }
    case kOrganizer: {
      CMailOrganizerDlg dlg(this);
      dlg.m_pConfig = m_pConfig;
      dlg.SetupControls();
      dlg.DoModal();
      break;
    }
    case kEmptyFolders: {
      CRemoveEmptyFoldersDlg dlg;
      dlg.m_pConfig = m_pConfig;
      // The scan runs in its own progress window and reads the configuration, which is why
      // m_pConfig is set first and must not be NULL here. FALSE covers a failure, a cancelled scan
      // and a scan that found nothing; only the cancelled one ends without a message.
      if (dlg.FindEmptyFolders(&m_pConfig->m_Session)) {
        dlg.DoModal();
      } else if (!dlg.m_bCancelled) {
        dlg.m_Status.SetOwner(this);
        dlg.m_Status.ShowError();
      }
      break;
    }
    case kDuplicates: {
      CDuplicateCheckDlg dlg(this);
      dlg.m_pConfig = m_pConfig;
      dlg.SetupControls();
      dlg.DoModal();
      break;
    }
    case kCleanUpWizard: {
      CCleanUpWizardDlg dlg(this);
      dlg.m_pConfig = m_pConfig;
      dlg.DoModal();
      break;
    }
    default:
      break;
  }
}
