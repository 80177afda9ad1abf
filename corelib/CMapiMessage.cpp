// Messages: members from rows or the opened message, recipients, changes, body and attachments.
#include "corelib/CMapiMessage.h"

#include <utility>

#include "corelib/CDateTimeFormat.h"
#include "corelib/CMapiAttachment.h"
#include "corelib/StringUtils.h"

IMPLEMENT_DYNCREATE(CMapiMessage, CPropArray)

static const CTime kDefaultMessageTime(1979, 1, 1, 1, 1, 1);

CMapiMessage::CMapiMessage() : m_DeliveryTime(kDefaultMessageTime), m_SubmitTime(kDefaultMessageTime) {
  m_Attachments.SetElementClass(RUNTIME_CLASS(CMapiAttachment));
  m_EmbeddedMessages.SetElementClass(RUNTIME_CLASS(CMapiMessage));
}

static void TakeList(CPropArrayList& to, CPropArrayList& from) {
  for (int i = 0; i < from.GetCount(); ++i) to.Add(from.GetObjectAt(i));
  from.RemoveAll();
}

CMapiMessage::CMapiMessage(CMapiMessage&& o) noexcept
    : CPropArray(std::move(o)),
      m_bModified(o.m_bModified),
      m_Recipients(std::move(o.m_Recipients)),
      m_pOwnerAttachment(o.m_pOwnerAttachment),
      m_bEmbedded(o.m_bEmbedded),
      m_pMessage(o.m_pMessage),
      m_EntryID(std::move(o.m_EntryID)),
      m_ParentEntryID(std::move(o.m_ParentEntryID)),
      m_SenderEntryID(std::move(o.m_SenderEntryID)),
      m_strSenderName(std::move(o.m_strSenderName)),
      m_strSenderAddressType(std::move(o.m_strSenderAddressType)),
      m_strSenderAddress(std::move(o.m_strSenderAddress)),
      m_strSubject(std::move(o.m_strSubject)),
      m_bFromMe(o.m_bFromMe),
      m_bHasAttachment(o.m_bHasAttachment),
      m_nSize(o.m_nSize),
      m_nFlags(o.m_nFlags),
      m_nImportance(o.m_nImportance),
      m_DeliveryTime(o.m_DeliveryTime),
      m_SubmitTime(o.m_SubmitTime),
      m_bPropertiesRead(o.m_bPropertiesRead),
      m_bUnsent(o.m_bUnsent),
      m_bRead(o.m_bRead),
      m_strMessageClass(std::move(o.m_strMessageClass)),
      m_nStoreSupport(o.m_nStoreSupport),
      m_bRecipientsRead(o.m_bRecipientsRead),
      m_AllRecipients(std::move(o.m_AllRecipients)) {
  m_Attachments.SetElementClass(RUNTIME_CLASS(CMapiAttachment));
  m_EmbeddedMessages.SetElementClass(RUNTIME_CLASS(CMapiMessage));
  TakeList(m_Attachments, o.m_Attachments);
  TakeList(m_EmbeddedMessages, o.m_EmbeddedMessages);
  m_RecipientNames.Copy(o.m_RecipientNames);
  m_AllRecipientNames.Copy(o.m_AllRecipientNames);
  m_AllRecipientNameTypes.Copy(o.m_AllRecipientNameTypes);
  o.m_pMessage = NULL;
  o.m_pOwnerAttachment = NULL;
}

CMapiMessage::~CMapiMessage() {
  Close();
  if (m_pOwnerAttachment != NULL) delete m_pOwnerAttachment;
}

void CMapiMessage::Close() {
  if (m_pMessage != NULL) m_pMessage->Release();
  m_pMessage = NULL;
}

BOOL CMapiMessage::NoOpenMessage(const char* text, BOOL supportLine) {
  m_Status.SetText(text);
  if (supportLine) m_Status.AddSupportLine();
  return FALSE;
}

void CMapiMessage::FillMembers(CPropArray* properties) {
  if (properties == NULL) return;
  CPropArray& p = *properties;
  // Rows lack most of these; the lookups leave no text, and only the last property not found
  // gets one at the end, the text that looking each up with FindProp would leave.
  ULONG lastMissing = 0;
  auto find = [&](ULONG tag) {
    CPropValue* value = p.FindValue(tag);
    if (value == NULL) lastMissing = tag;
    return value;
  };
  CPropValue* value = NULL;
  if (!m_bEmbedded && m_EntryID.IsEmpty() && (value = find(PR_ENTRYID)) != NULL) value->GetBinary(m_EntryID);
  if ((value = find(PR_PARENT_ENTRYID)) != NULL) value->GetBinary(m_ParentEntryID);
  if ((value = find(PR_SENDER_NAME)) != NULL) value->GetString(m_strSenderName);
  if ((value = find(PR_SENDER_EMAIL_ADDRESS)) != NULL) value->GetString(m_strSenderAddress);
  if ((value = find(PR_SENDER_ADDRTYPE)) != NULL) value->GetString(m_strSenderAddressType);
  if ((value = find(PR_SENDER_ENTRYID)) != NULL) value->GetBinary(m_SenderEntryID);
  if ((value = find(PR_SUBJECT)) != NULL) value->GetString(m_strSubject);
  if ((value = find(PR_IMPORTANCE)) != NULL) value->GetLong(m_nImportance);
  int hasAttachment = 0;
  if ((value = find(PR_HASATTACH)) != NULL && value->GetBool(hasAttachment)) m_bHasAttachment = hasAttachment != 0;
  if ((value = find(PR_MESSAGE_SIZE)) != NULL) value->GetLong(m_nSize);
  // A time is corrected for daylight saving only when this fill read it, so a fill without
  // the property never shifts the time a second time.
  if ((value = find(PR_MESSAGE_DELIVERY_TIME)) != NULL && value->GetTime(m_DeliveryTime))
    AdjustForDaylightSaving(m_DeliveryTime);
  if ((value = find(PR_CLIENT_SUBMIT_TIME)) != NULL && value->GetTime(m_SubmitTime)) AdjustForDaylightSaving(m_SubmitTime);
  if ((value = find(PR_MESSAGE_FLAGS)) != NULL) value->GetLong(m_nFlags);
  if ((value = find(PR_MESSAGE_CLASS)) != NULL) value->GetString(m_strMessageClass);
  if ((value = find(PR_STORE_SUPPORT_MASK)) != NULL) value->GetLong(m_nStoreSupport);
  if (lastMissing != 0) p.FindProp(lastMissing);
  m_bFromMe = (m_nFlags & MSGFLAG_FROMME) != 0;
  m_bUnsent = (m_nFlags & MSGFLAG_UNSENT) != 0;
  m_bRead = (m_nFlags & MSGFLAG_READ) != 0;
  if (IsFromMailDeliverySubsystem()) m_bHasAttachment = FALSE;
}

BOOL CMapiMessage::ReadProperties(BOOL force, CDWordArray* tags) {
  if (m_bPropertiesRead && !force) return TRUE;
  if (m_pMessage == NULL)
    return NoOpenMessage("An attempt was made to read the properties of a message without a valid open message.", FALSE);
  if (!ReadProps(m_pMessage, tags)) return FALSE;
  FillMembers(this);
  m_bPropertiesRead = TRUE;
  return TRUE;
}

BOOL CMapiMessage::OpenRecipientTable(CMapiTable& table) {
  if (m_pMessage == NULL)
    return NoOpenMessage("An attempt was made to retrieve the recipient list of a message without a valid open message.",
                         TRUE);
  IMAPITable* recipients = NULL;
  HRESULT hr = m_pMessage->GetRecipientTable(0, &recipients);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    m_pMessage->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not query the recipients of a message.");
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  table.Attach(recipients);
  return TRUE;
}

static BOOL TypeListed(CDWordArray* types, LONG type) {
  if (types == NULL) return TRUE;
  for (INT_PTR i = 0; i < types->GetSize(); ++i)
    if (LONG(types->GetAt(i)) == type) return TRUE;
  return FALSE;
}

// The table is read once, whole; each reader sees the part its type filter asks for.
void CMapiMessage::ShowRecipients(CDWordArray* recipientTypes) {
  m_Recipients.RemoveAll();
  m_RecipientNames.RemoveAll();
  for (INT_PTR i = 0; i < m_AllRecipientNames.GetSize(); ++i) {
    LONG type = LONG(m_AllRecipientNameTypes[i]);
    if (recipientTypes != NULL && (type < 0 || !TypeListed(recipientTypes, type))) continue;
    m_RecipientNames.Add(m_AllRecipientNames[i]);
  }
  for (INT_PTR i = 0; i < m_AllRecipients.GetSize(); ++i) {
    const CMailUser& user = m_AllRecipients[i];
    if (recipientTypes != NULL && (user.m_nRecipientType < 0 || !TypeListed(recipientTypes, user.m_nRecipientType)))
      continue;
    m_Recipients.SetSize(m_Recipients.GetSize() + 1);
    CMailUser& copy = m_Recipients[m_Recipients.GetSize() - 1];
    copy.CopyFrom(user);
    copy.m_nRecipientType = user.m_nRecipientType;
  }
}

BOOL CMapiMessage::ReadRecipients(CDWordArray* recipientTypes) {
  if (!m_bRecipientsRead) {
    CMapiTable table;
    if (!OpenRecipientTable(table)) return FALSE;
    if (!table.ReadAllRows()) {
      m_Status.SetText("Could not query the recipients of a message.");
      m_Status.AddLine(table.GetStatusText(), TRUE);
      return FALSE;
    }
    m_AllRecipients.RemoveAll();
    m_AllRecipientNames.RemoveAll();
    m_AllRecipientNameTypes.RemoveAll();
    for (int r = 0; r < table.GetRowCount(); ++r) {
      CPropArray& row = *table.GetRow(r);
      CString name;
      if (!row.GetString(PR_DISPLAY_NAME, name)) continue;
      if (name.GetLength() >= 2 && name[0] == '\'' && name[name.GetLength() - 1] == '\'')
        name = name.Mid(1, name.GetLength() - 2);
      LONG type = -1;
      if (!row.GetLong(PR_RECIPIENT_TYPE, type)) type = -1;
      m_AllRecipientNames.Add(name);
      m_AllRecipientNameTypes.Add(DWORD(type));
      CString address, addressType;
      if (!row.GetString(PR_EMAIL_ADDRESS, address) || !row.GetString(PR_ADDRTYPE, addressType)) continue;
      m_AllRecipients.SetSize(m_AllRecipients.GetSize() + 1);
      CMailUser& user = m_AllRecipients[m_AllRecipients.GetSize() - 1];
      user.m_strDisplayName = name;
      user.m_strAddressType = addressType;
      user.m_strEmailAddress = address;
      row.GetBinary(PR_ENTRYID, user.m_EntryID);
      user.m_nRecipientType = type;
    }
    m_bRecipientsRead = TRUE;
  }
  ShowRecipients(recipientTypes);
  return TRUE;
}

BOOL CMapiMessage::MapRecipients(CMapiSession* session, CMapStringToPtr& out, CDWordArray* recipientTypes,
                                 BOOL loadAll) {
  out.RemoveAll();
  if (!ReadRecipients(NULL)) return FALSE;
  for (INT_PTR i = 0; i < m_Recipients.GetSize(); ++i) {
    CMailUser& user = m_Recipients[i];
    if (recipientTypes != NULL && !TypeListed(recipientTypes, user.m_nRecipientType)) continue;
    CString upper = user.m_strEmailAddress;
    upper.MakeUpper();
    if (loadAll) {
      user.LoadAllAddresses(session);
    } else {
      user.m_Addresses[user.m_strEmailAddress] = user.m_strAddressType;
      user.m_UpperAddresses[upper] = user.m_strAddressType;
    }
    out[upper] = &user;
  }
  return TRUE;
}

void CMapiMessage::GetSenderAddresses(CMapiSession* session, CStringArray& out) {
  out.RemoveAll();
  // Without an entry ID there is no directory entry to add addresses: the sender's own address
  // is all (the rules ask for every message they test).
  if (m_SenderEntryID.IsEmpty()) {
    if (!m_strSenderAddress.IsEmpty()) out.Add(m_strSenderAddress);
    return;
  }
  CMailUser sender;
  sender.m_strDisplayName = m_strSenderName;
  sender.m_strAddressType = m_strSenderAddressType;
  sender.m_strEmailAddress = m_strSenderAddress;
  sender.m_EntryID.Copy(m_SenderEntryID);
  sender.LoadAllAddresses(session);
  POSITION pos = sender.m_Addresses.GetStartPosition();
  while (pos != NULL) {
    CString address, type;
    sender.m_Addresses.GetNextAssoc(pos, address, type);
    out.Add(address);
  }
}

void CMapiMessage::GetRecipientAddressMap(CMapiSession* session, CMapStringToString& out) {
  out.RemoveAll();
  for (INT_PTR i = 0; i < m_Recipients.GetSize(); ++i) {
    CMailUser& user = m_Recipients[i];
    user.LoadAllAddresses(session);
    POSITION pos = user.m_Addresses.GetStartPosition();
    while (pos != NULL) {
      CString address, type;
      user.m_Addresses.GetNextAssoc(pos, address, type);
      out[address] = user.m_strDisplayName;
    }
  }
}

BOOL CMapiMessage::SetLongProp(ULONG tag, LONG value) {
  if (m_pMessage == NULL)
    return NoOpenMessage("An attempt was made to set the property of a message without a valid open message.", FALSE);
  SPropValue prop = {};
  prop.ulPropTag = tag;
  prop.Value.l = value;
  HRESULT hr = m_pMessage->SetProps(1, &prop, NULL);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    m_pMessage->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not set a property of a message.");
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  m_bModified = TRUE;
  return TRUE;
}

BOOL CMapiMessage::SaveChanges(BOOL force) {
  if (m_pMessage == NULL)
    return NoOpenMessage("An attempt was made to save changes to a message without a valid open message.", TRUE);
  HRESULT hr = m_pMessage->SaveChanges(force ? FORCE_SAVE : KEEP_OPEN_READWRITE);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    m_pMessage->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not save changes to the message " + m_strSubject);
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  m_bModified = FALSE;
  return TRUE;
}

BOOL CMapiMessage::SetReadFlag(ULONG flags) {
  if (m_pMessage == NULL)
    return NoOpenMessage("An attempt was made to set the property of a message without a valid open message.", FALSE);
  HRESULT hr = m_pMessage->SetReadFlag(flags);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    m_pMessage->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not set the read flag of a message.");
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  return TRUE;
}

BOOL CMapiMessage::OpenRtfStream(CStream& stream, BOOL create, BOOL* notFound, BOOL modify) {
  if (stream.OpenProperty(PR_RTF_COMPRESSED, m_pMessage, create, notFound, modify)) return TRUE;
  m_Status.SetText("Could not open the body of this message.");
  m_Status.AddLine(stream.GetStatusText(), TRUE);
  return FALSE;
}

BOOL CMapiMessage::WrapRtfStream(CStream& compressed, CStream& out, BOOL modify) {
  m_Status.SetText("Could not read the body of this message.");
  ULONG flags = (SupportsUncompressedRtf() ? STORE_UNCOMPRESSED_RTF : 0) | (modify ? MAPI_MODIFY : 0);
  LPSTREAM plain = NULL;
  HRESULT hr = WrapCompressedRTFStream(compressed.GetInterface(), flags, &plain);
  if (SUCCEEDED(hr)) {
    out.Attach(plain);
    return TRUE;
  }
  if (hr == MAPI_E_NOT_FOUND) {
    // Not compressed: the opened stream is the text itself.
    out.Attach(compressed.Detach());
    return TRUE;
  }
  m_Status.AddMapiError(hr, NULL);
  return FALSE;
}

BOOL CMapiMessage::ReadBody(CString& out) {
  CStream compressed;
  CStream text;
  BOOL notFound = FALSE;
  if (!OpenRtfStream(compressed, FALSE, &notFound, FALSE)) {
    if (notFound) {
      GetBodyText(out);
      return TRUE;
    }
  } else if (WrapRtfStream(compressed, text, FALSE)) {
    if (text.ReadText(out)) return TRUE;
    m_Status.SetText(text.GetStatusText());
  }
  m_Status.AddLine("Could not read the body of a message.", FALSE);
  return FALSE;
}

BOOL CMapiMessage::GetBodyText(CString& out) {
  out.Empty();
  if (m_pMessage == NULL)
    return NoOpenMessage("An attempt was made to retrieve the body text of a message without a valid open message.",
                         FALSE);
  ReadProperties(FALSE, NULL);
  GetString(PR_BODY, out);
  return TRUE;
}

CMapiAttachment* CMapiMessage::GetAttachment(int i) const { return m_Attachments.GetAt<CMapiAttachment>(i); }

CMapiMessage* CMapiMessage::GetEmbeddedMessage(int i) const { return m_EmbeddedMessages.GetAt<CMapiMessage>(i); }

void CMapiMessage::CloseAttachments() {
  for (int i = 0; i < m_Attachments.GetCount(); ++i) {
    CMapiAttachment* attachment = GetAttachment(i);
    if (attachment != NULL) attachment->Close();
  }
}

BOOL CMapiMessage::OpenAttachment(ULONG attachNumber, CMapiAttachment* attachment) {
  if (attachment == NULL || !IsKindOfClass(attachment, RUNTIME_CLASS(CMapiAttachment)))
    return NoOpenMessage("An attempt was made to open an attachment without valid information.", TRUE);
  if (m_pMessage == NULL) return NoOpenMessage("An attempt was made to open an attachment without a valid message.", TRUE);
  if (attachment->m_pAttachment != NULL) return TRUE;
  HRESULT hr = m_pMessage->OpenAttach(attachNumber, NULL, MAPI_MODIFY, &attachment->m_pAttachment);
  if (FAILED(hr)) hr = m_pMessage->OpenAttach(attachNumber, NULL, 0, &attachment->m_pAttachment);
  if (FAILED(hr)) {
    attachment->m_pAttachment = NULL;
    LPMAPIERROR error = NULL;
    m_pMessage->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not open one of the attachments of a message.");
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  if (!attachment->ReadProperties()) {
    m_Status.SetText(attachment->GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CMapiMessage::EnumAttachments(BOOL recurse) {
  if (m_Attachments.GetCount() > 0) return TRUE;
  if (m_pMessage == NULL)
    return NoOpenMessage("An attempt was made to enumerate attachments without a valid message.", TRUE);
  IMAPITable* raw = NULL;
  HRESULT hr = m_pMessage->GetAttachmentTable(0, &raw);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    m_pMessage->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not enumerate the attachments of a message.");
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  CMapiTable table(raw);
  if (!table.ReadAllRows()) {
    m_Status.SetText(table.GetStatusText());
    return FALSE;
  }
  static const ULONG kEmbeddedTags[] = {PR_ENTRYID,          PR_PARENT_ENTRYID,        PR_SENDER_NAME,
                                        PR_SENDER_EMAIL_ADDRESS, PR_SENDER_ADDRTYPE,   PR_SUBJECT,
                                        PR_IMPORTANCE,       PR_HASATTACH,             PR_MESSAGE_SIZE,
                                        PR_MESSAGE_DELIVERY_TIME, PR_CLIENT_SUBMIT_TIME, PR_MESSAGE_FLAGS,
                                        PR_MESSAGE_CLASS,    PR_STORE_SUPPORT_MASK};
  for (int r = 0; r < table.GetRowCount(); ++r) {
    LONG number = 0;
    if (!table.GetRow(r)->GetLong(PR_ATTACH_NUM, number)) continue;
    CMapiAttachment* attachment = static_cast<CMapiAttachment*>(m_Attachments.AddNew(NULL));
    if (!OpenAttachment(ULONG(number), attachment) || attachment->IsByReference()) {
      m_Attachments.Delete(attachment);
      continue;
    }
    if (attachment->IsOle()) {
      attachment->ReadOleInformation();
    } else if (attachment->IsEmbeddedMessage()) {
      CMapiMessage* embedded = static_cast<CMapiMessage*>(m_EmbeddedMessages.AddNew(NULL));
      embedded->m_bEmbedded = TRUE;
      CDWordArray tags;
      for (ULONG tag : kEmbeddedTags) tags.Add(tag);
      if (!attachment->OpenEmbeddedMessage(embedded) || !embedded->ReadProperties(FALSE, &tags)) {
        m_EmbeddedMessages.Delete(embedded);
        m_Attachments.Delete(attachment);
        continue;
      }
      if (recurse) embedded->EnumAttachments(TRUE);
      // The embedded message owns the attachment that holds it from now on.
      attachment->Close();
      for (int i = 0; i < m_Attachments.GetCount(); ++i)
        if (m_Attachments.GetObjectAt(i) == attachment) m_Attachments.RemoveAt(i);
      embedded->m_pOwnerAttachment = attachment;
      continue;
    } else if (!attachment->IsByValue()) {
      m_Attachments.Delete(attachment);
      continue;
    }
    attachment->Close();
  }
  return TRUE;
}
