/*
 * Reads a folder's contents table in batches into compact arrays and keeps, for each correspondent
 * and direction, the places of the messages counted. Messages are opened only later, either one by
 * one to verify that they can be read or together for an action. Those that cannot be read are
 * uncounted and held in m_Failed until the next Verify or Open. A change of m_nPrompts makes
 * everything counted or opened before it due for another reading. Places are indexes into the
 * arrays, so rows are only ever appended.
 */
#include "engine/CClerkFolderMessages.h"

#include <cstring>

#include "corelib/CDateTimeFormat.h"
#include "corelib/CMapiFolder.h"
#include "corelib/CMapiMessage.h"
#include "corelib/CMapiTable.h"
#include "corelib/CPropArray.h"
#include "platform/mfc/CMapPtrToWord.h"

namespace {

// Appends with room that doubles from 1,024 elements on, so that a million appends move each
// element only a few times.
template <class T>
void Append(CIndexedArray<T>& array, const T& value) {
  const INT_PTR n = array.GetSize();
  // At a power of two the size stays the same and only the growth step changes: at 1,024 elements
  // it becomes 1,024, at 2,048 it becomes 2,048. Smaller arrays keep the step they have.
  if (n >= 1024 && (n & (n - 1)) == 0) array.SetSize(n, n);
  array.Add(value);
}

}  // namespace

// The messages opened for the action of one correspondent.
struct CClerkFolderMessages::COpened {
  // Made owns the messages and MadeAt runs parallel to it. List holds the same pointers without
  // owning them, so Release can find what the action took out by comparing the two.
  INT_PTR nTried = 0;          // the first this many counted are opened
  CMapiMessagePtrArray Made;   // those that opened, each with its place
  CIndexedArray<int> MadeAt;
  CMapiMessagePtrArray List;   // the same, handed to the action, which may take some out
};

// Counted is the master list; nRecheck and COpened::nTried are lengths of its leading part, so
// both must shrink when an element inside that part is removed.
struct CClerkFolderMessages::CCorrespondent {
  CIndexedArray<int> Counted;  // places in the folder's reading, in the order counted
  CIndexedArray<int> Unread;   // those of them counted without having been opened
  INT_PTR nRecheck = 0;        // the first this many counted are to be opened again: a prompt came since
  int nPrompts = 0;            // the folder's prompts when its messages were last looked at
  COpened* pOpened = NULL;
};

CClerkFolderMessages::~CClerkFolderMessages() {
  for (CMapStringToPtr* map : {&m_SentTo, &m_ReceivedFrom}) {
    POSITION pos = map->GetStartPosition();
    while (pos) {
      CString key;
      void* value = NULL;
      map->GetNextAssoc(pos, key, value);
      // The maps hold plain pointers, so each entry and its opened messages are freed here by
      // hand.
      CCorrespondent* entry = static_cast<CCorrespondent*>(value);
      FreeOpened(*entry);
      delete entry;
    }
    map->RemoveAll();
  }
  FreeFailed();
}

BOOL CClerkFolderMessages::ReadBatch(CMapiFolder& folder, CMapiTable& table, int nRows) {
  // The caller passes the same table for each batch; only the first call opens it and sets its
  // columns.
  if (table.GetInterface() == NULL) {
    if (!folder.OpenContentsTable(table, NULL)) return FALSE;
    // The columns kept, without the subject the folder's table starts with; where the table
    // refuses, its own columns serve as well.
    SizedSPropTagArray(3, columns) = {3, {PR_ENTRYID, PR_MESSAGE_DELIVERY_TIME, PR_SENDER_EMAIL_ADDRESS}};
    table.GetInterface()->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
  }
  int nTotal = 0;
  if (!table.ReadRows(&nTotal, nRows)) {
    folder.GetStatus().SetText(table.GetStatusText());
    return FALSE;
  }
  if (GetCount() == 0) {
    // Room for the table's messages as they stand now, taken at once.
    m_Ends.SetSize(0, nTotal);
    m_Times.SetSize(0, nTotal);
    m_Senders.SetSize(0, nTotal);
    m_nExpected = nTotal;
  }
  for (int r = 0; r < table.GetRowCount(); ++r) AddRow(*table.GetRow(r));
  return TRUE;
}

// Stores one row as the next place. A row without a usable entry ID is skipped before anything is
// stored, so it takes no place.
void CClerkFolderMessages::AddRow(CPropArray& row) {
  CPropValue* id = row.FindValue(PR_ENTRYID);
  if (id == NULL || id->GetType() != PT_BINARY) return;
  const SBinary& bytes = id->GetImage().Value.bin;
  if (bytes.cb == 0 || bytes.lpb == NULL) return;
  const INT_PTR nEnd = m_nBytes + INT_PTR(bytes.cb);
  if (nEnd > m_Bytes.GetSize()) {
    // The first allocation assumes that all expected IDs are as long as this one: 100 messages
    // with 24 bytes give 2,400, raised to 4,096. Later the room doubles, or grows to nEnd if that
    // is more.
    INT_PTR nRoom = m_Bytes.GetSize() > 0 ? 2 * m_Bytes.GetSize() : INT_PTR(m_nExpected) * INT_PTR(bytes.cb);
    if (nRoom < 4096) nRoom = 4096;
    m_Bytes.SetSize(nEnd > nRoom ? nEnd : nRoom);
  }
  std::memcpy(m_Bytes.GetData() + m_nBytes, bytes.lpb, bytes.cb);
  m_nBytes = nEnd;
  Append(m_Ends, nEnd);
  // As a message filled from the row has it: corrected for daylight saving once.
  CTime delivered;
  CPropValue* time = row.FindValue(PR_MESSAGE_DELIVERY_TIME);
  if (time != NULL && time->GetTime(delivered)) AdjustForDaylightSaving(delivered);
  // Appended even when the row has no time, since m_Ends, m_Times and m_Senders must stay equally
  // long.
  Append(m_Times, delivered);
  int nSender = -1;
  CString sender;
  CPropValue* address = row.FindValue(PR_SENDER_EMAIL_ADDRESS);
  if (address != NULL && address->GetString(sender) && !sender.IsEmpty()) {
    void* value = NULL;
    if (m_SenderNumbers.Lookup(sender, value)) {
      nSender = int(reinterpret_cast<INT_PTR>(value)) - 1;
    } else {
      nSender = int(m_SenderAddresses.Add(sender));
      // Each address is stored once and numbered from 0. The map holds the number plus 1, so the
      // first sender is stored as 1 and not as NULL; the lookup above subtracts it again. A
      // message without an address has -1.
      m_SenderNumbers.SetAt(sender, reinterpret_cast<void*>(INT_PTR(nSender) + 1));
    }
  }
  Append(m_Senders, nSender);
}

void CClerkFolderMessages::Prepare(int i, CMapiMessage& message) const {
  // IDs lie end to end, each starting where the previous one ends: with ends 24 and 48, message 1
  // has bytes 24 to 47.
  const INT_PTR nStart = i > 0 ? m_Ends[i - 1] : 0;
  message.m_EntryID.AppendBytes(m_Bytes.GetData() + nStart, int(m_Ends[i] - nStart), TRUE);
  message.m_DeliveryTime = m_Times[i];
}

const CString& CClerkFolderMessages::GetSenderAddress(int i) const {
  // The result is a reference, so the empty answer has to outlive the call.
  static const CString none;
  return m_Senders[i] < 0 ? none : m_SenderAddresses[m_Senders[i]];
}

CClerkFolderMessages::CCorrespondent* CClerkFolderMessages::Find(const CString& address, BOOL bSent) const {
  void* value = NULL;
  return (bSent ? m_SentTo : m_ReceivedFrom).Lookup(address, value) ? static_cast<CCorrespondent*>(value) : NULL;
}

// Takes in a prompt that came since the last look. It frees the opened messages, so a list
// obtained from Open earlier is no longer valid.
void CClerkFolderMessages::Refresh(CCorrespondent& entry) {
  if (entry.nPrompts == m_nPrompts) return;
  entry.nPrompts = m_nPrompts;
  // Every message counted is among them, those never opened too.
  entry.nRecheck = entry.Counted.GetSize();
  entry.Unread.RemoveAll();
  FreeOpened(entry);
}

INT_PTR CClerkFolderMessages::Count(const CString& address, BOOL bSent, int i, BOOL bOpened) {
  CCorrespondent* entry = Find(address, bSent);
  if (!entry) {
    entry = new CCorrespondent;
    entry->nPrompts = m_nPrompts;
    (bSent ? m_SentTo : m_ReceivedFrom).SetAt(address, entry);
  }
  // Must run before the append: with 5 messages counted before a prompt, nRecheck becomes 5 and
  // the new sixth message stays outside it.
  Refresh(*entry);
  Append(entry->Counted, i);
  if (!bOpened) Append(entry->Unread, i);
  return entry->Counted.GetSize();
}

INT_PTR CClerkFolderMessages::CountFor(const CString& address, BOOL bSent) const {
  CCorrespondent* entry = Find(address, bSent);
  return entry ? entry->Counted.GetSize() : 0;
}

BOOL CClerkFolderMessages::HasUnread(const CString& address, BOOL bSent) const {
  CCorrespondent* entry = Find(address, bSent);
  // This method is const and cannot call Refresh, so the last test recognizes a prompt that has
  // not been taken in yet.
  return entry && (entry->Unread.GetSize() > 0 || entry->nRecheck > 0 ||
                   (entry->nPrompts != m_nPrompts && entry->Counted.GetSize() > 0));
}

// Returns a closed message with its properties, and for sent mail its recipients, which the caller
// then owns. On failure it returns NULL and m_Failed keeps the message along with its status.
CMapiMessage* CClerkFolderMessages::Read(int i, BOOL bSent, CMapiFolder& folder) {
  CMapiMessage* message = new CMapiMessage;
  Prepare(i, *message);
  BOOL bOpened = folder.OpenMessage(message);
  if (!bOpened) message->GetStatus().SetText(folder.GetStatusText());
  BOOL bRead = bOpened && message->ReadProperties(TRUE, NULL) && (!bSent || message->ReadRecipients(NULL));
  message->Close();
  if (bRead) return message;
  m_Failed.Add(message);
  return NULL;
}

void CClerkFolderMessages::Uncount(CCorrespondent& entry, int i) {
  for (INT_PTR c = entry.Counted.GetSize() - 1; c >= 0; --c) {
    if (entry.Counted[c] != i) continue;
    entry.Counted.RemoveAt(c);
    // Taking out place 2 of 5 to be rechecked leaves 4; a removal behind that part changes
    // nothing. Unread is left alone, so callers deal with it themselves.
    if (c < entry.nRecheck) --entry.nRecheck;
    if (entry.pOpened && c < entry.pOpened->nTried) --entry.pOpened->nTried;
    return;
  }
}

// Answers whether message i is still counted after the reading. For an action the messages are
// kept open, otherwise each is freed once it proved readable.
BOOL CClerkFolderMessages::Verify(const CString& address, BOOL bSent, int i, CMapiFolder& folder, BOOL bForAction) {
  FreeFailed();
  CCorrespondent* entry = Find(address, bSent);
  if (!entry) return TRUE;
  Refresh(*entry);
  if (bForAction) {
    Fill(*entry, bSent, folder);
    // Expects i to be the message counted last, so it survived if it still ends the list. A
    // negative i asks about no particular message.
    return i < 0 || (entry->Counted.GetSize() > 0 && entry->Counted[entry->Counted.GetSize() - 1] == i);
  }
  BOOL bKept = TRUE;
  // Those counted before the last prompt, then those counted since without being opened.
  for (INT_PTR c = 0; c < entry->nRecheck;) {
    const int at = entry->Counted[c];
    CMapiMessage* message = Read(at, bSent, folder);
    if (message) {
      delete message;
      ++c;
      continue;
    }
    Uncount(*entry, at);
    if (at == i) bKept = FALSE;
  }
  entry->nRecheck = 0;
  for (INT_PTR u = 0; u < entry->Unread.GetSize(); ++u) {
    const int at = entry->Unread[u];
    CMapiMessage* message = Read(at, bSent, folder);
    if (message) {
      delete message;
      continue;
    }
    Uncount(*entry, at);
    if (at == i) bKept = FALSE;
  }
  entry->Unread.RemoveAll();
  return bKept;
}

CMapiMessagePtrArray& CClerkFolderMessages::Open(const CString& address, BOOL bSent, CMapiFolder& folder) {
  FreeFailed();
  // The correspondent must have been counted before, as the result of Find is used untested.
  CCorrespondent& entry = *Find(address, bSent);
  Refresh(entry);
  Fill(entry, bSent, folder);
  return entry.pOpened->List;
}

void CClerkFolderMessages::Fill(CCorrespondent& entry, BOOL bSent, CMapiFolder& folder) {
  if (!entry.pOpened) entry.pOpened = new COpened;
  COpened& opened = *entry.pOpened;
  // Continues where the last call stopped, so messages already open are not read again. With 4, 7
  // and 9 counted and 7 unreadable, 7 is removed, nTried stays 1, and 9 is read next.
  while (opened.nTried < entry.Counted.GetSize()) {
    const int at = entry.Counted[opened.nTried];
    CMapiMessage* message = Read(at, bSent, folder);
    if (!message) {
      entry.Counted.RemoveAt(opened.nTried);
      continue;
    }
    opened.Made.Add(message);
    opened.MadeAt.Add(at);
    opened.List.Add(message);
    ++opened.nTried;
  }
  // Every counted message has been opened now.
  entry.Unread.RemoveAll();
  entry.nRecheck = 0;
}

// Settles the account after an action: messages no longer in List are uncounted and freed here.
// With bKeep the rest stay open for the next Fill.
void CClerkFolderMessages::Release(const CString& address, BOOL bSent, BOOL bKeep) {
  CCorrespondent& entry = *Find(address, bSent);
  if (!entry.pOpened) return;
  COpened& opened = *entry.pOpened;
  // Serves as a set, so each opened message is looked up directly instead of searching List.
  CMapPtrToWord left;
  for (INT_PTR i = 0; i < opened.List.GetSize(); ++i) left.SetAt(opened.List[i], 1);
  for (INT_PTR m = opened.Made.GetSize() - 1; m >= 0; --m) {
    WORD unused = 0;
    if (left.Lookup(opened.Made[m], unused)) continue;
    Uncount(entry, opened.MadeAt[m]);
    delete opened.Made[m];
    opened.Made.RemoveAt(m);
    opened.MadeAt.RemoveAt(m);
  }
  if (!bKeep) FreeOpened(entry);
}

void CClerkFolderMessages::FreeOpened(CCorrespondent& entry) {
  if (!entry.pOpened) return;
  for (INT_PTR m = 0; m < entry.pOpened->Made.GetSize(); ++m) delete entry.pOpened->Made[m];
  delete entry.pOpened;
  // Without the structure the next Fill starts again from the first counted message.
  entry.pOpened = NULL;
}

void CClerkFolderMessages::FreeFailed() {
  for (INT_PTR m = 0; m < m_Failed.GetSize(); ++m) delete m_Failed[m];
  m_Failed.RemoveAll();
}
