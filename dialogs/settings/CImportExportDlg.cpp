#include "dialogs/settings/CImportExportDlg.h"

#include "dialogs/settings/CExportRulesDlg.h"
#include "dialogs/settings/CImportRulesDlg.h"
#include "dialogs/settings/WindowNotAvailable.h"

namespace {
enum { kTemplate = 152, kExport = 3, kImport = 4, kAssociations = 6 };

// Hides the hub, runs the window on the hub's configuration, and ends the hub.
template <class TWindow>
void RunInstead(CImportExportDlg* pHub) {
  pHub->ShowWindow(SW_HIDE);
  TWindow dlg(pHub);
  dlg.m_pConfig = pHub->m_pConfig;
  dlg.SetupControls();
  dlg.DoModal();
  pHub->CloseDialog(IDCANCEL);
}
}  // namespace

CImportExportDlg::CImportExportDlg(CWnd* pParent) : CKLVDialog(kTemplate, pParent), m_pConfig(NULL) {}

CImportExportDlg::~CImportExportDlg() = default;

void CImportExportDlg::SetupControls() {
  for (int nId : {kImport, kExport, kAssociations}) BindControl(BIND_BUTTON, nId, NULL);
}

void CImportExportDlg::OnButton(int nId) {
  switch (nId) {
    case kExport: RunInstead<CExportRulesDlg>(this); break;
    case kImport: RunInstead<CImportRulesDlg>(this); break;
    case kAssociations: ReportWindowNotAvailable(m_pConfig, "Import Associations"); break;
    default: break;
  }
}
