// Rule conditions: every catalogue type passing and failing on a message of the stand-in store
// with its trace lines and report paragraph, exceptions inverted; the word and address
// matching; the text forms of every editor kind; descriptions.
#include "rules/CKLVRuleCondition.h"

#include <functional>

#include "corelib/CBinaryValue.h"
#include "corelib/CDateTimeFormat.h"
#include "tests/rules/RuleTestFixture.h"

namespace {

using zbtest::LongValue;
using zbtest::MessageRecipe;
using zbtest::TextValue;

// Used for the failing message of type 19: my address is among the recipients, but neither as To
// nor as Cc.
const LONG kBcc = 3;

// Appends to the people already there, so the first call makes GetUser(0). Only the three plain
// members are set; a test that needs entries in the address maps adds them itself.
void AddPerson(CKLVRuleCondition& c, const char* name, const char* address) {
  CMailUser* user = c.m_People.AddUser();
  user->m_strDisplayName = name;
  user->m_strAddressType = "SMTP";
  user->m_strEmailAddress = address;
}

// One catalogue type with a message that satisfies it and one that does not. The same setup serves
// both messages, so the result can differ only through the message.
struct ConditionCase {
  int type;
  BOOL sentByMe;
  // May be empty for a type that needs no value, so it has to be tested before it is called.
  std::function<void(CKLVRuleCondition&)> setup;
  MessageRecipe pass;
  MessageRecipe fail;  // subject "-": the type never holds, so only the failing message is tried
  const char* passExplanation;
  // The text expected after "This Message: " in the report. Null means that the report of the
  // failing message is not compared, as for type 20.
  const char* failExplanation;
  // Each entry is the text that follows a time stamp, with its line break. An empty list expects a
  // trace of the one "* Done" line.
  std::vector<const char*> passSteps;  // without the final "* Done"
};

const MessageRecipe kPlain{"Plain"};

// The recipes of a pair share their subject wherever the subject is not what the type tests, so
// only the sender, recipient, attachment or property in question separates pass from fail.
std::vector<ConditionCase> Cases() {
  // The returned function keeps the pointer and not a copy of the text, so it must be given a
  // string literal or something else that lives as long as the table.
  auto words = [](const char* w) { return [w](CKLVRuleCondition& c) { c.m_strWords = w; }; };
  auto me = [](std::vector<std::tuple<std::string, std::string, LONG>> r) {
    MessageRecipe m{"To me"};
    m.recipients = std::move(r);
    return m;
  };
  MessageRecipe fromAnn{"Hi"}, fromBob{"Hi"};
  fromAnn.senderName = "Ann Lee";
  fromAnn.senderAddress = "ann@x.com";
  fromBob.senderName = "Bob";
  fromBob.senderAddress = "bob@y.org";
  MessageRecipe toAnn{"Out"}, toBob{"Out"};
  toAnn.recipients = {{"Ann Lee", "ann@x.com", MAPI_TO}};
  toBob.recipients = {{"Bob", "bob@y.org", MAPI_TO}};
  MessageRecipe body{"B"}, noBody{"B"};
  body.body = "Lunch at noon";
  noBody.body = "Dinner";
  MessageRecipe report{"A"}, photo{"A"};
  report.attachments = {"report.txt"};
  photo.attachments = {"photo.jpg"};
  MessageRecipe pdf{"F"}, doc{"F"};
  pdf.attachments = {"a.pdf"};
  doc.attachments = {"a.doc"};
  MessageRecipe work{"C"}, home{"C"};
  work.categories = {"Home", "Work"};
  home.categories = {"Home"};
  MessageRecipe inSpan{"D"}, afterSpan{"D"};
  inSpan.delivered = CTime(2020, 6, 1, 9, 0, 0);
  afterSpan.delivered = CTime(2021, 6, 1, 9, 0, 0);
  auto props = [](const char* subject, std::vector<SPropValue> p) {
    MessageRecipe m{subject};
    m.props = std::move(p);
    return m;
  };
  // The subject "-" is the mark that the test looks for to leave out the passing half.
  const MessageRecipe never{"-"};
  const char* retrieving = ": * Retrieving message recipients...\n";
  // Fits the passing messages that leave one address after the To or Cc choice. Type 17 spells out
  // its own line with 0, because its message has me on Cc and only To addresses are counted.
  const char* total = ": * Total addresses: 1\n";
  const char* comparing = ": * Comparing addresses...\n";
  // Types run from 0 to 25, each once. Some pairs pin down a finer point: type 6 takes "sale" in
  // "Sale today" but not inside "Wholesale", type 7 compares attachment names without their
  // extension, and type 20 fails as soon as somebody else is on Cc. Where the explanation is "",
  // the report still has its "This Message: " line, with nothing after it.
  return {
      {0, FALSE, [](CKLVRuleCondition& c) { AddPerson(c, "Ann Lee", "ann@x.com"); }, fromAnn, fromBob,
       "This message was sent by 'Ann Lee [ann@x.com]'.", "This message was sent by 'Bob [bob@y.org]'.",
       {": * Checking condition 'from people'...\n"}},
      {1, TRUE, [](CKLVRuleCondition& c) { AddPerson(c, "Ann Lee", "ann@x.com"); }, toAnn, toBob,
       "This message was sent to: Ann Lee [ANN@X.COM]; ", "This message was sent to: Bob [BOB@Y.ORG]; ",
       {": * Checking condition 'sent to people'...\n", ": * Retrieving condition addresses...\n", retrieving, total,
        comparing}},
      {2, TRUE, words("x.com"), toAnn, toBob, "This message was sent to: Ann Lee [ann@x.com]; ",
       "This message was sent to: Bob [bob@y.org]; ",
       {": * Checking condition 'words in recipient'...\n", retrieving, ": * Retrieving recipient addresses...\n",
        comparing}},
      {3, FALSE, words("x.com"), fromAnn, fromBob, "This message was sent by 'Ann Lee [ann@x.com]; ",
       "This message was sent by 'Bob [bob@y.org]; ",
       {": * Checking condition 'words in sender'...\n", ": * Retrieving sender addresses...\n",
        ": * Comparing sender addresses...\n"}},
      {4, FALSE, words("invoice"), MessageRecipe{"Your Invoice"}, MessageRecipe{"Hello"},
       "This message has the subject 'Your Invoice'.", "This message has the subject 'Hello'.", {}},
      {5, FALSE, words("lunch"), body, noBody, "", "", {}},
      {6, FALSE, words("sale"), MessageRecipe{"Sale today"}, MessageRecipe{"Wholesale prices"},
       "This message has the subject 'Sale today'.", "This message has the subject 'Wholesale prices'.", {}},
      {7, FALSE, words("report"), report, photo, "The names of the attachments in this message are: 'report' ",
       "The names of the attachments in this message are: 'photo' ", {}},
      {8, FALSE, words("High"), props("I", {LongValue(PR_IMPORTANCE, 2)}), props("I", {LongValue(PR_IMPORTANCE, 1)}),
       "This message has the importance: High.", "This message has the importance: Normal.", {}},
      {9, FALSE, words("Private"), props("S", {LongValue(PR_SENSITIVITY, 2)}),
       props("S", {LongValue(PR_SENSITIVITY, 0)}), "This message has the sensitivity: Private.",
       "This message has the sensitivity: Normal.", {}},
      {10, FALSE, [](CKLVRuleCondition& c) { c.m_SelectedValues.Add("Work"); }, work, home,
       "This message belongs to the categories: Home; Work; ", "This message belongs to the categories: Home; ", {}},
      {11, FALSE,
       [](CKLVRuleCondition& c) {
         // Both bounds count whole kilobytes: 1024 bytes are 1 KB and lie within 1 to 2, while
         // 3072 bytes are 3 KB and lie above.
         c.m_nSizeMinimum = 1;
         c.m_nSizeMaximum = 2;
       },
       props("Z", {LongValue(PR_MESSAGE_SIZE, 1024)}), props("Z", {LongValue(PR_MESSAGE_SIZE, 3072)}),
       "The size of this message is 1 KB.", "The size of this message is 3 KB.", {}},
      {12, FALSE, [](CKLVRuleCondition& c) { c.m_SelectedValues.Add(" pdf "); }, pdf, doc,
       "Types of attachments found: pdf; ", "Types of attachments found: doc; ", {}},
      {13, FALSE, words("x"), never, kPlain, "", "", {}},
      {14, FALSE, [](CKLVRuleCondition& c) { c.m_nNumber = 3; }, never, kPlain, "", "", {}},
      {15, FALSE, [](CKLVRuleCondition& c) { c.m_nNumber = 3; }, never, kPlain, "", "", {}},
      {16, FALSE, nullptr, me({{"Me", "me@example.com", MAPI_TO}}), me({{"Me", "me@example.com", MAPI_CC}}),
       "This message was sent to: Me [ME@EXAMPLE.COM]; ", "This message was sent to: ",
       {": * Checking condition 'to me'...\n", retrieving, total, comparing}},
      {17, FALSE, nullptr, me({{"Me", "me@example.com", MAPI_CC}}), me({{"Me", "me@example.com", MAPI_TO}}),
       "This message was sent to: ", "This message was sent to: Me [ME@EXAMPLE.COM]; ",
       {": * Checking condition 'not to me'...\n", retrieving, ": * Total addresses: 0\n", comparing}},
      {18, FALSE, nullptr, me({{"Me", "me@example.com", MAPI_CC}}), me({{"Me", "me@example.com", MAPI_TO}}),
       "This message was sent to: Me [ME@EXAMPLE.COM]; ", "This message was sent to: ",
       {": * Checking condition 'cc me'...\n", retrieving, total, comparing}},
      {19, FALSE, nullptr, me({{"Me", "me@example.com", MAPI_CC}}), me({{"Me", "me@example.com", kBcc}}),
       "This message was sent to: Me [ME@EXAMPLE.COM]; ", "This message was sent to: ",
       {": * Checking condition 'to or cc me'...\n", retrieving, total, comparing}},
      {20, FALSE, nullptr, me({{"Me", "me@example.com", MAPI_TO}}),
       me({{"Me", "me@example.com", MAPI_TO}, {"Other", "o@example.com", MAPI_CC}}),
       "This message was sent to: Me [ME@EXAMPLE.COM]; ", nullptr,
       {": * Checking condition 'to me only'...\n", retrieving, total, comparing}},
      {21, FALSE, words("X-Spam"), props("H", {TextValue(PR_TRANSPORT_MESSAGE_HEADERS, "X-Spam: yes")}),
       props("H", {TextValue(PR_TRANSPORT_MESSAGE_HEADERS, "Received: a")}), "", "", {}},
      {22, FALSE, words("Reply"), props("F", {TextValue(0x802C001E, "Reply")}), kPlain,
       "This message has been flagged for 'Reply'.", "This message has not been flagged.", {}},
      {23, FALSE, nullptr, never, kPlain, "", "", {}},
      {24, FALSE, nullptr, report, kPlain, "This message has attachments", "This message does not have any attachments",
       {}},
      {25, FALSE,
       [](CKLVRuleCondition& c) {
         // The span covers the whole of 2020, so delivery on 1 June 2020 is inside and the same
         // day in 2021 is outside.
         c.m_SpanStart = CTime(2020, 1, 1, 0, 0, 0);
         c.m_SpanEnd = CTime(2020, 12, 31, 23, 59, 59);
       },
       inSpan, afterSpan, "", "", {}},
  };
}

// Shared by the parameterised test and the single tests below. Run does the evaluation, and
// Paragraph builds the report text to compare it with.
class ConditionCatalogueTest : public zbtest::RuleTest {
 protected:
  // Evaluates a fresh condition (or exception) of the case's type on the message.
  BOOL Run(const ConditionCase& c, BOOL exception, CMapiMessage* message, CString* report, CString* trace) {
    CKLVRuleCondition condition;
    // Set ahead of SetType, because SetType already puts "except " in front of the description of
    // an exception.
    condition.m_bException = exception;
    condition.SetType(c.type, nullptr, "");
    if (c.setup) c.setup(condition);
    // The exception runs pass null for both report and trace, so Evaluate has to work without
    // either.
    condition.m_pReport = report;
    CStringArray own;
    // The address that counts as mine. The recipes for types 16 to 20 use the same one.
    own.Add("me@example.com");
    return condition.Evaluate(&session_wrapper_, message, c.sentByMe, &own, FALSE, trace);
  }
  CString Paragraph(const ConditionCase& c, const char* explanation, BOOL passed) {
    // Takes the description from a second condition set up in the same way, so a case states only
    // its explanation. It never sets m_bException, so it fits only the report of an ordinary
    // condition.
    CKLVRuleCondition condition;
    condition.SetType(c.type, nullptr, "");
    if (c.setup) c.setup(condition);
    return CString("\n\n   Condition: ") + condition.GetDescriptionText() + "\nThis Message: " + explanation +
           (passed ? "\n   Pass/Fail: PASSED" : "\n   Pass/Fail: FAILED");
  }
};

void PrintTo(const ConditionCase& c, std::ostream* out) { *out << "type " << c.type; }

// One named test per catalogue type, so that each runs and fails on its own.
class ConditionTypeTest : public ConditionCatalogueTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTypeTest, PassesAndFailsWithItsTraceAndReport) {
  const ConditionCase& c = GetParam();
  // Types that never hold have no passing message, but their failing half below still runs.
  if (std::string(c.pass.subject) != "-") {
    auto message = Make(c.pass);
    CString report, trace;
    EXPECT_TRUE(Run(c, FALSE, message.get(), &report, &trace));
    EXPECT_EQ(report, Paragraph(c, c.passExplanation, TRUE));
    CString steps;
    // Every step carries its own stamp, and the closing "* Done" has no line break after it.
    for (const char* step : c.passSteps) steps += Stamp() + step;
    EXPECT_EQ(trace, steps + Stamp() + ": * Done");
    EXPECT_FALSE(Run(c, TRUE, message.get(), nullptr, nullptr)) << "an exception that holds blocks the rule";
  }
  auto message = Make(c.fail);
  CString report;
  EXPECT_FALSE(Run(c, FALSE, message.get(), &report, nullptr));
  if (c.failExplanation != nullptr) {
    // The same message must fail the condition here and let the exception through below, which
    // shows that only the flag turns the result round.
    EXPECT_EQ(report, Paragraph(c, c.failExplanation, FALSE));
  }
  EXPECT_TRUE(Run(c, TRUE, message.get(), nullptr, nullptr)) << "an exception that does not hold lets it through";
}

INSTANTIATE_TEST_SUITE_P(EveryType, ConditionTypeTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ConditionCase>& info) {
                           // Googletest needs unique names within a suite, so a second case for
                           // the same type would clash here.
                           return "Type" + std::to_string(info.param.type);
                         });

TEST_F(ConditionCatalogueTest, SentByMeDecidesThePeopleAndAddressTypes) {
  MessageRecipe recipe{"Hi"};
  recipe.senderName = "Ann Lee";
  recipe.senderAddress = "ann@x.com";
  recipe.recipients = {{"Me", "me@example.com", MAPI_TO}, {"Ann Lee", "ann@x.com", MAPI_TO}};
  auto message = Make(recipe);
  for (const ConditionCase& c : Cases()) {
    if (c.type != 0 && c.type != 3 && c.type != 16) continue;
    CKLVRuleCondition condition;
    condition.SetType(c.type, nullptr, "");
    // Type 16 has no setup, and calling an empty std::function throws. void() gives the other
    // branch the same type as the call.
    c.setup ? c.setup(condition) : void();
    CStringArray own;
    own.Add("me@example.com");
    EXPECT_TRUE(condition.Evaluate(&session_wrapper_, message.get(), FALSE, &own, FALSE, nullptr)) << c.type;
    EXPECT_FALSE(condition.Evaluate(&session_wrapper_, message.get(), TRUE, &own, FALSE, nullptr)) << c.type;
  }
  // "sent to" and words in the recipients look only at what I sent.
  CKLVRuleCondition sentTo;
  // Ann is on the To line of this message, so it is the FALSE for sentByMe that makes the
  // condition fail, and the report has to say so.
  sentTo.SetType(1, nullptr, "");
  AddPerson(sentTo, "Ann Lee", "ann@x.com");
  CString report;
  sentTo.m_pReport = &report;
  EXPECT_FALSE(sentTo.Evaluate(&session_wrapper_, message.get(), FALSE, nullptr, FALSE, nullptr));
  EXPECT_NE(report.Find("This message was not sent by any of your listed e-mail addresses."), -1);
}

TEST_F(ConditionCatalogueTest, RecipientTestsSeeCcOnlyWhenNotToOnly) {
  MessageRecipe recipe{"Out"};
  recipe.recipients = {{"Bob", "bob@y.org", MAPI_TO}, {"Ann Lee", "ann@x.com", MAPI_CC}};
  auto message = Make(recipe);
  for (int type : {1, 2}) {
    CKLVRuleCondition c;
    c.SetType(type, nullptr, "");
    AddPerson(c, "Ann Lee", "ann@x.com");
    // The condition gets both a person and words, so the same lines serve type 1, which compares
    // people, and type 2, which searches the recipients for words.
    c.m_strWords = "x.com";
    // The fifth argument limits the test to To recipients. Ann is on Cc, so with TRUE only Bob is
    // left and neither type finds a match; with FALSE both do.
    EXPECT_FALSE(c.Evaluate(&session_wrapper_, message.get(), TRUE, nullptr, TRUE, nullptr)) << type;
    EXPECT_TRUE(c.Evaluate(&session_wrapper_, message.get(), TRUE, nullptr, FALSE, nullptr)) << type;
  }
  // The To-only pass left the message's own recipient list whole.
  EXPECT_EQ(message->m_Recipients.GetSize(), 2);
}

TEST_F(ConditionCatalogueTest, SentToChoiceAnyAllOnly) {
  MessageRecipe both{"Out"}, extra{"Out"};
  both.recipients = {{"Ann", "ann@x.com", MAPI_TO}, {"Bob", "bob@y.org", MAPI_CC}};
  extra.recipients = {{"Ann", "ann@x.com", MAPI_TO}, {"Bob", "bob@y.org", MAPI_TO}, {"Cy", "cy@z.net", MAPI_TO}};
  MessageRecipe onlyAnn{"Out"};
  onlyAnn.recipients = {{"Ann", "ann@x.com", MAPI_TO}};
  auto mBoth = Make(both), mExtra = Make(extra), mAnn = Make(onlyAnn);
  // With Ann and Bob in the condition, choice 0 needs one of them, 1 needs both, and 2 needs both
  // and nobody else. Cy therefore does no harm under 1 but fails 2, and Ann alone passes 0 but
  // fails 1.
  struct {
    int choice;
    CMapiMessage* message;
    BOOL expected;
  } rows[] = {{0, mAnn.get(), TRUE},   {1, mAnn.get(), FALSE},   {1, mBoth.get(), TRUE},
              {2, mBoth.get(), TRUE},  {2, mExtra.get(), FALSE}, {1, mExtra.get(), TRUE}};
  for (const auto& row : rows) {
    CKLVRuleCondition c;
    c.SetType(1, nullptr, "");
    AddPerson(c, "Ann", "ann@x.com");
    // Written in capitals while the messages have it in small letters, so the rows that need Bob
    // also show that case is ignored.
    AddPerson(c, "Bob", "BOB@Y.ORG");
    c.m_nChoice = row.choice;
    EXPECT_EQ(c.Evaluate(&session_wrapper_, row.message, TRUE, nullptr, FALSE, nullptr), row.expected)
        << "choice " << row.choice;
  }
}

TEST_F(ConditionCatalogueTest, FromPersonWithDomainWildcard) {
  MessageRecipe recipe{"Hi"};
  recipe.senderName = "Someone";
  recipe.senderAddress = "Someone@Example.COM";
  auto message = Make(recipe);
  CKLVRuleCondition c;
  c.SetType(0, nullptr, "");
  AddPerson(c, "Example", "*@example.com");
  c.m_People.GetUser(0)->m_Addresses["*@example.com"] = "SMTP";
  CString trace;
  EXPECT_TRUE(c.Evaluate(&session_wrapper_, message.get(), FALSE, nullptr, FALSE, &trace));
  // The catalogue's exact match for type 0 is done without this step. Its presence shows that the
  // wildcard was found by going on to the sender's addresses.
  EXPECT_NE(trace.Find(": * Retrieving sender addresses...\n"), -1);
}

TEST_F(ConditionCatalogueTest, BodyWordsAreSearchedInTheTextNotTheRtfMarkup) {
  // A message with an RTF body only: the markup's control words never match.
  MessageRecipe recipe{"R"};
  // Holds each thing the conversion must deal with: a font table that leaves no text, \'e9 for the
  // byte 0xE9, \par for a line break, and the space after a control word, which belongs to the
  // markup and is dropped.
  recipe.rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Caf\\'e9 meeting\\par tomorrow}";
  auto message = Make(recipe);
  EXPECT_EQ(GetMessageBodyText(message.get()), "Caf\xe9 meeting\ntomorrow");
  CKLVRuleCondition c;
  c.SetType(5, nullptr, "");
  // All three occur in the raw RTF, so a search of the markup would find them, but none is in the
  // converted text.
  for (const char* word : {"par", "Arial", "fonttbl"}) {
    c.m_strWords = word;
    EXPECT_FALSE(c.Evaluate(&session_wrapper_, message.get(), FALSE, nullptr, FALSE, nullptr)) << word;
  }
  c.m_strWords = "meeting";
  EXPECT_TRUE(c.Evaluate(&session_wrapper_, message.get(), FALSE, nullptr, FALSE, nullptr));
}

TEST(ConditionMatching, MatchWords) {
  // A whole-word match needs a boundary on both sides: "SALEs" fails because of the "s" that
  // follows, while "Sale:" passes. An exact match wants the text to be the word and nothing more,
  // so "Higher" fails for "high". An empty word matches nothing.
  struct {
    const char* word;
    const char* text;
    BOOL exact, matchCase, whole, expected;
  } rows[] = {
      {"Sale", "Big SALEs today", FALSE, FALSE, TRUE, FALSE},
      {"Sale", "Sale: today", FALSE, FALSE, TRUE, TRUE},
      {"Sale", "Wholesale Sale", FALSE, FALSE, TRUE, TRUE},  // goes on past "Wholesale"
      {"cit", "city", FALSE, TRUE, TRUE, FALSE},
      {"cit", "cit, city", FALSE, TRUE, TRUE, TRUE},
      {"cit", "CIT", FALSE, TRUE, FALSE, FALSE},
      {"cit", "CITY", FALSE, FALSE, FALSE, TRUE},
      {"high", "High", TRUE, FALSE, FALSE, TRUE},
      {"high", "Higher", TRUE, FALSE, FALSE, FALSE},
      {"", "anything", FALSE, FALSE, FALSE, FALSE},
  };
  for (const auto& row : rows) {
    CKLVRuleCondition c;
    c.m_strWords = row.word;
    // Exact and case matching are members that belong to the condition, while whole-word matching
    // is chosen by the caller for each call.
    c.m_bExactMatch = row.exact;
    c.m_bMatchCase = row.matchCase;
    EXPECT_EQ(c.MatchWords(row.text, row.whole), row.expected) << row.word << " in " << row.text;
  }
  // m_strWords is left alone here, so the match has to come from the further words. The empty
  // entry in front must not end the search before "viagra" is tried, again without regard to case.
  CKLVRuleCondition further;
  further.m_FurtherWords.Add("");
  further.m_FurtherWords.Add("viagra");
  EXPECT_TRUE(further.MatchWords("Cheap VIAGRA", FALSE));
}

TEST(ConditionMatching, AddressMatches) {
  // A star stands for any run of characters, and the parts around it must follow one another
  // without overlapping. "JON*N" fails on "JON" because its only N is already used by the first
  // part, but passes on "JONATHAN". "A*B*C" fails on "AXCYB" because no C comes after the B.
  // Without a star the whole address must be equal.
  struct {
    const char* pattern;
    const char* address;
    BOOL expected;
  } rows[] = {
      {"ANN@X.COM", "ANN@X.COM", TRUE}, {"ANN@X.COM", "ANN@X.CO", FALSE}, {"*@X.COM", "BOB@X.COM", TRUE},
      {"*@X.COM", "BOB@Y.COM", FALSE},  {"JON*", "JONES@A.B", TRUE},      {"JON*N", "JON", FALSE},
      {"JON*N", "JONATHAN", TRUE},      {"A*B*C", "AXBYC", TRUE},         {"A*B*C", "AXCYB", FALSE},
      {"*", "ANY", TRUE},
  };
  for (const auto& row : rows)
    EXPECT_EQ(CKLVRuleCondition::AddressMatches(row.pattern, row.address), row.expected)
        << row.pattern << " / " << row.address;
}

TEST(ConditionMatching, SizeBoundsInKilobytesAndAMissingSize) {
  CKLVRuleCondition c;
  c.SetType(11, nullptr, "");
  c.m_nSizeMinimum = 1;
  c.m_nSizeMaximum = 2;
  // Bytes are cut down to whole kilobytes before comparing: 1023 gives 0 and is too small, 3071
  // gives 2 and still fits, 3072 gives 3 and is too large. The first pair is spelled out because
  // the bare braces after it take their type from it.
  for (auto [bytes, expected] : {std::pair{1023, FALSE}, {1024, TRUE}, {3071, TRUE}, {3072, FALSE}}) {
    CMapiMessage message;
    message.AddLong(PR_MESSAGE_SIZE, bytes, "");
    EXPECT_EQ(c.Evaluate(nullptr, &message, FALSE, nullptr, FALSE, nullptr), expected) << bytes;
  }
  // Without a size even an exception fails, and leaves no report.
  CKLVRuleCondition e;
  // An exception normally turns a failed test into a pass. A message without a size is the case
  // where it must not, so the result is FALSE with the flag set as well.
  e.m_bException = TRUE;
  e.SetType(11, nullptr, "");
  CString report;
  e.m_pReport = &report;
  CMapiMessage empty;
  EXPECT_FALSE(e.Evaluate(nullptr, &empty, FALSE, nullptr, FALSE, nullptr));
  EXPECT_TRUE(report.IsEmpty());
}

TEST(ConditionMatching, MissingImportanceCountsAsLow) {
  CMapiMessage message;
  // The message has no PR_IMPORTANCE at all, yet it has to match "Low" and must not be taken for
  // "Normal".
  for (auto [value, expected] : {std::pair{"Low", TRUE}, {"Normal", FALSE}}) {
    CKLVRuleCondition c;
    c.SetType(8, nullptr, "");
    c.m_strWords = value;
    EXPECT_EQ(c.Evaluate(nullptr, &message, FALSE, nullptr, FALSE, nullptr), expected) << value;
  }
}

// ---- Descriptions and text forms ----------------------------------------------------------

TEST(ConditionText, CatalogueTextsAndDescriptions) {
  CKLVRuleCondition flag;
  flag.SetType(22, nullptr, "");
  ASSERT_EQ(flag.m_ChoiceList.GetSize(), 11);
  EXPECT_EQ(flag.m_ChoiceList[6], "No Reponse Necessary");
  CKLVRuleCondition since;
  // The text given to SetType becomes the start of this type's description.
  since.SetType(14, nullptr, "that have not been read");
  EXPECT_EQ(since.m_strDescription, "that have not been read since %a certain number of% days%");
  CKLVRuleCondition exception;
  exception.m_bException = TRUE;
  exception.SetType(20, nullptr, "");
  EXPECT_EQ(exception.m_strDescription, "except sent only to me");
  CKLVRuleCondition unknown;
  // A type number outside the catalogue gives "unknown", without the "except " that the flag would
  // otherwise add.
  unknown.m_bException = TRUE;
  unknown.SetType(40, nullptr, "");
  EXPECT_EQ(unknown.m_strDescription, "unknown");

  CKLVRuleCondition size;
  size.SetType(11, nullptr, "");
  // A maximum of 1 with the minimum left as it was does not count as a chosen range, so the
  // catalogue's wording stays.
  size.m_nSizeMaximum = 1;
  EXPECT_EQ(size.BuildDescription(), "with a message size %in a specific range%");
  size.m_nSizeMinimum = 10;
  size.m_nSizeMaximum = 200;
  size.m_nSizeUnit = 1;
  // The percent signs enclose the hot spot, the part that the chosen value replaces. Unit 1 is
  // written as "mb".
  EXPECT_EQ(size.BuildDescription(), "with a message size %from 10 to 200 mb%");
  EXPECT_EQ(size.GetDescriptionText(), "with a message size from 10 to 200 mb");
  // Gives the catalogue's wording for the hot spot even though a range is set by now, unlike the
  // two calls before it.
  EXPECT_EQ(size.GetHotSpotText(), "in a specific range");

  CKLVRuleCondition importance;
  importance.SetType(8, nullptr, "");
  importance.m_strWords = "High";
  EXPECT_EQ(importance.BuildDescription(), "marked as %'High'% importance");

  for (int type : {0, 1}) {
    CKLVRuleCondition people;
    people.SetType(type, nullptr, "");
    // Set for both types, but only type 1 puts the choice into words; the description of type 0
    // leaves it out.
    people.m_nChoice = 1;
    AddPerson(people, "Ann Lee", "ann@x.com");
    // A person without a display name is shown by the address.
    AddPerson(people, "", "bob@y.org");
    EXPECT_EQ(people.BuildDescription(), type == 0 ? "from %Ann Lee; bob@y.org%"
                                                   : "sent to %all of the following: Ann Lee; bob@y.org%");
  }
  CKLVRuleCondition words;
  words.SetType(4, nullptr, "");
  words.m_strWords = "urgent";
  EXPECT_EQ(words.GetDescriptionText(), "with 'urgent' in the subject");
}

// One condition of every editor kind with a value, written and read back into a fresh one.
TEST(ConditionText, RoundTripOfEveryEditorKind) {
  // fill prepares the condition to be written, and same compares it with the one read back: a is
  // the source and b the copy. Most rows check b against literal values, so a fault that changed
  // both alike would still show.
  struct {
    int type;
    std::function<void(CKLVRuleCondition&)> fill;
    std::function<void(CKLVRuleCondition&, CKLVRuleCondition&)> same;
  } rows[] = {
      {1,
       [](CKLVRuleCondition& c) {
         c.m_nChoice = 1;
         AddPerson(c, "Ann Lee", "ann@x.com");
         CMailUser* u = c.m_People.GetUser(0);
         u->m_EntryID.FromHex("00ab");
         u->m_Addresses["ann@x.com"] = "SMTP";
         u->m_Addresses["X400:c=us"] = "X400";
         u->m_ExcludedAddresses["old@x.com"] = "";
         // The second person has no entry ID and no address lists, so the empty elements must keep
         // their place for Bob to come back as the second of two.
         AddPerson(c, "Bob", "bob@y.org");
       },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) {
         ASSERT_EQ(b.m_People.GetUserCount(), 2);
         EXPECT_EQ(b.m_nChoice, 1);
         CMailUser* u = b.m_People.GetUser(0);
         EXPECT_EQ(u->m_strDisplayName, "Ann Lee");
         EXPECT_EQ(u->m_strAddressType, "SMTP");
         EXPECT_EQ(u->m_EntryID.ToHex(), "00ab");
         EXPECT_EQ(u->m_Addresses.GetCount(), 2);
         CString type;
         EXPECT_TRUE(u->m_Addresses.Lookup("X400:c=us", type) && type == "X400");
         EXPECT_TRUE(u->m_ExcludedAddresses.Lookup("old@x.com", type));
         // fill puts nothing in m_UpperAddresses. The capital form has to be built from the
         // address while reading.
         EXPECT_TRUE(u->m_UpperAddresses.Lookup("ANN@X.COM", type)) << "filled when read";
         EXPECT_EQ(b.m_People.GetUser(1)->m_strEmailAddress, "bob@y.org");
       }},
      {11,
       [](CKLVRuleCondition& c) {
         c.m_nSizeMaximum = 200;
         c.m_nSizeMinimum = 10;
         c.m_nSizeUnit = 1;
       },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) {
         EXPECT_EQ(b.m_nSizeMaximum, 200);
         EXPECT_EQ(b.m_nSizeMinimum, 10);
         EXPECT_EQ(b.m_nSizeUnit, 1);
       }},
      {4,
       [](CKLVRuleCondition& c) {
         // Only one of the two flags is set, so reading them in the wrong order would show.
         c.m_bExactMatch = TRUE;
         c.m_strWords = "Big Sale";
       },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) {
         EXPECT_TRUE(b.m_bExactMatch);
         EXPECT_FALSE(b.m_bMatchCase);
         EXPECT_EQ(b.m_strWords, "Big Sale");
       }},
      {10, [](CKLVRuleCondition& c) { c.m_SelectedValues.Add("Work"), c.m_SelectedValues.Add("Home"); },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) {
         // The size is asserted first because the next line would otherwise index past the end.
         // Within a lambda a failed ASSERT leaves only the lambda, so the remaining rows still
         // run.
         ASSERT_EQ(b.m_SelectedValues.GetSize(), 2);
         EXPECT_EQ(b.m_SelectedValues[1], "Home");
       }},
      {8, [](CKLVRuleCondition& c) { c.m_strWords = "High"; },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) { EXPECT_EQ(b.m_strWords, "High"); }},
      {22, [](CKLVRuleCondition& c) { c.m_strWords = "No Reponse Necessary"; },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) { EXPECT_EQ(b.m_strWords, "No Reponse Necessary"); }},
      {13,
       [](CKLVRuleCondition& c) {
         c.m_bMatchCase = TRUE;
         c.m_strWords = "v";
         c.m_nNumber = 42;
       },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) {
         EXPECT_TRUE(b.m_bMatchCase);
         EXPECT_EQ(b.m_strWords, "v");
         EXPECT_EQ(b.m_nNumber, 42);
       }},
      {15, [](CKLVRuleCondition& c) { c.m_nNumber = 9; },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) { EXPECT_EQ(b.m_nNumber, 9); }},
      {25,
       [](CKLVRuleCondition& c) {
         c.m_SpanStart = CTime(2003, 7, 14, 9, 5, 0);
         c.m_SpanEnd = CTime(2004, 1, 2, 3, 4, 5);
       },
       [](CKLVRuleCondition& a, CKLVRuleCondition& b) {
         EXPECT_EQ(b.m_SpanStart.GetTime(), a.m_SpanStart.GetTime());
         EXPECT_EQ(b.m_SpanEnd.GetTime(), a.m_SpanEnd.GetTime());
       }},
      {24, [](CKLVRuleCondition&) {}, [](CKLVRuleCondition& a, CKLVRuleCondition& b) { EXPECT_TRUE(b.IsComplete()); }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE("type " + std::to_string(row.type));
    CKLVRuleCondition a, b;
    a.SetType(row.type, nullptr, "");
    // The text carries no type of its own, so b needs the same type before FromString can know
    // which fields to expect.
    b.SetType(row.type, nullptr, "");
    row.fill(a);
    CString text;
    a.ToString(text);
    EXPECT_EQ(text.Left(3), "ZB6");
    EXPECT_TRUE(b.FromString(text));
    row.same(a, b);
  }
  CKLVRuleCondition span;
  span.SetType(25, nullptr, "");
  span.m_SpanStart = CTime(2003, 7, 14, 9, 5, 0);
  span.m_SpanEnd = span.m_SpanStart;
  CString text;
  span.ToString(text);
  // Each time is written as hexadecimal fields, four digits for the year and two for each of the
  // others: 07d3 is 2003, 07 July, 0e the 14th, then 09, 05 and 00 for the time of day.
  EXPECT_EQ(text, "ZB6###07d3070e090500###07d3070e090500");
}

TEST(ConditionText, ShortOrShiftedTextsChangeNothing) {
  CKLVRuleCondition words;
  words.SetType(4, nullptr, "");
  words.m_strWords = "keep";
  // The first text has no field at all. The second has four, for a kind that holds a text and two
  // flags. Both must be refused before m_strWords is changed.
  EXPECT_FALSE(words.FromString("ZB6"));
  EXPECT_FALSE(words.FromString("ZB6###0###0###a###b"));
  EXPECT_EQ(words.m_strWords, "keep");

  // Names and addresses of different lengths: the people stay, the choice is read.
  CKLVRuleCondition people;
  people.SetType(1, nullptr, "");
  AddPerson(people, "Keep", "keep@x.com");
  // "%%%" separates the elements of a list and "###" the fields, so this has two names but one
  // type and one address. Four separators in a row make three empty fields, and the choice 2 comes
  // last. The uneven lists are dropped without making the whole read fail.
  EXPECT_TRUE(people.FromString("ZB6###A%%%B###SMTP###a@x.com############2"));
  ASSERT_EQ(people.m_People.GetUserCount(), 1);
  EXPECT_EQ(people.m_People.GetUser(0)->m_strDisplayName, "Keep");
  EXPECT_EQ(people.m_nChoice, 2);

  // One person with an empty display name is one person, not none.
  CKLVRuleCondition nameless;
  nameless.SetType(0, nullptr, "");
  // Two separators in a row after "ZB6" make the name field empty. The type and address fields
  // still have one element each, so the empty field must count as one empty name for the lengths
  // to agree.
  EXPECT_TRUE(nameless.FromString("ZB6######SMTP###a@x.com############0"));
  ASSERT_EQ(nameless.m_People.GetUserCount(), 1);
  EXPECT_EQ(nameless.m_People.GetUser(0)->m_strEmailAddress, "a@x.com");
  EXPECT_EQ(nameless.BuildDescription(), "from %a@x.com%");
}

TEST(ConditionText, SeparatorsInOutsideTextAreNeutralised) {
  // Three separator characters in a row are cut to two, also when mixed: "a%$%b" becomes "a%$b". A
  // '$' at the end turns into a space, so "$$$$$$" comes down to "$ ". A carriage return and a
  // line feed each become one space, which makes two for "\r\n".
  struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"Plain name", "Plain name"}, {"A$$$0", "A$$0"},   {"x###y%%%z^^^w***v", "x##y%%z^^w**v"},
      {"a%$%b", "a%$b"},            {"Cash$", "Cash "},  {"line\r\nbreak", "line  break"},
      {"50%", "50%"},               {"$$$$$$", "$ "},   {"$%x", " %x"},
  };
  for (const auto& row : rows) EXPECT_EQ(NeutraliseSeparators(row.in), row.out) << row.in;
  // A list element is followed by "%%%" as well.
  EXPECT_EQ(NeutraliseSeparators("50%", TRUE), "50 ");
  // A words text that ends in the separator's character still reads back as one field.
  CKLVRuleCondition a, b;
  a.SetType(3, nullptr, "");
  b.SetType(3, nullptr, "");
  // Contains a full field separator as well as a '$' at the end. ToString has to neutralise both,
  // so what comes back is the changed text and not the original.
  a.m_strWords = "deal###x$";
  CString text;
  a.ToString(text);
  ASSERT_TRUE(b.FromString(text));
  EXPECT_EQ(b.m_strWords, "deal##x ");
}

}  // namespace
