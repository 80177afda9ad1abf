// Messages on the stand-in store: members, recipients read once for every later filter, body
// from compressed RTF or PR_BODY, changes, and attachments with an embedded message.
#include "corelib/CMapiMessage.h"

#include "corelib/CMapiAttachment.h"
#include "platform/mapi/MapiFaults.h"
#include "tests/corelib/MapiTestFixture.h"

namespace {

using zbtest::LongValue;
using zbtest::MapiTest;
using zbtest::TextValue;

// Fixture that gives each test its own open folder "Msgs", in which the test stores its messages
// and then reads them back through CMapiMessage.
class CMapiMessageTest : public MapiTest {
 protected:
  void SetUp() override {
    MapiTest::SetUp();
    folder_ = MakeFolder("Msgs");
  }
  // The folder is released while the base fixture is still up. The null check matters because
  // googletest runs TearDown even when SetUp stopped early, before the folder was made.
  void TearDown() override {
    if (folder_ != nullptr) folder_->Release();
    MapiTest::TearDown();
  }
  // A message object opened on a stored message, as a folder would hand it out.
  void Open(CMapiMessage& message, const std::string& id) {
    message.m_pMessage = OpenMessage(id);
    // ASSERT only leaves this helper, so after a failure here the calling test goes on with a
    // message that has no interface.
    ASSERT_NE(message.m_pMessage, nullptr);
  }
  // Saves run from the inside out: the embedded message, then the attachment. Saving the outer
  // message is left to the caller, and without that step the attachment does not reach the store.
  // A non-null embedded also asks for a nested message; its reference is released here, so the
  // caller must not use the pointer it gets back.
  void AddAttachment(LPMESSAGE message, LONG method, const char* name, LPMESSAGE* embedded = nullptr) {
    ULONG number = 0;
    LPATTACH attach = nullptr;
    ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, &attach), S_OK);
    SPropValue props[2] = {LongValue(PR_ATTACH_METHOD, method), TextValue(PR_ATTACH_LONG_FILENAME, name)};
    attach->SetProps(2, props, nullptr);
    if (embedded != nullptr) {
      LPUNKNOWN unk = nullptr;
      // A new attachment has no data object yet, so MAPI_CREATE is needed. The interface ID asked
      // for is what makes the cast to LPMESSAGE below valid.
      ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, &unk), S_OK);
      *embedded = static_cast<LPMESSAGE>(unk);
      SPropValue subject = TextValue(PR_SUBJECT, "Forwarded");
      (*embedded)->SetProps(1, &subject, nullptr);
      // The nested call passes no embedded pointer, so the recursion ends after one level.
      AddAttachment(*embedded, ATTACH_BY_VALUE, "inner.txt");
      (*embedded)->SaveChanges(0);
      (*embedded)->Release();
    }
    attach->SaveChanges(0);
    attach->Release();
  }
  LPMAPIFOLDER folder_ = nullptr;
};

TEST_F(CMapiMessageTest, MembersFromTheMessage) {
  std::string id = AddMessage(folder_, "NDR",
                              {TextValue(PR_SENDER_NAME, "Mail Delivery Subsystem"), LongValue(PR_IMPORTANCE, 2),
                               LongValue(PR_MESSAGE_FLAGS, MSGFLAG_READ | MSGFLAG_FROMME)});
  LPMESSAGE raw = OpenMessage(id);
  // The message really holds an attachment, so the m_bHasAttachment check below tests the rule for
  // delivery reports and not just an empty message.
  AddAttachment(raw, ATTACH_BY_VALUE, "report.txt");
  raw->SaveChanges(0);
  raw->Release();

  CMapiMessage message;
  // Without an interface the call must fail with a text of its own; the same object is then opened
  // and used, so the failed call must leave it usable.
  EXPECT_FALSE(message.ReadProperties(FALSE, nullptr));
  EXPECT_EQ(message.GetStatusText(),
            "An attempt was made to read the properties of a message without a valid open message.");
  Open(message, id);
  ASSERT_TRUE(message.ReadProperties(FALSE, nullptr));
  EXPECT_EQ(message.m_strSubject, "NDR");
  EXPECT_EQ(message.m_nImportance, 2);
  EXPECT_TRUE(message.m_bRead);
  EXPECT_TRUE(message.m_bFromMe);
  EXPECT_FALSE(message.m_bUnsent);
  EXPECT_FALSE(message.m_bHasAttachment);  // a delivery report never counts its attachment
  EXPECT_EQ(message.m_EntryID.GetSize(), int(id.size()));
  // Without a delivery time the default stays, however often the members are filled.
  CTime before = message.m_DeliveryTime;
  message.FillMembers(&message);
  message.FillMembers(&message);
  EXPECT_EQ(message.m_DeliveryTime.GetTime(), before.GetTime());
  // 1979 is the year of the default time, which tells a reader that no delivery time was found.
  EXPECT_EQ(before.GetYear(), 1979);
}

TEST_F(CMapiMessageTest, RecipientsReadOnceServeEveryFilter) {
  std::string id = AddMessage(folder_, "People");
  LPMESSAGE raw = OpenMessage(id);
  // The four cases are a plain Cc, a name wrapped in quotes, a name with only a closing quote, and
  // a recipient without an address.
  zbtest::AddRecipients(raw, {{"Cc Person", "cc@example.com", MAPI_CC},
                              {"'Quoted'", "to@example.com", MAPI_TO},
                              {"Tail'", "bcc@example.com", MAPI_BCC},
                              {"No Address", "", MAPI_TO}});
  raw->SaveChanges(0);
  raw->Release();

  CMapiMessage message;
  Open(message, id);
  CDWordArray toOnly;
  toOnly.Add(MAPI_TO);
  // Two recipients are MAPI_TO, but the one without an address is kept out of m_Recipients and
  // appears only in m_RecipientNames, hence the sizes 1 and 2. The pair of quotes around "Quoted"
  // is stripped.
  ASSERT_TRUE(message.ReadRecipients(&toOnly));
  ASSERT_EQ(message.m_Recipients.GetSize(), 1);
  EXPECT_EQ(message.m_Recipients[0].m_strDisplayName, "Quoted");
  ASSERT_EQ(message.m_RecipientNames.GetSize(), 2);
  EXPECT_EQ(message.m_RecipientNames[1], "No Address");

  // A later reader without a filter still sees the Cc and Bcc recipients.
  CMapStringToPtr map;
  ASSERT_TRUE(message.MapRecipients(nullptr, map, nullptr, FALSE));
  EXPECT_EQ(map.GetCount(), 3);
  void* user = nullptr;
  // The address was stored in lower case and is found by its upper-case spelling, so callers have
  // to look up with upper-case keys. The map holds 3 entries because the recipient without an
  // address has no key.
  ASSERT_TRUE(map.Lookup("BCC@EXAMPLE.COM", user));
  // A single quote at the end is no pair, so it stays part of the name.
  EXPECT_EQ(static_cast<CMailUser*>(user)->m_strDisplayName, "Tail'");
  // Four names, not six: the two gathered by the filtered read are not counted again.
  EXPECT_EQ(message.m_RecipientNames.GetSize(), 4);

  CMapiMessage closed;
  EXPECT_FALSE(closed.ReadRecipients(nullptr));
  EXPECT_EQ(closed.GetStatusText(), "An attempt was made to retrieve the recipient list of a message without a valid "
                                    "open message.\n" + GetSupportText());
}

TEST_F(CMapiMessageTest, BodyFromCompressedRtfAndFromPlainText) {
  std::string plain = AddMessage(folder_, "Plain", {TextValue(PR_BODY, "just text")});
  CMapiMessage message;
  Open(message, plain);
  CString body;
  ASSERT_TRUE(message.ReadBody(body));
  EXPECT_EQ(body, "just text");

  std::string rich = AddMessage(folder_, "Rich");
  LPMESSAGE raw = OpenMessage(rich);
  LPUNKNOWN unk = nullptr;
  // The message has no compressed RTF yet, so the stream must be created. It takes the packed
  // bytes, while the wrapper made from it accepts plain RTF.
  ASSERT_EQ(raw->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, &unk), S_OK);
  LPSTREAM packed = static_cast<LPSTREAM>(unk);
  LPSTREAM text = nullptr;
  ASSERT_EQ(WrapCompressedRTFStream(packed, MAPI_MODIFY, &text), S_OK);
  // The text is 7 + 1500 + 1 = 1508 characters long, and the whole of it must come back from
  // ReadBody.
  std::string rtf = "{\\rtf1 " + std::string(1500, 'x') + "}";
  text->Write(rtf.data(), ULONG(rtf.size()), nullptr);
  // The order matters: the wrapper is committed and released first so that its packed output is in
  // the inner stream, then that stream is committed, then the message is saved.
  text->Commit(0);
  text->Release();
  packed->Commit(0);
  packed->Release();
  raw->SaveChanges(0);
  raw->Release();
  CMapiMessage richMessage;
  Open(richMessage, rich);
  ASSERT_TRUE(richMessage.ReadBody(body)) << richMessage.GetStatusText();
  // ReadBody hands back the RTF source with its control words, not the text extracted from it.
  EXPECT_EQ(body, rtf.c_str());

  // With the property refused, the status text stacks one line for each level, outermost first.
  // Find must return 0, so only the start is compared and the details that follow are left open.
  platform::MapiFaults::Arm("IMessage::OpenProperty", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(richMessage.ReadBody(body));
  EXPECT_EQ(richMessage.GetStatusText().Find("Could not read the body of a message.\nCould not open the body of this "
                                             "message.\nCould not open a property of this object."),
            0);
}

TEST_F(CMapiMessageTest, ChangesAreSavedAndKeepTheMessageOpen) {
  std::string id = AddMessage(folder_, "Change");
  CMapiMessage message;
  EXPECT_FALSE(message.SetLongProp(PR_IMPORTANCE, 2));
  EXPECT_EQ(message.GetStatusText(), "An attempt was made to set the property of a message without a valid open message.");
  Open(message, id);
  ASSERT_TRUE(message.SetLongProp(PR_IMPORTANCE, 0));
  EXPECT_TRUE(message.m_bModified);
  ASSERT_TRUE(message.SaveChanges(FALSE));
  EXPECT_FALSE(message.m_bModified);
  // A second change and save on the same object works only if the first SaveChanges left the
  // interface open for writing.
  ASSERT_TRUE(message.SetLongProp(PR_IMPORTANCE, 2));
  ASSERT_TRUE(message.SaveChanges(FALSE));
  ASSERT_TRUE(message.SetReadFlag(SUPPRESS_RECEIPT));
  // A second object reads the values back, so they come from the store and not from members that
  // the first object has kept.
  CMapiMessage again;
  Open(again, id);
  ASSERT_TRUE(again.ReadProperties(FALSE, nullptr));
  EXPECT_EQ(again.m_nImportance, 2);
  EXPECT_TRUE(again.m_bRead);

  // The members must be read first, because the failure text below names the message by its
  // subject.
  ASSERT_TRUE(message.ReadProperties(FALSE, nullptr));
  platform::MapiFaults::Arm("IMessage::SaveChanges", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(message.SaveChanges(TRUE));
  EXPECT_EQ(message.GetStatusText().Find("Could not save changes to the message Change\n"), 0);
}

TEST_F(CMapiMessageTest, AttachmentsDescendIntoEmbeddedMessages) {
  std::string id = AddMessage(folder_, "Outer");
  LPMESSAGE raw = OpenMessage(id);
  AddAttachment(raw, ATTACH_BY_VALUE, "file.txt");
  // An attachment by reference shows up in neither list: three are added, yet one attachment and
  // one embedded message are counted.
  AddAttachment(raw, ATTACH_BY_REFERENCE, "link.txt");
  LPMESSAGE embedded = nullptr;
  AddAttachment(raw, ATTACH_EMBEDDED_MSG, "Forwarded", &embedded);
  ASSERT_EQ(raw->SaveChanges(0), S_OK);
  raw->Release();

  CMapiMessage message;
  Open(message, id);
  ASSERT_TRUE(message.EnumAttachments()) << message.GetStatusText();
  ASSERT_EQ(message.GetAttachmentCount(), 1);
  EXPECT_EQ(message.GetAttachment(0)->m_strName, "file.txt");
  EXPECT_EQ(message.GetAttachment(0)->m_pAttachment, nullptr);  // closed after reading
  ASSERT_EQ(message.GetEmbeddedMessageCount(), 1);
  CMapiMessage* inner = message.GetEmbeddedMessage(0);
  EXPECT_EQ(inner->m_strSubject, "Forwarded");
  ASSERT_EQ(inner->GetAttachmentCount(), 1);
  EXPECT_EQ(inner->GetAttachment(0)->m_strName, "inner.txt");
  // The embedded message keeps a pointer to the attachment it came out of, and that attachment
  // still carries its name.
  ASSERT_NE(inner->m_pOwnerAttachment, nullptr);
  EXPECT_EQ(inner->m_pOwnerAttachment->m_strName, "Forwarded");
  EXPECT_EQ(message.GetAttachment(1), nullptr);

  // The second call succeeds without asking for the attachment table again, so the lists are built
  // once per message object.
  int calls = platform::MapiFaults::Calls("IMessage::GetAttachmentTable");
  EXPECT_TRUE(message.EnumAttachments());
  EXPECT_EQ(platform::MapiFaults::Calls("IMessage::GetAttachmentTable"), calls);

  // Without recursion the embedded message is listed but its own attachments are not read.
  CMapiMessage shallow;
  Open(shallow, id);
  ASSERT_TRUE(shallow.EnumAttachments(FALSE));
  ASSERT_EQ(shallow.GetEmbeddedMessageCount(), 1);
  EXPECT_EQ(shallow.GetEmbeddedMessage(0)->GetAttachmentCount(), 0);
}

}  // namespace
