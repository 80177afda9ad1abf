// The messages of one folder as the Interactive Clerk reads and counts them. Of each message read
// it keeps only the entry ID, the delivery time and the sender's address (each address once), in
// table order, and per correspondent (the upper-case address, sent to or received from) the places
// of the old messages counted for it. A message may be counted before it was ever opened; it is
// opened when its correspondent's count matters, and one that no longer opens then leaves the
// count. A prompt waits for the user, who may move or delete any mail meanwhile: every message
// counted before it, opened or not, is opened again when its correspondent's count next matters.
// A correspondent's messages are opened with their properties for the clerk's action only, so
// that a folder costs a few dozen bytes per message however large it grows.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CMapiMessagePtrArray.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CMapStringToPtr.h"
#include "platform/mfc/CStringArray.h"

class CMapiFolder;
class CMapiMessage;
class CMapiTable;
class CPropArray;

class CClerkFolderMessages {
 public:
  CClerkFolderMessages() = default;
  CClerkFolderMessages(const CClerkFolderMessages&) = delete;
  CClerkFolderMessages& operator=(const CClerkFolderMessages&) = delete;
  ~CClerkFolderMessages();

  // ---- Reading --------------------------------------------------------------------------------
  // Keeps the next batch of at most nRows messages of the folder's contents table, which the
  // first batch opens; FALSE, with the folder's status text saying why, when it cannot be read.
  // A row without an entry ID is not kept.
  BOOL ReadBatch(CMapiFolder& folder, CMapiTable& table, int nRows);
  int GetCount() const { return int(m_Times.GetSize()); }
  // Gives a message object just made the entry ID and delivery time of message i.
  void Prepare(int i, CMapiMessage& message) const;
  // The sender's e-mail address as the contents table gave it; "" when there is none.
  const CString& GetSenderAddress(int i) const;

  // ---- Counting -------------------------------------------------------------------------------
  // Counts message i for the correspondent, bOpened when the pass opened and read it; the number
  // now counted for it, those never opened included.
  INT_PTR Count(const CString& address, BOOL bSent, int i, BOOL bOpened);
  INT_PTR CountFor(const CString& address, BOOL bSent) const;
  // TRUE when some message counted for the correspondent was never opened, or not since the last
  // prompt.
  BOOL HasUnread(const CString& address, BOOL bSent) const;
  // Opens and reads each such message once; those that do not open leave the count. FALSE when
  // message i was among them. With bForAction every counted message is opened for the action
  // at once, as Open does.
  BOOL Verify(const CString& address, BOOL bSent, int i, CMapiFolder& folder, BOOL bForAction);

  // ---- Acting ---------------------------------------------------------------------------------
  // The correspondent's counted messages in the order counted, each opened, its properties (and
  // for mail the user sent, its recipients) read and closed again, for the clerk's action, which
  // may take messages out of the list. Those that do not open leave the count. The messages stay
  // until Release.
  CMapiMessagePtrArray& Open(const CString& address, BOOL bSent, CMapiFolder& folder);
  // After the action: a message it took out of the list is no longer counted. With bKeep the
  // messages stay open for the correspondent's next action, which then opens only those counted
  // since; without it they are freed.
  void Release(const CString& address, BOOL bSent, BOOL bKeep);

  // After a prompt: any message counted so far may have left the folder meanwhile.
  void Prompted() { ++m_nPrompts; }

  // The messages that did not open in the last Verify or Open, each with its status text saying
  // why; they live until the next call of either.
  CMapiMessagePtrArray& GetFailed() { return m_Failed; }

 private:
  struct COpened;
  struct CCorrespondent;
  void AddRow(CPropArray& row);
  CCorrespondent* Find(const CString& address, BOOL bSent) const;
  // When a prompt came since the correspondent's messages were last looked at: all it counted is
  // to be opened again, and what was opened for its action is freed.
  void Refresh(CCorrespondent& entry);
  // A new message object for place i, opened and read; NULL, with the object among the failed,
  // when it does not open.
  CMapiMessage* Read(int i, BOOL bSent, CMapiFolder& folder);
  // Opens every counted message not opened for an action yet.
  void Fill(CCorrespondent& entry, BOOL bSent, CMapiFolder& folder);
  void FreeFailed();
  static void Uncount(CCorrespondent& entry, int i);
  static void FreeOpened(CCorrespondent& entry);

  // The entry IDs end to end, message i's ending at m_Ends[i]; m_nBytes of m_Bytes are in use.
  CIndexedArray<BYTE> m_Bytes;
  INT_PTR m_nBytes = 0;
  // The table's count at the first batch.
  int m_nExpected = 0;
  CIndexedArray<INT_PTR> m_Ends;
  CIndexedArray<CTime> m_Times;
  // Per message the number of its sender's address in m_SenderAddresses, -1 for none.
  CIndexedArray<int> m_Senders;
  CStringArray m_SenderAddresses;
  CMapStringToPtr m_SenderNumbers;
  CMapStringToPtr m_SentTo;
  CMapStringToPtr m_ReceivedFrom;
  CMapiMessagePtrArray m_Failed;
  // The prompts made since the folder was read.
  int m_nPrompts = 0;
};
