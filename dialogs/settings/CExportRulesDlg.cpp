/*
 * Writes one of two rule sets of the configuration to a .dat file. SetupControls ties the two
 * radio buttons to m_nKind and the path box to m_strPath, and OnApply picks the writer from them.
 * The caller has to set m_pConfig, which starts as NULL, before OK is pressed.
 */
#include "dialogs/settings/CExportRulesDlg.h"

#include "engine/CConfigZB.h"

namespace {
enum { kTemplate = 154, kSpam = 1266, kRules = 1265, kPath = 1066, kBrowse = 5 };
}  // namespace

CExportRulesDlg::CExportRulesDlg(CWnd* pParent) : CKLVDialog(kTemplate, pParent), m_pConfig(NULL), m_nKind(0) {}

CExportRulesDlg::~CExportRulesDlg() = default;

void CExportRulesDlg::SetupControls() {
  BindControl(BIND_RADIO, kSpam, &m_nKind);
  SetRadioValue(kSpam, 0);
  BindControl(BIND_RADIO, kRules, &m_nKind);
  SetRadioValue(kRules, 1);
  BindControl(BIND_TEXT, kPath, &m_strPath);
  SetReadOnly(kPath, TRUE);
  // The same file type as the import offers, so an exported file is found there.
  SetFileButton(kBrowse, kPath, FALSE, "dat", "Data Files (*.dat)|*.dat||");
}

BOOL CExportRulesDlg::OnApply() {
  // Must come first, since the path test and the choice of rule set read the bound variables.
  UpdateBoundData(FALSE);
  if (m_strPath.IsEmpty()) {
    m_Status.SetText("You must select a file for your export first.");
    m_Status.ShowError();
    return FALSE;
  }
  BOOL bWritten = m_nKind == 1 ? m_pConfig->WriteManagementRules(m_strPath) : m_pConfig->WriteSpamRules(m_strPath);
  if (!bWritten) {
    m_Status.SetText(m_pConfig->m_Status.GetText());
    m_Status.ShowError();
    return FALSE;
  }
  m_Status.SetText("Export completed successfully.");
  m_Status.ShowInfo();
  return TRUE;
}
