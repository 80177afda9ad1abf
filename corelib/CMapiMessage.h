// One MAPI message as the engine, the rules and the windows see it: the properties every pass
// tests, the recipients as mail users, the body, the read flag, single property changes and
// the attachments with their embedded messages.
#pragma once

#include "corelib/CMailUserArray.h"
#include "corelib/CMapiTable.h"
#include "corelib/CPropArray.h"
#include "corelib/CPropArrayList.h"
#include "corelib/CStream.h"

class CMapiAttachment;
class CMapiSession;

class CMapiMessage : public CPropArray {
  DECLARE_DYNCREATE(CMapiMessage)

 public:
  CMapiMessage();
  CMapiMessage(CMapiMessage&& other) noexcept;
  ~CMapiMessage() override;

  void Close();
  // Copies the message properties of a row or of the message itself into the members.
  void FillMembers(CPropArray* properties);
  BOOL ReadProperties(BOOL force, CDWordArray* tags);
  BOOL OpenRecipientTable(CMapiTable& table);
  // Reads the recipient table once; the recipient list and names then hold the recipients of
  // the listed types (all of them for NULL).
  BOOL ReadRecipients(CDWordArray* recipientTypes);
  BOOL MapRecipients(CMapiSession* session, CMapStringToPtr& out, CDWordArray* recipientTypes, BOOL loadAll);
  void GetSenderAddresses(CMapiSession* session, CStringArray& out);
  void GetRecipientAddressMap(CMapiSession* session, CMapStringToString& out);
  BOOL SetLongProp(ULONG tag, LONG value);
  BOOL SaveChanges(BOOL force);
  BOOL SetReadFlag(ULONG flags);
  BOOL SupportsUncompressedRtf() const { return (m_nStoreSupport & STORE_UNCOMPRESSED_RTF) != 0; }
  BOOL IsFromMailDeliverySubsystem() const { return m_strSenderName == "Mail Delivery Subsystem"; }
  BOOL OpenRtfStream(CStream& stream, BOOL create, BOOL* notFound, BOOL modify);
  BOOL WrapRtfStream(CStream& compressed, CStream& out, BOOL modify);
  BOOL ReadBody(CString& out);
  BOOL GetBodyText(CString& out);

  // Attachments.
  // Reads the attachments once; with recurse, embedded messages list their own attachments too.
  BOOL EnumAttachments(BOOL recurse = TRUE);
  BOOL OpenAttachment(ULONG attachNumber, CMapiAttachment* attachment);
  int GetAttachmentCount() const { return m_Attachments.GetCount(); }
  CMapiAttachment* GetAttachment(int i) const;
  int GetEmbeddedMessageCount() const { return m_EmbeddedMessages.GetCount(); }
  CMapiMessage* GetEmbeddedMessage(int i) const;
  void CloseAttachments();

  CPropArrayList m_Attachments;
  CPropArrayList m_EmbeddedMessages;
  BOOL m_bModified = FALSE;
  CMailUserArray m_Recipients;
  CMapiAttachment* m_pOwnerAttachment = NULL;
  CStringArray m_RecipientNames;
  BOOL m_bEmbedded = FALSE;
  IMessage* m_pMessage = NULL;
  CBinaryValue m_EntryID;
  CBinaryValue m_ParentEntryID;
  CBinaryValue m_SenderEntryID;
  CString m_strSenderName;
  CString m_strSenderAddressType;
  CString m_strSenderAddress;
  CString m_strSubject;
  BOOL m_bFromMe = FALSE;
  BOOL m_bHasAttachment = FALSE;
  LONG m_nSize = 0;
  LONG m_nFlags = 0;
  LONG m_nImportance = 1;
  CTime m_DeliveryTime;
  CTime m_SubmitTime;
  BOOL m_bPropertiesRead = FALSE;
  BOOL m_bUnsent = FALSE;
  BOOL m_bRead = FALSE;
  CString m_strMessageClass;
  LONG m_nStoreSupport = 0;

 private:
  BOOL NoOpenMessage(const char* text, BOOL supportLine);
  void ShowRecipients(CDWordArray* recipientTypes);

  // Every recipient row as read once, whatever filter the first reader asked for.
  BOOL m_bRecipientsRead = FALSE;
  CMailUserArray m_AllRecipients;
  CStringArray m_AllRecipientNames;
  CDWordArray m_AllRecipientNameTypes;
};
