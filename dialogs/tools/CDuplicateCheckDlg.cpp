// The duplicate finder: criteria kept under the profile's registry key, the two passes of the
// scan and the hand-over to the viewer.
#include "dialogs/tools/CDuplicateCheckDlg.h"

#include <vector>

#include "corelib/CRegistryKey.h"
#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"
#include "platform/mfc/CMap.h"
#include "platform/win/WinRegistry.h"

namespace {
const int kTemplate = 159;
const int kFoldersEdit = 1007;
const int kBrowse = 5;
const int kAnimation = 184;
enum { kPrimarySent, kPrimaryReceived, kPrimarySubject, kPrimaryBody, kPrimarySender, kPrimaryRecipient };

CString DateHex(const CTime& time) {
  CBinaryValue date;
  date.WriteDate(time);
  return date.ToHex();
}

// A field of a comparison key: its length, ":" and the text, so that no two different field
// lists join into the same key.
void AddKeyField(CString& key, const CString& field) {
  // The digits are written backwards from the end, and the do loop still writes "0" for an empty
  // field. The fields "AB" and "C" give "2:AB1:C", while "A" and "BC" give "1:A2:BC", though the
  // bare texts would join to the same "ABC".
  char length[16];
  int at = int(sizeof(length));
  length[--at] = '\0';
  length[--at] = ':';
  int rest = field.GetLength();
  do {
    length[--at] = char('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  key += length + at;
  key += field;
}

// The addresses are joined without separators because the result only feeds the first pass's
// checksum. Two lists that run together merely share a bucket; BuildKeyFields keeps the addresses
// apart when the full keys are compared.
CString UpperRecipients(CMapiMessage& message) {
  CString text;
  for (INT_PTR i = 0; i < message.m_Recipients.GetSize(); ++i) {
    CString address = message.m_Recipients[i].m_strEmailAddress;
    address.MakeUpper();
    text += address;
  }
  return text;
}
}  // namespace

CDuplicateCheckDlg* CDuplicateCheckDlg::s_pCurrent = NULL;

// The viewer is created here and owned by this window, and it also holds the list of chosen
// folders. m_pConfig starts as NULL and has to be set before SetupControls, which reads the
// profile name and the session through it.
CDuplicateCheckDlg::CDuplicateCheckDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent),
      m_pConfig(NULL),
      m_bRecipient(1),
      m_bSender(1),
      m_bSubject(1),
      m_bTimeSent(1),
      m_bTimeReceived(0),
      m_bBody(0),
      m_bIncludeSubfolders(1),
      m_nPrimary(0),
      m_pViewer(new CDuplicateViewerDlg(this)) {
  m_pViewer->SetupControls();
  s_pCurrent = this;
}

CDuplicateCheckDlg::~CDuplicateCheckDlg() {
  ClearBuckets();
  delete m_pViewer;
  // Cleared only while it still points here, so that a finder created later keeps its own
  // registration.
  if (s_pCurrent == this) s_pCurrent = NULL;
}

void CDuplicateCheckDlg::ClearBuckets() {
  m_Buckets.RemoveAll();
  m_ScannedFolders.RemoveAll();
}

CString CDuplicateCheckDlg::EntryText(int nEntry) const {
  return m_ScannedFolders[m_Buckets.GetFolder(nEntry)] + "$" + m_Buckets.GetEntryHex(nEntry);
}

void CDuplicateCheckDlg::SetupControls() {
  // Read before the controls are bound, so that the members already hold the saved criteria.
  LoadCriteria();
  BindControl(BIND_CHECK, 1104, &m_bRecipient);
  BindControl(BIND_CHECK, 1105, &m_bSender);
  BindControl(BIND_CHECK, 1106, &m_bSubject);
  BindControl(BIND_CHECK, 1039, &m_bTimeSent);
  BindControl(BIND_CHECK, 1108, &m_bTimeReceived);
  BindControl(BIND_CHECK, 1110, &m_bBody);
  BindControl(BIND_CHECK, 1103, &m_bIncludeSubfolders);
  BindControl(BIND_BUTTON, kBrowse, NULL);
  m_Session.Borrow(m_pConfig->m_Session.GetInterface());
}

CString CDuplicateCheckDlg::RegistryPath() const { return "Software\\Kelvanta\\Zorbel 6.0\\" + m_pConfig->m_strProfileName; }

// When the key cannot be opened, the criteria stay as the constructor set them and the folder list
// is left empty.
void CDuplicateCheckDlg::LoadCriteria() {
  CRegistryKey key;
  m_pViewer->m_Folders.RemoveAll();
  if (!key.Open(HKEY_CURRENT_USER, RegistryPath(), KEY_READ)) return;
  key.GetIntValue("Duplicate Sent", m_bTimeSent, m_bTimeSent);
  key.GetIntValue("Duplicate Received", m_bTimeReceived, m_bTimeReceived);
  key.GetIntValue("Duplicate Body", m_bBody, m_bBody);
  key.GetIntValue("Duplicate Subject", m_bSubject, m_bSubject);
  key.GetIntValue("Duplicate Sender", m_bSender, m_bSender);
  key.GetIntValue("Duplicate Recipient", m_bRecipient, m_bRecipient);
  // The folder list grows with every folder chosen, so it is read at whatever length it has.
  DWORD dwType = REG_NONE, cbData = 0;
  CString folders;
  if (RegQueryValueExA(key.GetKey(), "Duplicate Folders", NULL, &dwType, NULL, &cbData) == ERROR_SUCCESS &&
      dwType == REG_SZ && cbData > 0) {
    // The spare zero byte ends the text even when the stored value has no terminator of its own,
    // which the registry does not guarantee. If the second query fails, the list stays empty.
    std::vector<BYTE> buffer(cbData + 1, 0);
    if (RegQueryValueExA(key.GetKey(), "Duplicate Folders", NULL, &dwType, buffer.data(), &cbData) == ERROR_SUCCESS)
      folders = CString(reinterpret_cast<LPCTSTR>(buffer.data()));
  }
  // The value has the form "store$folder%store$folder", with all IDs in hex, so neither separator
  // can occur inside an ID. An item without "$" is passed over, and so is a folder that can no
  // longer be opened; the next SaveCriteria then writes the list without it.
  while (!folders.IsEmpty()) {
    int at = folders.Find('%');
    CString item = at < 0 ? folders : folders.Left(at);
    folders = at < 0 ? CString() : folders.Mid(at + 1);
    int dollar = item.Find('$');
    if (dollar < 0) continue;
    CMapiFolder folder;
    folder.m_StoreEntryID.FromHex(item.Left(dollar));
    folder.m_EntryID.FromHex(item.Mid(dollar + 1));
    if (!m_pConfig->m_Session.OpenFolder(&folder, NULL) || !folder.ReadProperties()) continue;
    m_pViewer->m_Folders.Add(std::move(folder));
  }
}

void CDuplicateCheckDlg::SaveCriteria() {
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, RegistryPath(), KEY_WRITE, TRUE)) return;
  key.SetDWordValue("Duplicate Sent", DWORD(m_bTimeSent));
  key.SetDWordValue("Duplicate Received", DWORD(m_bTimeReceived));
  key.SetDWordValue("Duplicate Body", DWORD(m_bBody));
  key.SetDWordValue("Duplicate Subject", DWORD(m_bSubject));
  key.SetDWordValue("Duplicate Sender", DWORD(m_bSender));
  key.SetDWordValue("Duplicate Recipient", DWORD(m_bRecipient));
  CString folders;
  for (INT_PTR i = 0; i < m_pViewer->m_Folders.GetSize(); ++i) {
    if (i > 0) folders += "%";
    folders += m_pViewer->m_Folders[i].m_StoreEntryID.ToHex() + "$" + m_pViewer->m_Folders[i].m_EntryID.ToHex();
  }
  key.SetStringValue("Duplicate Folders", folders);
}

void CDuplicateCheckDlg::OnButton(int nId) {
  if (nId != kBrowse) return;
  SetDlgItemText(kFoldersEdit, BrowseMailFolders(this, &m_pConfig->m_Session, m_pViewer->m_Folders));
}

BOOL CDuplicateCheckDlg::OnApply() {
  UpdateData(TRUE);
  UpdateBoundData(FALSE);
  // The results of an earlier run are dropped before anything can fail. The index goes back to -1
  // because ShowNextPair raises it before use, which makes pair 0 the first one shown.
  m_pViewer->m_nPairIndex = -1;
  m_pViewer->m_Pairs.RemoveAll();
  ClearBuckets();
  if (m_pViewer->m_Folders.GetSize() == 0) {
    ShowToolError(this, "You must select at least one mail folder.");
    return FALSE;
  }
  if (!m_Session.EnumStores() || !m_Session.LoadAllFolders(TRUE)) {
    ShowToolError(this, m_Session.GetStatusText());
    return FALSE;
  }
  // The order has to match the kPrimary enum, since the index of the first ticked flag becomes
  // m_nPrimary. With only body and sender ticked the index is 3, kPrimaryBody: the body alone
  // sorts the messages into buckets, and the sender counts only in the full key.
  const int flags[] = {m_bTimeSent, m_bTimeReceived, m_bSubject, m_bBody, m_bSender, m_bRecipient};
  m_nPrimary = -1;
  for (int i = 0; i < 6 && m_nPrimary < 0; ++i)
    if (flags[i]) m_nPrimary = i;
  if (m_nPrimary < 0) {
    ShowToolError(this, "You must select criteria for checking duplicates.");
    return FALSE;
  }
  SaveCriteria();
  CString caption;
  GetWindowText(caption);
  // The whole scan runs inside this call through DuplicateScanCallback, so the viewer's pairs are
  // complete when it succeeds.
  if (!RunToolProgress(this, TOOL_PROGRESS_TWO_BARS, caption, kAnimation, DuplicateScanCallback)) return FALSE;
  if (m_pViewer->m_Pairs.GetSize() == 0) {
    ShowToolInfo(this, "No duplicate e-mail messages were found.");
    return FALSE;
  }
  // Both pointers must be set before DoModal: the viewer shows its first pair while it is being
  // initialised, and deleting a message needs the configuration.
  m_pViewer->m_pSession = &m_Session;
  m_pViewer->m_pConfig = m_pConfig;
  // A viewer that could not be shown did not show the pairs either.
  return m_pViewer->DoModal() == IDOK;
}

// The progress window calls a plain function, so the finder is reached through s_pCurrent.
int DuplicateScanCallback(CKLVProgressDlg* pProgress) {
  if (!ProgressWindowUp(pProgress) || !CDuplicateCheckDlg::s_pCurrent) return FALSE;
  return CDuplicateCheckDlg::s_pCurrent->ScanFolders(pProgress);
}

BOOL CDuplicateCheckDlg::ScanFolders(CKLVProgressDlg* pProgress) {
  m_SkipSet.RemoveAll();
  CMapiFolderArray& chosen = m_pViewer->m_Folders;
  // The Deleted Items folder of each chosen folder's store is left out of the scan. The viewer
  // deletes by moving a message to a Deleted Items folder, so copies already dealt with could
  // otherwise come up again as duplicates. A store that cannot be found or opened adds nothing to
  // the set and does not stop the scan.
  for (INT_PTR i = 0; i < chosen.GetSize(); ++i) {
    if (pProgress->IsCancelled()) return FALSE;
    CMsgStore* pStore = m_pConfig->m_Session.FindStore(chosen[i].m_StoreEntryID, NULL);
    if (pStore && m_pConfig->m_Session.OpenStore(pStore) && pStore->GetDefaultFolders())
      m_SkipSet[pStore->m_DeletedItemsID.ToHex()] = "";
  }
  CPtrArray folders;
  if (!MapFoldersForWork(pProgress, chosen, m_bIncludeSubfolders, 1, folders)) return FALSE;
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    if (pProgress->IsCancelled()) return FALSE;
    if (!ExamineFolder(static_cast<CMapiFolder*>(folders[i]), pProgress)) return FALSE;
  }
  if (pProgress->IsCancelled()) return FALSE;
  return FindDuplicates(pProgress);
}

// FALSE ends the whole scan; a folder that is passed over, being in the skip set or not a mail
// folder, still gives TRUE.
BOOL CDuplicateCheckDlg::ExamineFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress) {
  CString dummy;
  if (m_SkipSet.Lookup(pFolder->m_EntryID.ToHex(), dummy)) return TRUE;
  if (!IsMailFolder(*pFolder)) {
    if (!pProgress->Step(1)) return FALSE;
    pProgress->SetSecondaryText("Working...");
    return TRUE;
  }
  pProgress->SetSecondaryPos(0);
  pProgress->SetText("Enumerating messages in '" + pFolder->m_strName + "'...");
  pFolder->ClearMessages();
  // Added before the messages are visited, because AddMessageToBucket takes the last index of this
  // array as the folder number.
  m_ScannedFolders.Add(pFolder->m_EntryID.ToHex());
  // The rows hold what the keys are made of and nothing else.
  CDWordArray extra;
  if (m_bTimeSent) extra.Add(PR_CLIENT_SUBMIT_TIME);
  if (m_bSender) extra.Add(PR_SENDER_EMAIL_ADDRESS);
  if (m_bSubject) extra.Add(PR_SUBJECT);
  if (m_bTimeReceived) extra.Add(PR_MESSAGE_DELIVERY_TIME);
  auto visit = [&](CMapiMessage* pMessage) { return AddMessageToBucket(pFolder, pMessage, pProgress); };
  if (!VisitFolderMessages(*pFolder, pProgress, TOOL_SECOND_BAR, &extra, visit,
                           "Examining messages in '" + pFolder->m_strName + "'...", TRUE))
    return FALSE;
  if (!pProgress->Step(1)) return FALSE;
  pProgress->SetSecondaryText("Working...");
  return TRUE;
}

// The sum wraps at 32 bits and an empty text gives 0. The first character has weight 0: "AB" gives
// 0*65 + 1*66 = 66, and so does "CB". Such clashes only put unrelated messages into one bucket,
// where the full keys tell them apart.
DWORD CDuplicateCheckDlg::Checksum(const CString& text) {
  DWORD sum = 0;
  const int nLength = text.GetLength();
  LPCTSTR p = text;
  for (int i = 0; i < nLength; ++i) sum += DWORD(i) * DWORD(LONG(static_cast<signed char>(p[i])));
  return sum;
}

// FALSE comes only from the progress step. A message that cannot be opened or read, or that lacks
// the sender address when that is the primary criterion, is left out with TRUE so that the scan
// goes on.
BOOL CDuplicateCheckDlg::AddMessageToBucket(CMapiFolder* pFolder, CMapiMessage* pMessage, CKLVProgressDlg* pProgress) {
  if (!pProgress->StepSecondary(1)) return FALSE;
  CString text, sentHex, receivedHex;
  // Messages with equal full keys must get equal text here, since only messages of the same bucket
  // are ever compared. That is why sender and recipient addresses are upper-cased here just as in
  // BuildKeyFields.
  switch (m_nPrimary) {
    case kPrimaryBody:
      if (!pFolder->OpenMessage(pMessage)) return TRUE;
      if (!pMessage->ReadBody(text)) {
        pFolder->ReleaseMessage(pMessage);
        return TRUE;
      }
      pFolder->ReleaseMessage(pMessage);
      break;
    case kPrimarySender:
      if (pMessage->m_strSenderAddress.IsEmpty()) return TRUE;
      text = pMessage->m_strSenderAddress;
      text.MakeUpper();
      break;
    case kPrimaryRecipient:
      if (!pFolder->OpenMessage(pMessage)) return TRUE;
      if (!pMessage->ReadRecipients(NULL)) {
        pFolder->ReleaseMessage(pMessage);
        return TRUE;
      }
      text = UpperRecipients(*pMessage);
      pFolder->ReleaseMessage(pMessage);
      break;
    default:
      // All ticked criteria among these three are joined, not just the primary one, which keeps
      // the buckets small: messages sent in the same second but with different subjects mostly
      // part here. The date texts are kept so that the key below need not format them again.
      if (m_bTimeSent) text += sentHex = DateHex(pMessage->m_SubmitTime);
      if (m_bTimeReceived) text += receivedHex = DateHex(pMessage->m_DeliveryTime);
      if (m_bSubject) text += pMessage->m_strSubject;
      break;
  }
  // The row's members are the ones the open message would give, so the second pass opens
  // only the messages whose key print it met before in the bucket.
  ULONGLONG print = 0;
  CString key;
  // The print stays 0 when the key needs the body or the recipients, or when a ticked property is
  // missing. The message goes into its bucket all the same.
  if (KeyInRow() && BuildKeyFields(*pMessage, key, m_bTimeSent && !sentHex.IsEmpty() ? &sentHex : NULL,
                                   m_bTimeReceived && !receivedHex.IsEmpty() ? &receivedHex : NULL))
    print = KeyPrint(key);
  m_Buckets.Add(Checksum(text), int(m_ScannedFolders.GetSize()) - 1, pMessage->m_EntryID, print);
  return TRUE;
}

ULONGLONG CDuplicateCheckDlg::KeyPrint(const CString& key) {
  // 64-bit FNV-1a; 0 is kept for "no key".
  ULONGLONG print = 14695981039346656037ULL;
  const int nLength = key.GetLength();
  LPCTSTR p = key;
  for (int i = 0; i < nLength; ++i) {
    print ^= ULONGLONG(static_cast<unsigned char>(p[i]));
    print *= 1099511628211ULL;
  }
  // A hash that comes to 0 is turned into 1, because CompareBucket passes over a print of 0.
  // Sharing a print by chance costs only an extra opening, as the full keys still decide.
  return print != 0 ? print : 1;
}

BOOL CDuplicateCheckDlg::FindDuplicates(CKLVProgressDlg* pProgress) {
  m_pViewer->m_Pairs.RemoveAll();
  const int nBuckets = m_Buckets.GetBucketCount();
  pProgress->SetSecondaryRange(nBuckets, 1);
  pProgress->SetSecondaryPos(0);
  pProgress->SetText("Searching for duplicates...");
  for (int k = 1; k <= nBuckets; ++k) {
    CString text;
    text.Format("Searching for duplicates... %d of %d", k, nBuckets);
    pProgress->SetText(text);
    // A bucket with a single message has nothing to be compared with, so its message is never
    // opened in this pass.
    if (m_Buckets.GetEntryCount(k - 1) > 1 && !CompareBucket(k - 1, pProgress)) return FALSE;
    if (!pProgress->StepSecondary(1)) return FALSE;
  }
  return TRUE;
}

// The other four criteria are answered from the contents rows, for which ExamineFolder asks. A new
// criterion has to be requested there or ruled out here; otherwise prints would be made from
// members that were never filled, and real duplicates could be missed.
BOOL CDuplicateCheckDlg::KeyInRow() const { return !m_bBody && !m_bRecipient; }

BOOL CDuplicateCheckDlg::BuildKey(CMapiMessage& message, CString& key) {
  if (!message.ReadProperties(TRUE, NULL)) return FALSE;
  return BuildKeyFields(message, key);
}

// The fields come in a fixed order, so keys made under the same criteria can be compared as plain
// text. A missing time, subject or sender gives FALSE, so two messages that both lack a subject
// are not taken for duplicates on that ground. Recipients are added in the order the message lists
// them; the same addresses in another order make a different key. A date text passed in must come
// from this message's own time, or the print would not match its key.
BOOL CDuplicateCheckDlg::BuildKeyFields(CMapiMessage& message, CString& key, const CString* pSentHex,
                                        const CString* pReceivedHex) {
  key.Empty();
  if (m_bBody) {
    CString body;
    if (!message.ReadBody(body)) return FALSE;
    AddKeyField(key, body);
  }
  if (m_bTimeSent) {
    if (message.m_SubmitTime.GetTime() == 0) return FALSE;
    AddKeyField(key, pSentHex != NULL ? *pSentHex : DateHex(message.m_SubmitTime));
  }
  if (m_bTimeReceived) {
    if (message.m_DeliveryTime.GetTime() == 0) return FALSE;
    AddKeyField(key, pReceivedHex != NULL ? *pReceivedHex : DateHex(message.m_DeliveryTime));
  }
  if (m_bSubject) {
    if (message.m_strSubject.IsEmpty()) return FALSE;
    AddKeyField(key, message.m_strSubject);
  }
  if (m_bSender) {
    if (message.m_strSenderAddress.IsEmpty()) return FALSE;
    CString sender = message.m_strSenderAddress;
    sender.MakeUpper();
    AddKeyField(key, sender);
  }
  if (m_bRecipient) {
    if (!message.ReadRecipients(NULL)) return FALSE;
    for (INT_PTR i = 0; i < message.m_Recipients.GetSize(); ++i) {
      CString address = message.m_Recipients[i].m_strEmailAddress;
      address.MakeUpper();
      AddKeyField(key, address);
    }
  }
  return TRUE;
}

BOOL CDuplicateCheckDlg::CompareBucket(int nBucket, CKLVProgressDlg* pProgress) {
  // Maps a full key to the message still waiting for a partner.
  CMapStringToString seen;
  // The entry with a print not met again so far, not yet opened; and the prints met twice,
  // whose entries are all opened and compared by their full keys. An entry waits only while no
  // other entry of its key comes, so taking it up late changes nothing.
  const BOOL bPrints = KeyInRow();
  CMap<ULONGLONG, ULONGLONG, int, int> waiting;
  CMap<ULONGLONG, ULONGLONG, BOOL, BOOL> opened;
  // A bucket's entries mostly share their folder: the last one found is kept.
  int nLastFolder = -1;
  CMapiFolder* pLastFolder = NULL;
  auto compare = [&](int nEntry) {
    const int nFolder = m_Buckets.GetFolder(nEntry);
    // The result is kept even when it is NULL, so a folder that cannot be found is searched for
    // once per run of its entries, not for each message.
    if (nFolder != nLastFolder) {
      pLastFolder = m_pViewer->FindChosenFolder(m_ScannedFolders[nFolder]);
      nLastFolder = nFolder;
    }
    CMapiFolder* pFolder = pLastFolder;
    if (!pFolder) return;
    CMapiMessage message;
    m_Buckets.GetEntryID(nEntry, message.m_EntryID);
    if (!pFolder->OpenMessage(&message)) return;
    CString key;
    // The key is built before the message is released, because the body and the recipients are
    // read from the open message.
    BOOL bKeyed = BuildKey(message, key);
    pFolder->ReleaseMessage(&message);
    if (!bKeyed) return;
    const CString entry = EntryText(nEntry);
    CString stored;
    if (seen.Lookup(key, stored)) {
      // The same message can come twice when a folder was scanned twice; it must not be paired
      // with itself, or deleting the "duplicate" would delete the only copy.
      if (stored != entry) {
        // The earlier message becomes the original. Removing the key keeps any message from
        // standing in two pairs of this bucket: of four equal messages A, B, C and D the pairs are
        // A%B and C%D, and of three the last stays unpaired. Deleting one copy in the viewer
        // therefore leaves the other pairs intact.
        m_pViewer->m_Pairs.Add(stored + "%" + entry);
        seen.RemoveKey(key);
      }
    } else {
      seen[key] = entry;
    }
  };
  for (int nEntry = m_Buckets.GetFirstEntry(nBucket); nEntry >= 0; nEntry = m_Buckets.GetNextEntry(nEntry)) {
    if (pProgress->IsCancelled()) return FALSE;
    if (!bPrints) {
      compare(nEntry);
      continue;
    }
    // With prints P, Q, P the first two entries wait. The third finds P waiting, so the first
    // entry is opened, then the third, which keeps the scan order; the entry with Q is never
    // opened. A later P is found in the opened set and compared directly.
    const ULONGLONG print = m_Buckets.GetPrint(nEntry);
    // A message without a print lacks a ticked property, so BuildKey would refuse it as well.
    if (print == 0) continue;
    BOOL bOpened = FALSE;
    if (!opened.Lookup(print, bOpened)) {
      int first = -1;
      if (!waiting.Lookup(print, first)) {
        waiting[print] = nEntry;
        continue;
      }
      waiting.RemoveKey(print);
      opened[print] = TRUE;
      compare(first);
    }
    compare(nEntry);
  }
  return TRUE;
}
