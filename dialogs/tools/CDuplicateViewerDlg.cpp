// The duplicate viewer: loading a pair, showing both messages and deleting one copy.
#include "dialogs/tools/CDuplicateViewerDlg.h"

#include "corelib/CDateTimeFormat.h"
#include "corelib/StringUtils.h"
#include "dialogs/framework/CRichEditStreamer.h"
#include "engine/CConfigZB.h"

namespace {
const int kTemplate = 160;
const int kTotal = 1154;
const int kPosition = 1153;
const int kDeleteOriginal = 3;
const int kDeleteDuplicate = 4;
const int kSkip = 1108;
// Recipients, sender, subject, sent, received, location and body of each half.
const int kOriginalIds[] = {1155, 1156, 1157, 1158, 1159, 1167, 1106};
const int kDuplicateIds[] = {1160, 1161, 1162, 1163, 1164, 1168, 1107};
const char kNoText[] = "<This messages does not have any text.>";

CString Position(int nIndex, int nCount) {
  CString text;
  text.Format("%d of %d", nIndex + 1, nCount);
  return text;
}

// Splits at the first separator; FALSE when there is none.
BOOL SplitAt(const CString& text, char separator, CString& first, CString& rest) {
  int at = text.Find(separator);
  if (at < 0) return FALSE;
  first = text.Left(at);
  rest = text.Mid(at + 1);
  return TRUE;
}
}  // namespace

CDuplicateViewerDlg::CDuplicateViewerDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent),
      m_pDuplicateFolder(NULL),
      m_pOriginalFolder(NULL),
      m_pSession(NULL),
      m_pConfig(NULL),
      m_nPairIndex(-1) {}

CDuplicateViewerDlg::~CDuplicateViewerDlg() = default;

void CDuplicateViewerDlg::SetupControls() {
  static const int kStatics[] = {1154, 1153, 1158, 1159, 1157, 1156, 1155, 1163, 1164, 1162, 1161, 1160};
  for (int id : kStatics) BindControl(BIND_STATIC, id, NULL);
  BindControl(BIND_BUTTON, kSkip, NULL);
  BindControl(BIND_BUTTON, kDeleteOriginal, NULL);
  BindControl(BIND_BUTTON, kDeleteDuplicate, NULL);
  AddAnchor(1153, 0, 0, 1, 0);
  for (int id : {1216, 1155, 1156, 1157, 1167}) AddAnchor(id, 1, 0, 0, 0);
  for (int id : {1165, 1158, 1166, 1159}) AddAnchor(id, 0, 0, 1, 0);
  AddAnchor(1106, 1, 1, 0, 0);
  AddAnchor(kDeleteOriginal, 0, 0, 1, 1);
  AddAnchor(1217, 1, 0, 0, 1);
  for (int id : {1169, 1170, 1171, 1172, 1219}) AddAnchor(id, 0, 0, 0, 1);
  for (int id : {1160, 1161, 1162, 1168}) AddAnchor(id, 1, 0, 0, 1);
  for (int id : {1173, 1174, 1163, 1164}) AddAnchor(id, 0, 0, 1, 1);
  AddAnchor(1107, 1, 1, 0, 1);
  AddAnchor(kDeleteDuplicate, 0, 0, 1, 1);
  AddAnchor(1218, 1, 0, 0, 1);
  AddAnchor(1175, 0, 0, 0, 1);
  AddAnchor(kSkip, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  ShareAnchorHeight(1106);
  ShareAnchorHeight(1107);
}

BOOL CDuplicateViewerDlg::OnInitDialog() {
  CKLVDialog::OnInitDialog();
  ShowNextPair();
  // ShowNextPair may already have closed the window, when no pair was left to show or the user
  // chose Abort, so the handle is tested first.
  if (m_hWnd) ShowWindow(SW_SHOWMAXIMIZED);
  return TRUE;
}

void CDuplicateViewerDlg::OnButton(int nId) {
  if (nId == kDeleteOriginal || nId == kDeleteDuplicate) {
    // A failed deletion leaves the same pair on the screen, so the user can try again or skip it.
    if (!DeleteMessage(nId == kDeleteOriginal ? 1 : 2)) return;
  } else if (nId != kSkip) {
    return;
  }
  ShowNextPair();
}

// Moves on to the next pair that can be loaded. Running past the last pair closes the window with
// IDOK and Abort closes it with IDCANCEL; the finder's OnApply turns this into its own TRUE or
// FALSE.
void CDuplicateViewerDlg::ShowNextPair() {
  for (;;) {
    ++m_nPairIndex;
    const int nCount = int(m_Pairs.GetSize());
    if (m_nPairIndex >= nCount) {
      CloseDialog(IDOK);
      return;
    }
    // Retry loads the same pair again, while Ignore leaves only this inner loop. The ignored pair
    // is then known by its NULL folder pointers, which LoadPair sets only after everything has
    // succeeded.
    while (!LoadPair(m_nPairIndex)) {
      m_Status.AddLine("Duplicate message " + Position(m_nPairIndex, nCount), FALSE);
      m_Status.SetOwner(this);
      int nAnswer = m_Status.AskAbortRetryIgnore();
      if (nAnswer == IDABORT) {
        CloseDialog(IDCANCEL);
        return;
      }
      if (nAnswer == IDIGNORE) break;
    }
    if (m_pOriginalFolder == NULL || m_pDuplicateFolder == NULL) continue;  // ignored
    CString text;
    text.Format("Total number of duplicate messages found: %d", nCount);
    SetDlgItemText(kTotal, text);
    SetDlgItemText(kPosition, "Viewing [" + Position(m_nPairIndex, nCount) + "]");
    ShowMessage(m_Original, m_pOriginalFolder, kOriginalIds);
    ShowMessage(m_Duplicate, m_pDuplicateFolder, kDuplicateIds);
    return;
  }
}

// pIds must name seven controls: six in the order of the texts below, then the body box. The
// location is the full display path when the session knows the folder, and otherwise just the
// folder's name.
void CDuplicateViewerDlg::ShowMessage(CMapiMessage& message, CMapiFolder* pFolder, const int* pIds) {
  CString location = pFolder->m_strName;
  if (m_pSession && m_pSession->FindFolderByEntryID(pFolder->m_EntryID))
    location = pFolder->GetDisplayPath(m_pSession);
  const CString texts[] = {JoinStrings(message.m_RecipientNames, "; "), message.m_strSenderName, message.m_strSubject,
                           FormatDateTime(message.m_SubmitTime), FormatDateTime(message.m_DeliveryTime), location};
  for (int i = 0; i < 6; ++i) SetDlgItemText(pIds[i], texts[i]);
  CRichEditStreamer streamer;
  streamer.m_pWindow = GetDlgItem(pIds[6]);
  // Emptied first so that the previous pair's body cannot remain when nothing is loaded; the
  // length test below then finds 0 and puts the placeholder text in.
  SetDlgItemText(pIds[6], "");
  streamer.LoadMessageBody(&message, FALSE, FALSE);
  if (streamer.m_pWindow && ::GetWindowTextLengthA(streamer.m_pWindow->m_hWnd) == 0)
    SetDlgItemText(pIds[6], kNoText);
}

// Asks each chosen folder in turn and returns the first hit. On NULL the finder's CompareBucket
// leaves the message out, while LoadPair reports an error.
CMapiFolder* CDuplicateViewerDlg::FindChosenFolder(const CString& folderHex) {
  CBinaryValue id;
  id.FromHex(folderHex);
  for (INT_PTR i = 0; i < m_Folders.GetSize(); ++i)
    if (CMapiFolder* pFound = m_Folders[i].FindFolderByEntryID(id)) return pFound;
  return NULL;
}

// Takes apart the text made by CompareBucket: "F1$M1%F2$M2" is split at "%" into the two messages,
// and each of those at "$" into folder and message ID. On failure m_Status holds the reason, which
// ShowNextPair shows to the user.
BOOL CDuplicateViewerDlg::LoadPair(int nIndex) {
  m_Original.Close();
  m_Duplicate.Close();
  // Both pointers are cleared here and set together at the end, so they are either both valid or
  // both NULL. ShowNextPair and DeleteMessage rely on this.
  m_pOriginalFolder = m_pDuplicateFolder = NULL;
  const CString pair = m_Pairs[nIndex];
  CString original, duplicate, originalFolder, originalMessage, duplicateFolder, duplicateMessage;
  if (!SplitAt(pair, '%', original, duplicate)) {
    m_Status.SetText("Invalid original message information: " + pair + "\n" + GetSupportText());
    return FALSE;
  }
  if (!SplitAt(original, '$', originalFolder, originalMessage)) {
    m_Status.SetText("Invalid original message/folder information: " + original + "\n" + GetSupportText());
    return FALSE;
  }
  if (!SplitAt(duplicate, '$', duplicateFolder, duplicateMessage)) {
    m_Status.SetText("Invalid duplicate message/folder information: " + duplicate + "\n" + GetSupportText());
    return FALSE;
  }
  CMapiFolder* pOriginalFolder = FindChosenFolder(originalFolder);
  if (!pOriginalFolder) {
    m_Status.SetText("Could not locate the folder for the original message.");
    return FALSE;
  }
  CMapiFolder* pDuplicateFolder = FindChosenFolder(duplicateFolder);
  if (!pDuplicateFolder) {
    m_Status.SetText("Could not locate the folder for the duplicate message.");
    return FALSE;
  }
  struct Half {
    CMapiMessage& message;
    CMapiFolder* pFolder;
    const CString& hex;
  } halves[] = {{m_Original, pOriginalFolder, originalMessage}, {m_Duplicate, pDuplicateFolder, duplicateMessage}};
  // Both messages must open and be read before the pair counts as loaded. When the second one
  // fails the first stays open; a later LoadPair begins by closing both.
  for (Half& half : halves) {
    half.message.m_EntryID.FromHex(half.hex);
    if (!half.pFolder->OpenMessage(&half.message)) {
      m_Status.SetText(half.pFolder->GetStatusText());
      return FALSE;
    }
    if (!half.message.ReadProperties(TRUE, NULL) || !half.message.ReadRecipients(NULL)) {
      m_Status.SetText(half.message.GetStatusText());
      return FALSE;
    }
  }
  m_pOriginalFolder = pOriginalFolder;
  m_pDuplicateFolder = pDuplicateFolder;
  return TRUE;
}

// Takes 1 for the original and any other number for the duplicate. The message is not erased but
// moved to the configuration's Deleted Items folder, so m_pConfig must be set by then. Without a
// loaded pair it returns FALSE with no message.
BOOL CDuplicateViewerDlg::DeleteMessage(int nWhich) {
  CMapiMessage& message = nWhich == 1 ? m_Original : m_Duplicate;
  CMapiFolder* pFolder = nWhich == 1 ? m_pOriginalFolder : m_pDuplicateFolder;
  if (!pFolder) return FALSE;
  // Closed before the move, so that the viewer does not hold the message open while its folder
  // moves it.
  message.Close();
  // The window handle is narrowed to 32 bits; Windows keeps only 32 significant bits in a handle
  // even in 64-bit programs, so nothing is lost.
  if (!pFolder->MoveMessage(&message, &m_pConfig->m_DeletedItemsFolder, ULONG(reinterpret_cast<ULONG_PTR>(m_hWnd)),
                            TRUE, FALSE, FALSE)) {
    CStatusMessage box;
    box.SetText(pFolder->GetStatusText());
    box.AddLine("Could not delete the duplicate message.", FALSE);
    box.SetOwner(this);
    box.ShowError();
    return FALSE;
  }
  return TRUE;
}
