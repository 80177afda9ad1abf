#include "dialogs/settings/CAssocImportDlg.h"

#include <utility>

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "engine/CConfigZB.h"
#include "rules/CClerkAssocFile.h"

namespace {
enum {
  kTemplate = 187,
  kProfiles = 1134,
  kAppend = 1087,
  kOverwrite = 1088,
  kSkipMissing = 1209,
  kMissingTemplate = 191,
  kMissingList = 1126,
  kReceivedFrom = 0,
  kSentTo = 1,
};

const char kMainSuffix[] = "ZBAssoc.dat";
const int kMainSuffixLength = 14;  // " - ZBAssoc.dat"

// Rules read from the newer text form come with their conditions; association records bring
// none, only the person.
bool IsTextRule(const CKLVRule& entry) { return entry.m_Conditions.GetSize() > 0; }

CString PersonName(const CKLVRule& entry) {
  return entry.m_MailUser.m_strDisplayName.IsEmpty() ? entry.m_MailUser.m_strEmailAddress
                                                     : entry.m_MailUser.m_strDisplayName;
}
}  // namespace

CAssocImportDlg::CAssocImportDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent), m_pConfig(NULL), m_nProfile(0), m_nOverwrite(0), m_nSkipMissingFolders(0) {}

CAssocImportDlg::~CAssocImportDlg() = default;

BOOL CAssocImportDlg::Fail(const CString& text) {
  m_Status.SetText(text);
  m_Status.ShowError();
  return FALSE;
}

BOOL CAssocImportDlg::FindAssociationProfiles() {
  m_Profiles.RemoveAll();
  const CString folder = CRegistryKey::GetAppPath("Kelvanta");
  CFileSystem files;
  CStringArray names;
  if (!files.ListFolderEntries(folder, names)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    const CString& name = names[i];
    if (name.GetLength() > kMainSuffixLength && name.Right(int(sizeof kMainSuffix) - 1) == kMainSuffix)
      m_Profiles.Add(name.Left(name.GetLength() - kMainSuffixLength));
  }
  if (m_Profiles.GetSize() == 0) {
    m_Status.SetText("Could not locate any Zorbel 3.0 associations in your program files folder: " + folder);
    return FALSE;
  }
  return TRUE;
}

BOOL CAssocImportDlg::SetupControls() {
  if (!FindAssociationProfiles()) return FALSE;
  BindControl(BIND_COMBO_INDEX, kProfiles, &m_nProfile);
  SetComboStrings(kProfiles, m_Profiles);
  BindControl(BIND_RADIO, kAppend, &m_nOverwrite);
  SetRadioValue(kAppend, 0);
  BindControl(BIND_RADIO, kOverwrite, &m_nOverwrite);
  SetRadioValue(kOverwrite, 1);
  BindControl(BIND_CHECK, kSkipMissing, &m_nSkipMissingFolders);
  return TRUE;
}

BOOL CAssocImportDlg::OnApply() {
  UpdateBoundData(FALSE);
  if (!ImportAssociations(FALSE, FALSE)) return FALSE;
  // Written at once, so that the new rules survive the next refresh of the configuration.
  if (!m_pConfig->WriteAll()) return Fail(m_pConfig->m_Status.GetText());
  return TRUE;
}

BOOL CAssocImportDlg::CheckMissingFolders(CMapiSession& session, CClerkAssocFile* files[2]) {
  CStringArray missing;
  for (int f = 0; f < 2; ++f) {
    if (!files[f]) continue;
    for (int i = 0; i < files[f]->GetCount(); ++i) {
      CKLVRule* entry = files[f]->GetRule(i);
      if (!session.FindFolderByEntryID(entry->m_TargetFolder.m_EntryID))
        missing.Add(IsTextRule(*entry) ? entry->GetDisplayName() : PersonName(*entry));
    }
  }
  if (missing.GetSize() == 0) return TRUE;
  CKLVDialog question(kMissingTemplate, this);
  question.BindControl(BIND_LISTBOX, kMissingList, &missing);
  return question.DoModal() == IDOK;
}

void CAssocImportDlg::AddRulesOf(CMapiSession& session, CKLVRule& entry, BOOL bFileUnread) {
  CMapiFolder* folder = session.FindFolderByEntryID(entry.m_TargetFolder.m_EntryID);
  if (!folder && m_nSkipMissingFolders) return;
  CMsgStore* store = folder ? session.FindStoreOfFolder(folder) : NULL;
  CRuleList& rules = m_pConfig->m_RuleList;
  if (IsTextRule(entry)) {
    // A rule already in the newer form is taken as it stands.
    CKLVRule copy;
    if (copy.CopyFrom(&m_pConfig->m_Session, entry)) rules.m_Rules.Add(std::move(copy));
    return;
  }
  for (int type : {kReceivedFrom, kSentTo}) {
    CKLVRule rule;
    rule.InitConditions();
    rule.m_nAgeUnit = 1;
    rule.m_nAmount = entry.m_nAmount;
    rule.m_bOwnAge = entry.m_nAgeUnit;
    const BOOL bOwnReadSetting = entry.m_nOlderRecord1 != 0;
    const BOOL bAlsoUnread = bOwnReadSetting ? entry.m_nOlderRecord2 != 0 : bFileUnread;
    rule.m_nReadState = bAlsoUnread ? 2 : 0;
    if (CKLVRuleCondition* condition = rule.FindCondition(type)) {
      condition->m_bInUse = TRUE;
      CMailUser* person = condition->m_People.AddUser();
      person->m_strDisplayName = PersonName(entry);
      person->m_strAddressType = entry.m_MailUser.m_strAddressType;
      person->m_strEmailAddress = entry.m_MailUser.m_strEmailAddress;
    }
    rule.m_TargetFolder.m_EntryID = entry.m_TargetFolder.m_EntryID;
    rule.m_TargetFolder.m_strName = entry.m_strTargetFolderText;
    rule.m_strTargetFolderText = entry.m_strTargetFolderText;
    if (store) rule.m_TargetFolder.m_StoreEntryID = store->m_StoreEntryID;
    rules.m_Rules.Add(std::move(rule));
  }
}

BOOL CAssocImportDlg::ImportAssociations(BOOL bSkipQuestion, BOOL bQuestionOnly) {
  if (!m_pConfig || m_nProfile < 0 || m_nProfile >= m_Profiles.GetSize()) return FALSE;
  // A session of its own over the profile's logon, with the folders of every store.
  CMapiSession session;
  session.Borrow(m_pConfig->m_Session.GetInterface());
  if (!session.EnumStores(FALSE) || !session.LoadAllFolders(TRUE)) return Fail(session.GetStatusText());

  const CString profile = m_Profiles[m_nProfile];
  CClerkAssocFile main, wildcard;
  if (!main.Load(&m_pConfig->m_Session, profile)) return Fail(main.m_Status.GetText());
  // A damaged record is refused with the whole file, before anything changes, rather than
  // importing the file with associations silently missing.
  if (!main.m_Status.GetText().IsEmpty()) return Fail(main.m_Status.GetText());
  wildcard.m_bWildcard = TRUE;
  const BOOL bWildcard = wildcard.Load(&m_pConfig->m_Session, profile);  // the wildcard file is optional
  if (bWildcard && !wildcard.m_Status.GetText().IsEmpty()) return Fail(wildcard.m_Status.GetText());
  CClerkAssocFile* files[2] = {&main, bWildcard ? &wildcard : NULL};

  if (!bSkipQuestion && !CheckMissingFolders(session, files)) return FALSE;
  if (bQuestionOnly) return TRUE;

  if (m_nOverwrite) m_pConfig->m_RuleList.m_Rules.RemoveAll();
  for (CClerkAssocFile* file : files) {
    if (!file) continue;
    for (int i = 0; i < file->GetCount(); ++i) AddRulesOf(session, *file->GetRule(i), main.m_bUnread);
  }
  m_pConfig->InitFolders();
  if (!bSkipQuestion) {
    m_Status.SetText("Import completed successfully.");
    m_Status.ShowInfo();
  }
  return TRUE;
}
