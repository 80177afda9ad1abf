/*
 * Reads the chosen file into a temporary CConfigZB and carries the wanted parts over into the
 * profile's own configuration, m_pConfig, which has to be set first. OnApply fetches the control
 * values and then runs the import for spam rules or for management rules. Both imports do their
 * checks and ask their questions before they change the profile, and every refusal or No ends in
 * FALSE.
 */
#include "dialogs/settings/CImportRulesDlg.h"

#include <utility>

#include "corelib/CFileSystem.h"
#include "engine/CConfigZB.h"

namespace {
enum {
  kTemplate = 153,
  kSpam = 1266,
  kRules = 1265,
  kMainRules = 1082,
  kDefaultRules = 1083,
  kArchiveRules = 1084,
  kPath = 1066,
  kBrowse = 5,
  kAppend = 1087,
  kOverwrite = 1088,
};
}  // namespace

CImportRulesDlg::CImportRulesDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent),
      m_pConfig(NULL),
      m_bMainRules(1),
      m_bDefaultRules(1),
      m_bArchiveRules(1),
      m_nKind(0),
      m_nOverwrite(0) {}

CImportRulesDlg::~CImportRulesDlg() = default;

void CImportRulesDlg::SetupControls() {
  // The two radios share m_nKind, and SetRadioValue gives the number each one stands for. The
  // append and overwrite radios below share m_nOverwrite in the same way.
  BindControl(BIND_RADIO, kSpam, &m_nKind);
  SetRadioValue(kSpam, 0);
  BindControl(BIND_RADIO, kRules, &m_nKind);
  SetRadioValue(kRules, 1);
  // The three check boxes name kRules as their controlling control, since they matter only to an
  // import of management rules.
  BindControl(BIND_CHECK, kMainRules, &m_bMainRules, kRules);
  BindControl(BIND_CHECK, kDefaultRules, &m_bDefaultRules, kRules);
  BindControl(BIND_CHECK, kArchiveRules, &m_bArchiveRules, kRules);
  BindControl(BIND_TEXT, kPath, &m_strPath);
  SetReadOnly(kPath, TRUE);
  SetFileButton(kBrowse, kPath, TRUE, "dat", "Data Files (*.dat)|*.dat||");
  BindControl(BIND_RADIO, kAppend, &m_nOverwrite);
  SetRadioValue(kAppend, 0);
  BindControl(BIND_RADIO, kOverwrite, &m_nOverwrite);
  SetRadioValue(kOverwrite, 1);
}

BOOL CImportRulesDlg::Fail(const CString& text) {
  m_Status.SetText(text);
  m_Status.ShowError();
  return FALSE;
}

BOOL CImportRulesDlg::OnApply() {
  // Brings the controls' values into the bound members; the path and kind tested below would
  // otherwise be the old ones.
  UpdateBoundData(FALSE);
  if (m_strPath.IsEmpty()) return Fail("You must select a file for your import first.");
  return m_nKind == 1 ? ImportManagementRules() : ImportSpamRules();
}

BOOL CImportRulesDlg::ImportSpamRules() {
  CConfigZB imported;
  if (!imported.ReadSpamRules(m_strPath)) return Fail(imported.m_Status.GetText());
  // The five list sizes are added up, so one entry in a single list is enough to go on. A file
  // without entries is refused before the overwrite question, and so cannot lead to emptied lists.
  CConfigZB::SpamSettings& lists = imported.m_Spam;
  if (lists.RejectContent.GetSize() + lists.RejectSenders.GetSize() + lists.RejectDomains.GetSize() +
          lists.AcceptSenders.GetSize() + lists.AcceptDomains.GetSize() ==
      0)
    return Fail("The file you selected does not contain any Zorbel spam rules.");
  if (m_nOverwrite) {
    m_Status.SetText("Are you sure you want to overwrite your existing Spam Rules?");
    if (m_Status.AskYesNo() != IDYES) return FALSE;
    // With the profile's lists emptied, the merge below amounts to a replacement. When appending,
    // this step is left out and the merge works on the lists as they are.
    CConfigZB::SpamSettings& own = m_pConfig->m_Spam;
    own.RejectContent.RemoveAll();
    own.RejectSenders.RemoveAll();
    own.RejectDomains.RemoveAll();
    own.AcceptSenders.RemoveAll();
    own.AcceptDomains.RemoveAll();
  }
  if (!m_pConfig->MergeAdminSpamLists(lists.RejectContent, lists.RejectDomains, lists.RejectSenders,
                                      lists.AcceptDomains, lists.AcceptSenders))
    return Fail(m_pConfig->m_Status.GetText());
  m_Status.SetText("Import completed successfully.");
  m_Status.ShowInfo();
  return TRUE;
}

BOOL CImportRulesDlg::ImportManagementRules() {
  CConfigZB imported;
  if (!imported.ReadManagementRules(m_strPath)) return Fail(imported.m_Status.GetText());
  // A damaged file reads with no rule in it: refused before anything changes.
  if (m_bMainRules && imported.m_RuleList.GetCount() == 0)
    return Fail("The file you selected does not contain any Zorbel management rules.");
  CConfigZB::RulesSettings& from = imported.m_Rules;
  CConfigZB::RulesSettings& to = m_pConfig->m_Rules;
  // An archive path that the import would change is confirmed first, and one that names no
  // existing folder is refused: nothing has changed yet either way.
  if (m_bArchiveRules && from.strArchiveCreatePath.CompareNoCase(to.strArchiveCreatePath) != 0) {
    // An empty imported path names no folder to look for, but it still gets the question below,
    // because taking it over would clear the profile's path. Paths that differ only in case do not
    // get here.
    if (!from.strArchiveCreatePath.IsEmpty()) {
      CFileSystem files;
      BOOL bFound = FALSE;
      // A check that fails counts the same as a folder that is not there.
      if (!files.FolderExists(from.strArchiveCreatePath, bFound) || !bFound)
        return Fail("The archive folder '" + from.strArchiveCreatePath +
                    "' named in the import file does not exist.\nClear Archive Rules or choose another file.");
    }
    m_Status.SetText("The import changes the archive folder from '" + to.strArchiveCreatePath + "' to '" +
                     from.strArchiveCreatePath + "'.\nDo you want to take the imported archive settings?");
    // No gives up the whole import, including the main and default rules, and not just the archive
    // settings.
    if (m_Status.AskYesNo() != IDYES) return FALSE;
  }
  if (m_nOverwrite && m_bMainRules) {
    m_Status.SetText("Are you sure you want to overwrite your existing Management Rules?");
    if (m_Status.AskYesNo() != IDYES) return FALSE;
    // Comes after the last question, so an earlier No leaves the rules in place. Overwrite
    // concerns the main rules only; the archive and default settings are replaced as a block in
    // either mode.
    m_pConfig->m_RuleList.m_Rules.RemoveAll();
  }
  if (m_bMainRules)
    for (int i = 0; i < imported.m_RuleList.GetCount(); ++i) {
      // Each rule is copied on the profile's session, because the imported configuration ends with
      // this method. Only a rule whose copy succeeds is added.
      CKLVRule copy;
      if (copy.CopyFrom(&m_pConfig->m_Session, *imported.m_RuleList.GetRule(i)))
        m_pConfig->m_RuleList.m_Rules.Add(std::move(copy));
    }
  if (m_bArchiveRules) {
    to.nArchiveType = from.nArchiveType;
    to.nArchiveCreateAmount = from.nArchiveCreateAmount;
    to.nArchiveMoveAmount = from.nArchiveMoveAmount;
    to.strArchiveCreatePath = from.strArchiveCreatePath;
    // Closed before the identity changes, so that the object does not stay open on the old folder
    // while it names the new one. The two default folders below are treated the same way.
    to.ArchiveMoveLocation.Close();
    to.ArchiveMoveLocation.CopyIdentity(from.ArchiveMoveLocation);
    // Emptied first, so that locations missing from the import do not survive among the imported
    // ones. GetNextAssoc moves pos on and sets it to NULL at the last pair, which ends the loop.
    to.ArchiveCreateLocations.RemoveAll();
    for (POSITION pos = from.ArchiveCreateLocations.GetStartPosition(); pos;) {
      CString key, value;
      from.ArchiveCreateLocations.GetNextAssoc(pos, key, value);
      to.ArchiveCreateLocations.SetAt(key, value);
    }
  }
  if (m_bDefaultRules) {
    to.bDefaultInbox = from.bDefaultInbox;
    to.nDefaultInboxAmount = from.nDefaultInboxAmount;
    to.nDefaultInboxRead = from.nDefaultInboxRead;
    to.nDefaultInboxType = from.nDefaultInboxType;
    to.bDefaultSent = from.bDefaultSent;
    to.nDefaultSentAmount = from.nDefaultSentAmount;
    to.nDefaultSentType = from.nDefaultSentType;
    to.DefaultInboxLocation.Close();
    to.DefaultInboxLocation.CopyIdentity(from.DefaultInboxLocation);
    to.DefaultSentLocation.Close();
    to.DefaultSentLocation.CopyIdentity(from.DefaultSentLocation);
  }
  // Runs after the folder identities have been replaced, so that it works with the imported ones.
  m_pConfig->InitFolders();
  // Written at once, so that the imported rules survive the next refresh of the configuration.
  if (!m_pConfig->WriteAll()) return Fail(m_pConfig->m_Status.GetText());
  m_Status.SetText("Import completed successfully.");
  m_Status.ShowInfo();
  return TRUE;
}
