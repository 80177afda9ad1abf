// The domain and sender scan's results window.
#include "dialogs/tools/CDomainScanResultsDlg.h"

#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"

namespace {
// Lets the user pick domains and senders from a scan and adds them to the spam accept lists. The
// scan fills m_Domains and m_Senders before the window opens; each sender is stored with its
// domain as the value. Ticking a domain moves its senders from m_Senders to m_HiddenSenders and
// takes their rows away, and unticking brings them back. OnApply reads the ticks from the lists
// and changes the profile's settings after the user has confirmed.
const int kTemplate = 244;
const int kDomainList = 1279;
const int kSenderList = 1280;
// The numbers must stay consecutive, because SetupControls binds the buttons by counting from
// kNewDomain to kNoSenders.
enum { kNewDomain = 3, kNewSender = 4, kAllDomains = 5, kNoDomains = 6, kAllSenders = 7, kNoSenders = 8 };
// This template, its label and its edit box have the same numbers as the text editor set in
// InstallConditionEditors, so a change to them concerns both.
const int kInputTemplate = 149;
const int kInputLabel = 1065;
const int kInputEdit = 1066;

// Ignores case, since entries already in the settings may be spelt differently from the lower-case
// ones made here.
BOOL InArray(const CStringArray& items, const CString& text) {
  for (INT_PTR i = 0; i < items.GetSize(); ++i)
    if (items[i].CompareNoCase(text) == 0) return TRUE;
  return FALSE;
}
}  // namespace

CDomainScanResultsDlg::CDomainScanResultsDlg(CWnd* pParent) : CKLVDialog(kTemplate, pParent), m_pConfig(NULL) {}

CDomainScanResultsDlg::~CDomainScanResultsDlg() = default;

// Call it before DoModal, as CDomainScanDlg::OnApply does.
void CDomainScanResultsDlg::SetupControls() {
  BindControl(BIND_LISTVIEW, kDomainList, NULL);
  BindControl(BIND_LISTVIEW, kSenderList, NULL);
  for (int id = kNewDomain; id <= kNoSenders; ++id) BindControl(BIND_BUTTON, id, NULL);
  AddAnchor(1165, 1, 0, 0, 0);
  AddAnchor(1166, 1, 0, 0, 0);
  AddAnchor(kDomainList, 1, 1, 0, 0);
  for (int id : {kNewDomain, kAllDomains, kNoDomains}) AddAnchor(id, 0, 0, 0, 1);
  AddAnchor(1169, 1, 0, 0, 1);
  AddAnchor(1170, 0, 0, 0, 1);
  AddAnchor(kSenderList, 1, 1, 0, 1);
  for (int id : {kNewSender, kAllSenders, kNoSenders}) AddAnchor(id, 0, 0, 0, 1);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  ShareAnchorHeight(kDomainList);
  ShareAnchorHeight(kSenderList);
}

// Shows the map's keys; the values, which are the domains, are not displayed. A map has no order
// of its own, so the rows are added in no particular one.
void CDomainScanResultsDlg::FillList(CKLVListCtrl& list, int nListId, CMapStringToString& map) {
  list.Attach(GetDlgItem(nListId));
  list.SetCheckBoxes(TRUE);
  list.SetNameColumn(FALSE, 1);
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    CString key, value;
    map.GetNextAssoc(pos, key, value);
    CListRow row(1);
    row.SetCellText(0, key);
    list.AddRow(-1, row, NULL, 0, FALSE);
  }
}

// Each list keeps its own wrapper, because the ticks are read from both long after filling.
void CDomainScanResultsDlg::OnFillListCtrl(int nListId, CKLVListCtrl*) {
  if (nListId == kDomainList) FillList(m_DomainList, kDomainList, m_Domains);
  else if (nListId == kSenderList) FillList(m_SenderList, kSenderList, m_Senders);
}

void CDomainScanResultsDlg::OnButton(int nId) {
  switch (nId) {
    case kNewDomain:
      AddDomain();
      break;
    case kNewSender:
      AddSender();
      break;
    case kAllDomains:
    case kNoDomains:
      for (int i = 0; i < m_DomainList.GetItemCount(); ++i) m_DomainList.CheckItem(i, nId == kAllDomains);
      // One explicit call brings the sender list in line with the new ticks. The button for all
      // senders needs none, as the domain list does not depend on sender ticks.
      OnListItemChanged(kDomainList, &m_DomainList, NULL);
      break;
    case kAllSenders:
    case kNoSenders:
      for (int i = 0; i < m_SenderList.GetItemCount(); ++i) m_SenderList.CheckItem(i, nId == kAllSenders);
      break;
    default:
      break;
  }
}

// Works out the whole state from the current ticks instead of the one item that changed, so it can
// be called at any time and gives the same result when repeated.
void CDomainScanResultsDlg::OnListItemChanged(int nListId, CKLVListCtrl*, void*) {
  // Changes in the domain list can arrive before the sender list has been attached; there are no
  // rows to adjust then.
  if (nListId != kDomainList || !m_SenderList.GetSafeHwnd()) return;
  CStringArray ticked;
  m_DomainList.GetSelectedTexts(ticked);
  // A map used as a set: only its keys matter, and they save a search through the ticked domains
  // for each sender.
  CMapStringToString tickedSet;
  for (INT_PTR i = 0; i < ticked.GetSize(); ++i) tickedSet[ticked[i]] = "";
  CString dummy;
  // Names are gathered first and moved afterwards, because removing keys during the walk would
  // upset the map's position.
  CStringArray moving;
  POSITION pos = m_Senders.GetStartPosition();
  while (pos != NULL) {
    CString sender, domain;
    m_Senders.GetNextAssoc(pos, sender, domain);
    if (tickedSet.Lookup(domain, dummy)) moving.Add(sender);
  }
  for (INT_PTR i = 0; i < moving.GetSize(); ++i) {
    int nRow = m_SenderList.FindItemByText(moving[i], 0);
    if (nRow >= 0) m_SenderList.DeleteItem(nRow);
    CString domain;
    m_Senders.Lookup(moving[i], domain);
    m_Senders.RemoveKey(moving[i]);
    m_HiddenSenders[moving[i]] = domain;
  }
  // The second pass goes the other way. Senders hidden just above are not picked again, since
  // their domain is ticked.
  moving.RemoveAll();
  pos = m_HiddenSenders.GetStartPosition();
  while (pos != NULL) {
    CString sender, domain;
    m_HiddenSenders.GetNextAssoc(pos, sender, domain);
    if (!tickedSet.Lookup(domain, dummy)) moving.Add(sender);
  }
  for (INT_PTR i = 0; i < moving.GetSize(); ++i) {
    CString domain;
    m_HiddenSenders.Lookup(moving[i], domain);
    m_HiddenSenders.RemoveKey(moving[i]);
    m_Senders[moving[i]] = domain;
    // Guards against a second row for an address that is still listed.
    if (m_SenderList.FindItemByText(moving[i], 0) < 0) {
      CListRow row(1);
      row.SetCellText(0, moving[i]);
      m_SenderList.AddRow(-1, row, NULL, 0, FALSE);
    }
  }
}

// FALSE means the user cancelled. The answer is made lower case because the maps' keys are, and
// their lookups are case-sensitive.
BOOL CDomainScanResultsDlg::AskText(const CString& caption, const CString& label, CString& text) {
  text.Empty();
  CKLVDialog dlg(kInputTemplate, this);
  dlg.m_Caption = caption;
  dlg.BindControl(BIND_STATIC, kInputLabel, NULL);
  dlg.SetControlText(kInputLabel, label);
  dlg.BindControl(BIND_TEXT, kInputEdit, &text);
  if (dlg.DoModal() != IDOK) return FALSE;
  text.MakeLower();
  return TRUE;
}

void CDomainScanResultsDlg::AddDomain() {
  CString domain;
  if (!AskText("New Domain", "&Domain:", domain)) return;
  const CString format =
      "The domain you add must be in the format \"@<value>.<value>\" or \"@<value>.<value>.<value>\".\n"
      "Example: @example.com";
  // A missing "@" is added, so "example.com" becomes "@example.com".
  if (!domain.IsEmpty() && domain.Find('@') < 0) domain = "@" + domain;
  if (domain.IsEmpty() || domain.Find('@') != 0 || domain.Find('.') < 0) {
    ShowToolError(this, format);
    return;
  }
  CString dummy;
  if (m_Domains.Lookup(domain, dummy)) {
    ShowToolError(this, "The domain you entered, \"" + domain + "\" is already in the list of unique domains.");
    return;
  }
  // Stored in the map as well as in the list, so that entering it again is noticed. Key and value
  // are the same, as in the scan's own entries.
  m_Domains[domain] = domain;
  CListRow row(1);
  row.SetCellText(0, domain);
  m_DomainList.AddRow(-1, row, NULL, 0, FALSE);
}

void CDomainScanResultsDlg::AddSender() {
  CString sender;
  if (!AskText("New Sender", "&E-mail Address:", sender)) return;
  const CString invalid =
      "The e-mail address you entered is not valid.\nPlease enter a valid SMTP e-mail address.\nExample:  "
      "someone@example.com";
  int at = sender.Find('@');
  // Zero or less covers both a missing "@" and one with no name before it. The dot is looked for
  // after the "@", so "first.last@host" is refused. The order matters: Mid is reached only with a
  // valid position.
  if (sender.IsEmpty() || at <= 0 || sender.Mid(at).Find('.') < 0) {
    ShowToolError(this, invalid);
    return;
  }
  const CString domain = sender.Mid(at);
  CString dummy;
  // Looks at the visible senders only. A hidden one is caught by the check below, because its
  // domain is ticked.
  if (m_Senders.Lookup(sender, dummy)) {
    ShowToolError(this, "The address you entered, \"" + sender + "\" is already in the list of unique senders.");
    return;
  }
  CStringArray ticked;
  m_DomainList.GetSelectedTexts(ticked);
  // A ticked domain already covers its senders, and a row added now would break the rule that
  // their rows are hidden.
  if (InArray(ticked, domain)) {
    ShowToolError(this, "This unique sender could not be added because you have already highlighted the domain \"" +
                            domain + "\" in the Unique Domains list.");
    return;
  }
  m_Senders[sender] = domain;
  CListRow row(1);
  row.SetCellText(0, sender);
  m_SenderList.AddRow(-1, row, NULL, 0, FALSE);
}

// Changes the lists it is given, even when it ends with FALSE at a later entry, so the caller must
// pass copies. One "No" stops it and the remaining entries are not looked at.
BOOL CDomainScanResultsDlg::AddAcceptEntries(const CStringArray& entries, CStringArray& accept, CStringArray& reject,
                                            const CString& kind) {
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    if (InArray(reject, entries[i])) {
      CStatusMessage question;
      question.SetText("The entry '" + entries[i] + "' is already in your list of rejected " + kind +
                       ".\n\nDo you want to remove it from your rejected " + kind +
                       " list and add it to your accepted " + kind + " list?");
      question.SetOwner(this);
      if (question.AskYesNo() != IDYES) return FALSE;
      // Runs from the end so that RemoveAt does not shift entries still to be checked; it also
      // removes repeated spellings that differ in case.
      for (INT_PTR j = reject.GetSize() - 1; j >= 0; --j)
        if (reject[j].CompareNoCase(entries[i]) == 0) reject.RemoveAt(j);
    }
    accept.Add(entries[i]);
  }
  return TRUE;
}

// Senders of a ticked domain have no row and so are not added one by one; their domain stands for
// them. Nothing in the settings changes before the confirmation and the questions about rejected
// entries are done.
BOOL CDomainScanResultsDlg::OnApply() {
  CStringArray domains, senders;
  m_DomainList.GetSelectedTexts(domains);
  m_SenderList.GetSelectedTexts(senders);
  if (domains.GetSize() == 0 && senders.GetSize() == 0) {
    ShowToolError(this,
                  "You must select at least one domain or one sender to add to your Spam Accept Rules before clicking "
                  "OK.");
    return FALSE;
  }
  CString text = "You have selected ";
  CString number;
  if (domains.GetSize() > 0) {
    number.Format("%d", int(domains.GetSize()));
    text += number + " domains";
  }
  // The joining word is needed only with both kinds: 2 domains and 3 senders read "You have
  // selected 2 domains and 3 senders."
  if (domains.GetSize() > 0 && senders.GetSize() > 0) text += " and ";
  if (senders.GetSize() > 0) {
    number.Format("%d", int(senders.GetSize()));
    text += number + " senders";
  }
  text += ".\n\nAre you sure you want to add these to your Spam Accept Rules?";
  CStatusMessage question;
  question.SetText(text);
  question.SetOwner(this);
  if (question.Show(MB_ICONQUESTION | MB_YESNO) != IDYES) return FALSE;
  // Worked on copies: a declined entry leaves the live lists as they were.
  CConfigZB::SpamSettings& spam = m_pConfig->m_Spam;
  CStringArray acceptDomains, rejectDomains, acceptSenders, rejectSenders;
  acceptDomains.Copy(spam.AcceptDomains);
  rejectDomains.Copy(spam.RejectDomains);
  acceptSenders.Copy(spam.AcceptSenders);
  rejectSenders.Copy(spam.RejectSenders);
  // Domains go first, and a refusal there skips the questions about senders.
  if (!AddAcceptEntries(domains, acceptDomains, rejectDomains, "domains") ||
      !AddAcceptEntries(senders, acceptSenders, rejectSenders, "senders"))
    return FALSE;
  // All four lists are copied back together, so an entry accepted here also leaves the reject
  // list.
  spam.AcceptDomains.Copy(acceptDomains);
  spam.RejectDomains.Copy(rejectDomains);
  spam.AcceptSenders.Copy(acceptSenders);
  spam.RejectSenders.Copy(rejectSenders);
  if (!m_pConfig->WriteAll()) {
    // The text is taken from the configuration's status, where the reason for the failed write is
    // found.
    ShowToolError(this, m_pConfig->m_Status.GetText());
    return FALSE;
  }
  return TRUE;
}
