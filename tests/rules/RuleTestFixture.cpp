// The rule tests' message fixture on the stand-in store.
#include "tests/rules/RuleTestFixture.h"

#include "corelib/CDateTimeFormat.h"
#include "platform/win/Clock.h"

namespace zbtest {

void RuleTest::SetUp() {
  // The base class goes first because the folder and the session borrowed below come from it.
  MapiTest::SetUp();
  // The clock counts in microseconds, hence the factor of one million on the seconds.
  platform::Clock::MakeVirtual(Now().GetTime() * 1000000);
  folder_ = MakeFolder("Rules");
  session_wrapper_.Borrow(session_);
}

void RuleTest::TearDown() {
  // Undoes SetUp in reverse: the wrapper lets go of the borrowed session and the folder is
  // released before the base class ends the session itself.
  session_wrapper_.Logoff();
  if (folder_ != nullptr) folder_->Release();
  platform::Clock::MakeReal();
  MapiTest::TearDown();
}

SPropValue TimeValue(ULONG tag, const CTime& time) {
  SPropValue v = {};
  v.ulPropTag = tag;
  // A FILETIME counts steps of 100 nanoseconds from 1601, and 11644473600 is the number of seconds
  // from then to 1970. A time of 0 therefore gives 116444736000000000.
  const unsigned long long ticks = (static_cast<unsigned long long>(time.GetTime()) + 11644473600ULL) * 10000000ULL;
  v.Value.ft.dwLowDateTime = DWORD(ticks & 0xFFFFFFFF);
  v.Value.ft.dwHighDateTime = DWORD(ticks >> 32);
  return v;
}

std::unique_ptr<CMapiMessage> RuleTest::Make(const MessageRecipe& recipe) {
  std::vector<SPropValue> props = recipe.props;
  if (!recipe.senderName.empty()) props.push_back(TextValue(PR_SENDER_NAME, recipe.senderName.c_str()));
  if (!recipe.senderAddress.empty()) {
    props.push_back(TextValue(PR_SENDER_EMAIL_ADDRESS, recipe.senderAddress.c_str()));
    props.push_back(TextValue(PR_SENDER_ADDRTYPE, "SMTP"));
  }
  if (!recipe.body.empty()) props.push_back(TextValue(PR_BODY, recipe.body.c_str()));
  std::vector<char*> categories;
  // The loop variable must stay a reference: the pointers lead into the recipe's own strings, and
  // a copy would be gone before AddMessage reads them.
  for (const std::string& c : recipe.categories) categories.push_back(const_cast<char*>(c.c_str()));
  if (!categories.empty()) {
    SPropValue v = {};
    // The low half, 0x101E, is the MAPI type for several 8-bit strings, so the value has to go
    // into MVszA.
    v.ulPropTag = 0x8039101E;
    v.Value.MVszA.cValues = ULONG(categories.size());
    v.Value.MVszA.lppszA = categories.data();
    props.push_back(v);
  }
  if (recipe.delivered.GetTime() != 0) props.push_back(TimeValue(PR_MESSAGE_DELIVERY_TIME, recipe.delivered));
  std::string id = AddMessage(folder_, recipe.subject, props);
  LPMESSAGE raw = OpenMessage(id);
  // Set again on the object that saves last, so that a size given by the test is kept.
  if (!recipe.props.empty()) {
    raw->SetProps(ULONG(recipe.props.size()), const_cast<SPropValue*>(recipe.props.data()), nullptr);
  }
  if (!recipe.recipients.empty()) AddRecipients(raw, recipe.recipients);
  for (const std::string& name : recipe.attachments) {
    ULONG number = 0;
    LPATTACH attach = nullptr;
    raw->CreateAttach(nullptr, 0, &number, &attach);
    SPropValue a[2] = {LongValue(PR_ATTACH_METHOD, ATTACH_BY_VALUE), TextValue(PR_ATTACH_LONG_FILENAME, name.c_str())};
    attach->SetProps(2, a, nullptr);
    attach->SaveChanges(0);
    attach->Release();
  }
  if (!recipe.rtf.empty()) {
    LPUNKNOWN unk = nullptr;
    raw->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, &unk);
    LPSTREAM packed = static_cast<LPSTREAM>(unk);
    LPSTREAM text = nullptr;
    WrapCompressedRTFStream(packed, MAPI_MODIFY, &text);
    text->Write(recipe.rtf.data(), ULONG(recipe.rtf.size()), nullptr);
    // The wrapper compresses what is written into the packed stream, so it is committed and
    // released first, then the packed stream, and the message is saved last.
    text->Commit(0);
    text->Release();
    packed->Commit(0);
    packed->Release();
  }
  raw->SaveChanges(0);
  auto message = std::make_unique<CMapiMessage>();
  // The wrapper takes over the open message, which is why it isn't released here.
  message->m_pMessage = raw;
  message->ReadProperties(FALSE, nullptr);
  return message;
}

CString RuleTest::Stamp() const { return FormatDateTime(CTime::GetCurrentTime()); }

}  // namespace zbtest
