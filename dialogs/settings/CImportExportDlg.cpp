/*
 * Hides itself, runs the chosen window on the same configuration pointer, and closes when that
 * window returns. m_pConfig has to be set before a button is pressed, because it is handed on as
 * it stands.
 */
#include "dialogs/settings/CImportExportDlg.h"

#include "dialogs/settings/CAssocImportDlg.h"
#include "dialogs/settings/CExportRulesDlg.h"
#include "dialogs/settings/CImportRulesDlg.h"

namespace {
enum { kTemplate = 152, kExport = 3, kImport = 4, kAssociations = 6 };

// Hides the hub, runs the window on the hub's configuration, and ends the hub.
template <class TWindow>
void RunInstead(CImportExportDlg* pHub) {
  // Hidden and not yet closed, because the hub is the parent of the window that runs next.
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

void CImportExportDlg::RunAssociationImport() {
  CAssocImportDlg dlg(this);
  dlg.m_pConfig = m_pConfig;
  // Set up before the hub is hidden, so that a failure can be shown over the visible hub and the
  // user can choose something else.
  if (!dlg.SetupControls()) {
    m_Status.SetText(dlg.m_Status.GetText());
    m_Status.ShowError();
    return;
  }
  ShowWindow(SW_HIDE);
  dlg.DoModal();
  CloseDialog(IDCANCEL);
}

void CImportExportDlg::OnButton(int nId) {
  switch (nId) {
    case kExport: RunInstead<CExportRulesDlg>(this); break;
    case kImport: RunInstead<CImportRulesDlg>(this); break;
    case kAssociations: RunAssociationImport(); break;
    default: break;
  }
}
