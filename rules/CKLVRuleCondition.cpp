// Rule conditions: the catalogue of the 26 condition types as one table (texts, editor kinds,
// choice lists and tests), the text forms, the older property rows and the evaluation.
#include "rules/CKLVRuleCondition.h"

#include "corelib/CBinaryValue.h"
#include "corelib/CDateTimeFormat.h"
#include "corelib/CMapiAttachment.h"
#include "corelib/CMapiFolder.h"
#include "corelib/CMapiMessage.h"
#include "corelib/CMapiSession.h"
#include "corelib/CStream.h"
#include "corelib/StringUtils.h"
#include "rules/CKLVRule.h"

// Describes, stores, loads and tests one condition or exception of a rule. SetType copies a
// catalogue row into the object, and the editor kind it sets decides which members hold the value;
// completeness, description, text form and row loading all switch on that kind, so SetType has to
// run before FromString or LoadFromRow. Evaluate looks the type up again, calls the row's test
// through a member pointer and turns the result round for an exception. The tests share a few
// matching helpers for words, senders and recipients, and pass their explanation back in one
// structure.
IMPLEMENT_DYNCREATE(CKLVRuleCondition, CKLVHotSpotItem)

namespace {

// An abort differs from a fail only for exceptions: Evaluate returns FALSE on an abort whatever
// the entry is, while a fail is turned round by an exception and comes out as TRUE.
enum { kFail = 0, kPass = 1, kAbort = -1 };

// The low word of a MAPI tag is the property type: 101E is a list of strings, read with
// GetStrings, and the 001E of the two tags below is a single string, read with GetString.
const ULONG kCategoriesTag = 0x8039101E;
// The words text of the older condition row.
const ULONG kRowWordsTag = 0x6006001E;
const ULONG kFlagRequestTag = 0x802C001E;

// This date lies before the 1985 bound that IsComplete sets for a date span, so a freshly set-up
// type 25 counts as incomplete until both ends have been chosen.
CTime FallbackDate() { return CTime(1980, 1, 1, 1, 1, 1); }

// Recipient-type sets of the catalogue.
enum { kAllTypes = 0, kTo = 1, kCc = 2, kToOrCc = 3 };

// The mask is tested bit by bit, so kToOrCc (3) adds both types. kAllTypes (0) adds none, which is
// why TestMyName passes NULL instead of the empty array for it.
void TypesFromMask(int mask, CDWordArray& types) {
  if (mask & kTo) types.Add(MAPI_TO);
  if (mask & kCc) types.Add(MAPI_CC);
}

// Step texts begin with ": " because the time is written directly before them. A NULL trace means
// that no steps are wanted.
void AppendStep(CString* trace, const CString& text) {
  if (trace != NULL) *trace += FormatDateTime(CTime::GetCurrentTime()) + text;
}

// A map with the keys A and B and the values SMTP and nothing becomes "A***SMTP^^^B***". The
// entries follow the order of the map's hash table, so two equal maps can give different texts.
CString MapToElement(const CMapStringToString& map) {
  CStringArray entries;
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    CString key, value;
    map.GetNextAssoc(pos, key, value);
    entries.Add(NeutraliseSeparators(key, TRUE) + "***" + NeutraliseSeparators(value, TRUE));
  }
  return JoinStrings(entries, "^^^");
}

void ElementToMap(const CString& element, CMapStringToString& map) {
  CStringArray entries;
  SplitString(element, "^^^", entries);
  KeyValueLinesToMap(entries, map, "***");
}

// The older row form keeps a map per person as "$$$"-joined "key%%%value" entries.
void OlderElementToMap(const CString& element, CMapStringToString& map) {
  CStringArray entries;
  SplitString(element, "$$$", entries);
  KeyValueLinesToMap(entries, map, "%%%");
}

// FromString compares the field with "1", so any other text is read back as FALSE.
CString Flag(BOOL value) { return value ? "1" : "0"; }

// FromString accepts a date only as 14 hex digits that give 7 bytes; a change to the record
// written here has to be made there too.
CString DateHex(const CTime& time) {
  CBinaryValue bytes;
  bytes.WriteDate(time);
  return bytes.ToHex();
}

CString Decimal(LONG value) {
  CString text;
  text.Format("%d", int(value));
  return text;
}

// The count is read again in each round and the last person is taken, so no index has to be
// corrected after a removal.
void ClearPeople(CMapiAddressBook& people) {
  while (people.GetUserCount() > 0) people.RemoveUser(people.GetUser(people.GetUserCount() - 1));
}

// Splits a "%%%"-joined list; with the mend for one element that is empty, which splits into
// no pieces at all.
void SplitList(const CString& text, CStringArray& out) { SplitString(text, "%%%", out); }

// A number of the older form, refused when negative: the text form's reader takes no sign, so
// it would be written as one number and read back as another.
BOOL ReadOlderNumber(CPropArray& row, ULONG tag, LONG& member) {
  // The number goes to a local first, so the member keeps its old value when the tag is missing or
  // the number is refused.
  LONG value = 0;
  if (!row.GetLong(tag, value) || value < 0) return FALSE;
  member = value;
  return TRUE;
}

// Brings a list to exactly n elements, so that lists read side by side can be indexed by person:
// with 3 people and 1 stored id, two empty ids are added, and surplus elements are cut off.
void PadTo(CStringArray& items, INT_PTR n) {
  while (items.GetSize() < n) items.Add("");
  if (items.GetSize() > n) items.SetSize(n);
}

}  // namespace

// ---- The catalogue ----------------------------------------------------------------------

// What one evaluation works with, and the explanation it builds.
struct SConditionTest {
  CMapiSession* pSession;
  CMapiMessage* pMessage;
  // Splits the tests in two groups: the sender and "my name" tests fail when it is set, the "sent
  // to" and recipient word tests fail when it is not.
  BOOL bSentByMe;
  // May be NULL; MatchRecipientAddresses then builds a person without addresses, whom no recipient
  // matches.
  CStringArray* pOwnAddresses;
  // Limits "sent to people" and the recipient words to recipients of type MAPI_TO. The "my name"
  // tests take their recipient types from the catalogue row instead.
  BOOL bToOnly;
  CString* pTrace;
  // NULL for a type outside the catalogue; Evaluate then calls no test, so the tests may use it
  // unchecked.
  const SConditionType* pEntry;
  // Whether the explanation is wanted (a report is being written): a pass tests every message.
  BOOL bExplain;
  // Some tests fill this even when bExplain is off; it only reaches the user when Evaluate writes
  // a report.
  CString strExplanation;
};

// One row of the catalogue. In the descriptions a pair of percent signs encloses the part that
// BuildDescription replaces by the chosen value, and dollar signs mark further words;
// GetDescriptionText strips both.
struct SConditionType {
  int nType;
  const char* pszDescription;
  // The two adjacent percent signs mark the place of the value: "marked as %% importance" with the
  // choice High becomes "marked as %'High'% importance".
  const char* pszFilled;  // description once complete, or NULL
  // An index into the kind table of KindEntry, written as a plain number: 18 in the last row is
  // kDateSpan.
  int nKind;
  const char* pszChoices;  // "|"-joined choice list, or NULL
  // The starting index into the choices, copied only when the row has a choice list; 1 selects
  // Normal for importance.
  int nChoice;
  int (CKLVRuleCondition::*pfnTest)(SConditionTest&);
  // Read only by the tests for "sent to", recipient words, sender words and "my name", and the
  // rows that use those tests all have a text.
  const char* pszStep;  // the check step line, or NULL
  // Only TestChoiceProperty takes its tag from here. The category, size, header and flag tests
  // name their tag in their own code, so a new tag in the table alone would not change what they
  // read.
  ULONG nTag;           // the property a property test reads
  // A set of the bits kTo and kCc; 0 stands for recipients of all types.
  int nRecipients;      // recipient types of the "my name" tests
  BOOL bOnlyRecipient;
  BOOL bNegate;
};

const SConditionType* CKLVRuleCondition::CatalogueEntry(int type) {
  using C = CKLVRuleCondition;
  // The table is indexed by type and not searched, so row n must describe type n. A new type goes
  // at the end, and the bound in the check below has to grow with it.
  static const SConditionType kTypes[] = {
      {0, "from %people or distribution list%", NULL, 0, NULL, 0, &C::TestFromPeople, NULL, 0, 0, FALSE, FALSE},
      {1, "sent to %people or distribution list%", NULL, 0, NULL, 0, &C::TestSentToPeople,
       ": * Checking condition 'sent to people'...\n", 0, 0, FALSE, FALSE},
      {2, "with %specific words% in the $recipient's address$", NULL, 2, NULL, 0, &C::TestRecipientWords,
       ": * Checking condition 'words in recipient'...\n", 0, 0, FALSE, FALSE},
      {3, "with %specific words% in the $sender's address$", NULL, 2, NULL, 0, &C::TestSenderWords,
       ": * Checking condition 'words in sender'...\n", 0, 0, FALSE, FALSE},
      {4, "with %specific words% in the $subject$", NULL, 2, NULL, 0, &C::TestSubjectWords, NULL, 0, 0, FALSE, FALSE},
      {5, "with %specific words% in the $body$", NULL, 2, NULL, 0, &C::TestBodyWords, NULL, 0, 0, FALSE, FALSE},
      {6, "with %specific words% in the $subject or body$", NULL, 2, NULL, 0, &C::TestSubjectOrBodyWords, NULL, 0, 0,
       FALSE, FALSE},
      {7, "with %specific words% in the $attachment name$", NULL, 2, NULL, 0, &C::TestAttachmentNames, NULL, 0, 0,
       FALSE, FALSE},
      {8, "marked as %importance%", "marked as %% importance", 4, "Low|Normal|High", 1, &C::TestChoiceProperty, NULL,
       PR_IMPORTANCE, 0, FALSE, FALSE},
      {9, "marked as %sensitivity%", NULL, 4, "Normal|Personal|Private|Confidential", 0, &C::TestChoiceProperty, NULL,
       PR_SENSITIVITY, 0, FALSE, FALSE},
      {10, "assigned to %category%", NULL, 3, NULL, 0, &C::TestCategory, NULL, kCategoriesTag, 0, FALSE, FALSE},
      {11, "with a message size %in a specific range%", NULL, 1, NULL, 0, &C::TestSize, NULL, PR_MESSAGE_SIZE, 0, FALSE,
       FALSE},
      {12, "with a specified %file type%", "with the specified file type(s) %%", 3, NULL, 0, &C::TestFileType, NULL, 0,
       0, FALSE, FALSE},
      {13, "with %specific words in a property value%", NULL, 13, NULL, 0, &C::TestNever, NULL, 0, 0, FALSE, FALSE},
      {14, " since %a certain number of% days%", NULL, 16, NULL, 0, &C::TestNever, NULL, 0, 0, FALSE, FALSE},
      {15, "that have not been modified since %a certain number of% days", NULL, 16, NULL, 0, &C::TestNever, NULL, 0, 0,
       FALSE, FALSE},
      {16, "where my name is in the To box", NULL, 17, NULL, 0, &C::TestMyName, ": * Checking condition 'to me'...\n", 0,
       kTo, FALSE, FALSE},
      {17, "where my name is not in the To box", NULL, 17, NULL, 0, &C::TestMyName,
       ": * Checking condition 'not to me'...\n", 0, kTo, FALSE, TRUE},
      {18, "where my name is in the Cc box", NULL, 17, NULL, 0, &C::TestMyName, ": * Checking condition 'cc me'...\n", 0,
       kCc, FALSE, FALSE},
      {19, "where my name is in the To or Cc box", NULL, 17, NULL, 0, &C::TestMyName,
       ": * Checking condition 'to or cc me'...\n", 0, kToOrCc, FALSE, FALSE},
      {20, "sent only to me", NULL, 17, NULL, 0, &C::TestMyName, ": * Checking condition 'to me only'...\n", 0,
       kAllTypes, TRUE, FALSE},
      {21, "with %specific words% in the $message header$", NULL, 2, NULL, 0, &C::TestHeaderWords, NULL,
       PR_TRANSPORT_MESSAGE_HEADERS, 0, FALSE, FALSE},
      {22, "flagged for %action%", NULL, 7,
       "Any|Call|Do not Forward|Follow up|For Your Information|Forward|No Reponse Necessary|Read|Reply|Reply to "
       "All|Review",
       0, &C::TestFlag, NULL, kFlagRequestTag, 0, FALSE, FALSE},
      // No test is known that tells an Out of Office message reliably, so the condition never
      // holds (and an exception of it never applies).
      {23, "which is an Out of Office message", NULL, 17, NULL, 0, &C::TestNever, NULL, 0, 0, FALSE, FALSE},
      {24, "which has an attachment", NULL, 17, NULL, 0, &C::TestHasAttachment, NULL, 0, 0, FALSE, FALSE},
      {25, "received %in a specific date span%", NULL, 18, NULL, 0, &C::TestDateSpan, NULL, 0, 0, FALSE, FALSE},
  };
  // Callers rely on NULL for an unknown type: SetType then leaves the editor kind alone, and
  // Evaluate counts the test as failed.
  if (type < 0 || type > 25) return NULL;
  return &kTypes[type];
}

// ---- The editor kinds -------------------------------------------------------------------

const SEditorKind* CKLVRuleCondition::KindEntry(LONG kind) {
  using C = CKLVRuleCondition;
  // nValueFields is the number of fields ToString writes after the leading mark, and FromString
  // refuses a text with another count, so the two methods and this table must change together.
  // bWordsOnly says that m_strWords is the whole value.
  static const SEditorKind kKinds[] = {
      {.nKind = kPeople, .nValueFields = 7, .bWordsOnly = FALSE, .pfnEdit = &C::EditPeople},
      {.nKind = kSize, .nValueFields = 3, .bWordsOnly = FALSE, .pfnEdit = &C::EditSize},
      {.nKind = kWords, .nValueFields = 3, .bWordsOnly = FALSE, .pfnEdit = &C::EditWords},
      {.nKind = kValueList, .nValueFields = 1, .bWordsOnly = FALSE, .pfnEdit = &C::EditValueList},
      {.nKind = kChoice, .nValueFields = 1, .bWordsOnly = TRUE, .pfnEdit = &C::EditChoice},
      {.nKind = kFileFolder, .nValueFields = 1, .bWordsOnly = TRUE, .pfnEdit = &C::EditFileFolder},
      {.nKind = kMailFolder, .nValueFields = 3, .bWordsOnly = FALSE, .pfnEdit = &C::EditMailFolder},
      {.nKind = kFlag, .nValueFields = 1, .bWordsOnly = TRUE, .pfnEdit = &C::EditFlag},
      {.nKind = kText, .nValueFields = 1, .bWordsOnly = TRUE, .pfnEdit = &C::EditText},
      {.nKind = kFileTypes, .nValueFields = 1, .bWordsOnly = FALSE, .pfnEdit = &C::EditFileTypes},
      {.nKind = kOptionsValueList, .nValueFields = 3, .bWordsOnly = FALSE, .pfnEdit = &C::EditValueList},
      {.nKind = kFile, .nValueFields = 1, .bWordsOnly = TRUE, .pfnEdit = &C::EditFile},
      {.nKind = kBare, .nValueFields = 0, .bWordsOnly = FALSE, .pfnEdit = NULL},
      {.nKind = kPropertyWords, .nValueFields = 4, .bWordsOnly = FALSE, .pfnEdit = NULL},
      {.nKind = kPlainWords, .nValueFields = 1, .bWordsOnly = TRUE, .pfnEdit = &C::EditNothing},
      {.nKind = kDate, .nValueFields = 1, .bWordsOnly = FALSE, .pfnEdit = &C::EditDate},
      {.nKind = kDays, .nValueFields = 1, .bWordsOnly = FALSE, .pfnEdit = &C::EditDays},
      {.nKind = kNone, .nValueFields = 0, .bWordsOnly = FALSE, .pfnEdit = NULL},
      {.nKind = kDateSpan, .nValueFields = 2, .bWordsOnly = FALSE, .pfnEdit = &C::EditDateSpan},
  };
  // This catches a missing or surplus row but not two rows that have changed places; the order
  // must be kept by hand, because the kind is used as the index.
  static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == kDateSpan + 1, "one row per kind, in kind order");
  // An action without an editor has kind -1 and gets NULL here.
  if (kind < 0 || kind > kDateSpan) return NULL;
  return &kKinds[kind];
}

namespace {

// Accepts NULL, so the result of KindEntry can be passed straight in for a kind outside the table.
BOOL HoldsWordsOnly(const SEditorKind* kind) { return kind != NULL && kind->bWordsOnly; }

}  // namespace

// ---- Construction and set-up ------------------------------------------------------------

CKLVRuleCondition::CKLVRuleCondition() = default;

// Although it takes an rvalue, this copies: the source keeps its content, the base part starts
// fresh, and the report, folder and window pointers lead to the same objects afterwards. A member
// added to the class has to be added here as well, or it falls back to its default when an entry
// is moved.
CKLVRuleCondition::CKLVRuleCondition(CKLVRuleCondition&& other) noexcept
    : CKLVHotSpotItem(),
      m_Status(other.m_Status),
      m_pReport(other.m_pReport),
      m_pMailFolder(other.m_pMailFolder),
      m_strWords(other.m_strWords),
      m_bExactMatch(other.m_bExactMatch),
      m_bMatchCase(other.m_bMatchCase),
      m_nSizeMaximum(other.m_nSizeMaximum),
      m_nSizeMinimum(other.m_nSizeMinimum),
      m_nSizeUnit(other.m_nSizeUnit),
      m_SpanStart(other.m_SpanStart),
      m_SpanEnd(other.m_SpanEnd),
      m_nChoice(other.m_nChoice),
      m_nNumber(other.m_nNumber),
      m_Date(other.m_Date),
      m_strDescription(other.m_strDescription),
      m_bException(other.m_bException),
      m_bInUse(other.m_bInUse),
      m_nType(other.m_nType),
      m_nEditorKind(other.m_nEditorKind),
      m_pParentWindow(other.m_pParentWindow),
      m_bFirstInList(other.m_bFirstInList),
      m_strFilledDescription(other.m_strFilledDescription),
      m_strExtraText(other.m_strExtraText),
      m_ListBoxLine(other.m_ListBoxLine) {
  m_People.CopyUsers(other.m_People, TRUE);
  // The upper-case addresses are copied in a second step, person by person. The shared index
  // relies on both lists holding the same people in the same order.
  for (int i = 0; i < m_People.GetUserCount(); ++i)
    CopyStringMap(m_People.GetUser(i)->m_UpperAddresses, other.m_People.GetUser(i)->m_UpperAddresses);
  // MFC arrays have no copy constructor, so they are copied here and not in the initialiser list.
  m_FurtherWords.Copy(other.m_FurtherWords);
  m_SelectedValues.Copy(other.m_SelectedValues);
  m_ChoiceList.Copy(other.m_ChoiceList);
  m_ExtraList.Copy(other.m_ExtraList);
}

CKLVRuleCondition::~CKLVRuleCondition() = default;

void CKLVRuleCondition::SetType(int type, CWnd* parentWindow, CString prefix) {
  // A rule is a condition item by inheritance only and has no row in the catalogue, so its members
  // must not be overwritten from one.
  if (IsKindOf(RUNTIME_CLASS(CKLVRule))) return;
  m_pParentWindow = parentWindow;
  m_nType = type;
  const SConditionType* entry = CatalogueEntry(type);
  if (entry == NULL) {
    // Only types above 25 become "unknown"; a negative type leaves the description as it was.
    if (type > 25) m_strDescription = "unknown";
  } else {
    m_nEditorKind = entry->nKind;
    m_strDescription = entry->pszDescription;
    // Only type 14 uses the prefix. Its description begins with a blank, so the two texts can be
    // joined directly.
    if (type == 14) m_strDescription = prefix + m_strDescription;
    if (entry->pszFilled != NULL) m_strFilledDescription = entry->pszFilled;
    if (entry->pszChoices != NULL) {
      CStringArray choices;
      SplitString(entry->pszChoices, "|", choices);
      m_ChoiceList.Append(choices);
      m_nChoice = entry->nChoice;
    }
    if (entry->nKind == kDateSpan) m_SpanStart = m_SpanEnd = FallbackDate();
  }
  // Reads m_bException, so the flag must be set before SetType is called. For type 0 the text
  // becomes "except from %people or distribution list%".
  if (m_bException && m_strDescription != "unknown") m_strDescription = "except " + m_strDescription;
}

BOOL CKLVRuleCondition::IsComplete() {
  // The words-only kinds are answered from the kind table, so the switch below needs no case for
  // them.
  if (HoldsWordsOnly(KindEntry(m_nEditorKind))) return !m_strWords.IsEmpty();
  switch (m_nEditorKind) {
    case kPeople:
      return m_People.GetUserCount() > 0;
    case kSize:
      // A maximum of 0 or 1 counts as not chosen yet, whatever the unit.
      return m_nSizeMaximum > 1;
    case kWords:
      return !m_strWords.IsEmpty();
    case kValueList:
    case kFileTypes:
    case kOptionsValueList:
      return m_SelectedValues.GetSize() > 0;
    case kMailFolder:
      return m_pMailFolder != NULL;
    case kPropertyWords:
    case kDays:
      // For both kinds the number decides; the words of a property condition are not looked at
      // here.
      return m_nNumber != 0;
    case kDate:
      // The bound serves as a test for "a date was set": a default CTime is 0, which falls in 1970
      // and so lies below it.
      return m_Date > CTime(1979, 1, 1, 1, 1, 1);
    case kDateSpan:
      return m_SpanStart > CTime(1985, 1, 1, 1, 1, 1) && m_SpanEnd > CTime(1985, 1, 1, 1, 1, 1);
    default:
      // Reached by kinds without a value and by kinds outside the table; there is nothing to
      // choose, so they are always complete.
      return TRUE;
  }
}

// ---- Descriptions -----------------------------------------------------------------------

CString CKLVRuleCondition::BuildDescription() {
  // While the value is missing, the description keeps its placeholder, for example "with %specific
  // words% in the $subject$".
  if (!IsComplete()) return m_strDescription;
  CString base = m_strFilledDescription.IsEmpty() ? m_strDescription : m_strFilledDescription;
  int a = base.Find('%');
  int b = a < 0 ? -1 : base.Find('%', a + 1);
  // Without a pair of percent signs there is no place for a value, as in "which has an
  // attachment".
  if (a < 0 || b < 0) return base;
  CString value;
  switch (m_nEditorKind) {
    case kPeople: {
      if (m_nType == 1) {
        // The index is the same m_nChoice that MatchRecipients works with: 0 any, 1 all, 2 only
        // these people. The two orders must stay in step, or the text would promise something
        // other than what is tested.
        static const char* const kPrefixes[] = {"any of the following: ", "all of the following: ",
                                                "only the following: "};
        if (m_nChoice >= 0 && m_nChoice <= 2) value = kPrefixes[m_nChoice];
      }
      CStringArray names;
      for (int i = 0; i < m_People.GetUserCount(); ++i) {
        CMailUser* user = m_People.GetUser(i);
        // A person without a display name is shown by the e-mail address.
        names.Add(user->m_strDisplayName.IsEmpty() ? user->m_strEmailAddress : user->m_strDisplayName);
      }
      value += JoinStrings(names, "; ");
      break;
    }
    case kSize:
      // A range of 10 to 500 with unit 0 reads "from 10 to 500 kb"; any other unit is shown as
      // "mb".
      value.Format("from %d to %d ", int(m_nSizeMinimum), int(m_nSizeMaximum));
      value += m_nSizeUnit == 0 ? "kb" : "mb";
      break;
    case kValueList:
    case kFileTypes:
    case kOptionsValueList: {
      CStringArray quoted;
      for (INT_PTR i = 0; i < m_SelectedValues.GetSize(); ++i) quoted.Add("'" + m_SelectedValues[i] + "'");
      value = JoinStrings(quoted, " or ");
      break;
    }
    case kMailFolder:
      value = m_pMailFolder != NULL ? m_pMailFolder->m_strName : CString();
      break;
    case kBare:
      return base;
    case kPropertyWords:
      value = "'" + m_strWords + "' in the '" + m_strExtraText + "' value";
      break;
    case kDate:
      value = FormatDate(m_Date);
      break;
    case kDays:
      value = Decimal(m_nNumber);
      break;
    case kNone:
      break;
    case kDateSpan:
      value = "from '" + FormatDate(m_SpanStart) + "' to '" + FormatDate(m_SpanEnd) + "'";
      break;
    default:
      // Serves the word kind and the words-only kinds together, since all of them keep their value
      // in m_strWords.
      value = "'" + m_strWords + "'";
      break;
  }
  // Both percent signs stay around the value, so the hot spot can still be found in the finished
  // line: the word invoice gives "with %'invoice'% in the $subject$".
  return base.Left(a + 1) + value + base.Mid(b);
}

CString CKLVRuleCondition::GetHotSpotLine(BOOL* pbComplete) {
  if (pbComplete != NULL) *pbComplete = IsComplete();
  CString text = BuildDescription();
  // The first entry of a list and the rule itself stand without a joining word. Exceptions are
  // joined by "or" and conditions by "and".
  if (!IsKindOf(RUNTIME_CLASS(CKLVRule)) && !m_bFirstInList) text = (m_bException ? "     or " : "     and ") + text;
  return text;
}

CString CKLVRuleCondition::GetDescriptionText() {
  CString text = BuildDescription();
  text.Remove('%');
  text.Remove('$');
  return text;
}

// Takes the text between the first two percent signs of the unfilled description, so type 8 gives
// "importance". The filled form would not do, as its two signs stand next to each other. Without a
// second sign the rest of the text is taken.
CString CKLVRuleCondition::GetHotSpotText() {
  int a = m_strDescription.Find('%');
  if (a < 0) return "unknown";
  int b = m_strDescription.Find('%', a + 1);
  CString hot = b < 0 ? m_strDescription.Mid(a + 1) : m_strDescription.Mid(a + 1, b - a - 1);
  return hot.IsEmpty() ? CString("unknown") : hot;
}

// ---- Text form --------------------------------------------------------------------------

void CKLVRuleCondition::ToString(CString& out) {
  CStringArray fields;
  // This mark takes the first field, so the values start at index 1 in FromString, which counts
  // the field but does not look at its content.
  fields.Add("ZB6");
  if (HoldsWordsOnly(KindEntry(m_nEditorKind))) fields.Add(NeutraliseSeparators(m_strWords));
  switch (m_nEditorKind) {
    case kPeople: {
      // Six parallel lists: element i of each belongs to the same person. Names, types and
      // addresses must agree in length when they are read back.
      CStringArray names, types, addresses, ids, proxies, excluded;
      for (int i = 0; i < m_People.GetUserCount(); ++i) {
        CMailUser* user = m_People.GetUser(i);
        names.Add(NeutraliseSeparators(user->m_strDisplayName, TRUE));
        types.Add(NeutraliseSeparators(user->m_strAddressType, TRUE));
        addresses.Add(NeutraliseSeparators(user->m_strEmailAddress, TRUE));
        // Hex digits cannot form a separator, so the id needs no neutralising.
        ids.Add(user->m_EntryID.ToHex());
        proxies.Add(MapToElement(user->m_Addresses));
        excluded.Add(MapToElement(user->m_ExcludedAddresses));
      }
      fields.Add(JoinStrings(names, "%%%"));
      fields.Add(JoinStrings(types, "%%%"));
      fields.Add(JoinStrings(addresses, "%%%"));
      fields.Add(JoinStrings(ids, "%%%"));
      fields.Add(JoinStrings(proxies, "%%%"));
      fields.Add(JoinStrings(excluded, "%%%"));
      fields.Add(Decimal(m_nChoice));
      break;
    }
    case kSize:
      fields.Add(Decimal(m_nSizeMaximum));
      fields.Add(Decimal(m_nSizeMinimum));
      fields.Add(Decimal(m_nSizeUnit));
      break;
    case kWords:
      fields.Add(Flag(m_bExactMatch));
      fields.Add(Flag(m_bMatchCase));
      fields.Add(NeutraliseSeparators(m_strWords));
      break;
    case kValueList:
    case kFileTypes:
    case kOptionsValueList: {
      // The two flags make this kind three fields long, while the other two list kinds write only
      // the list.
      if (m_nEditorKind == kOptionsValueList) {
        fields.Add(Flag(m_bExactMatch));
        fields.Add(Flag(m_bMatchCase));
      }
      CStringArray values;
      // Neutralised as a list element, because the value is followed by "%%%" and not only by the
      // field separator.
      for (INT_PTR i = 0; i < m_SelectedValues.GetSize(); ++i) values.Add(NeutraliseSeparators(m_SelectedValues[i], TRUE));
      fields.Add(JoinStrings(values, "%%%"));
      break;
    }
    case kMailFolder:
      // Without a folder three empty fields are written, which keeps the field count the same for
      // this kind.
      fields.Add(m_pMailFolder != NULL ? m_pMailFolder->m_EntryID.ToHex() : CString());
      fields.Add(m_pMailFolder != NULL ? m_pMailFolder->m_StoreEntryID.ToHex() : CString());
      fields.Add(m_pMailFolder != NULL ? NeutraliseSeparators(m_pMailFolder->m_strName) : CString());
      break;
    case kPropertyWords:
      fields.Add(Flag(m_bExactMatch));
      fields.Add(Flag(m_bMatchCase));
      fields.Add(NeutraliseSeparators(m_strWords));
      fields.Add(Decimal(m_nNumber));
      break;
    case kDate:
      fields.Add(DateHex(m_Date));
      break;
    case kDays:
      fields.Add(Decimal(m_nNumber));
      break;
    case kDateSpan:
      fields.Add(DateHex(m_SpanStart));
      fields.Add(DateHex(m_SpanEnd));
      break;
    default:  // the words-only kinds (written above) and the kinds without a value
      break;
  }
  // A size condition with maximum 500, minimum 10 and unit 0 gives "ZB6###500###10###0".
  out = JoinStrings(fields, "###");
}

// The editor kind must already be set by SetType, since the text does not name it. On FALSE some
// members may have been changed already, so the caller should not go on using the condition as if
// it had been read.
BOOL CKLVRuleCondition::FromString(const CString& text) {
  CStringArray f;
  SplitString(text, "###", f);
  const SEditorKind* kind = KindEntry(m_nEditorKind);
  if (kind == NULL || kind->nValueFields == 0) return TRUE;  // kinds without a value
  // A text with another count than the kind writes was not written by ToString (or was
  // shifted by a separator in its values) and is not read.
  if (f.GetSize() != 1 + kind->nValueFields) return FALSE;
  if (kind->bWordsOnly) {
    m_strWords = f[1];
    return TRUE;
  }
  // Numbers past an int and dates that are not whole date records make the text unreadable:
  // read with a fallback they would be written back as something else.
  BOOL readable = TRUE;
  // A number that cannot be read leaves its member unchanged and only marks the text as
  // unreadable; the fields after it are still read.
  auto number = [&](const CString& field, LONG& member) {
    int read = 0;
    if (ReadNumberField(field, &read))
      member = read;
    else
      readable = FALSE;
  };
  auto date = [&](const CString& field, CTime& member) {
    CBinaryValue bytes;
    bytes.FromHex(field);
    // Seven bytes at two hex digits each make 14 characters. Both sizes are checked, so a date
    // field of another length is refused.
    if (bytes.GetSize() == 7 && field.GetLength() == 14)
      member = bytes.ReadDate();
    else
      readable = FALSE;
  };
  switch (m_nEditorKind) {
    case kPeople: {
      CStringArray lists[6];
      for (int i = 0; i < 6; ++i) SplitList(f[i + 1], lists[i]);
      // One person with an empty name or address type splits into no piece: count it as one.
      INT_PTR most = 0;
      // Only the first three lists decide the number of people; ids and address maps may be
      // shorter and are padded below.
      for (int i = 0; i < 3; ++i) most = lists[i].GetSize() > most ? lists[i].GetSize() : most;
      // With an empty name the three lists have the sizes 0, 1 and 1. The largest is 1, so the
      // name list gets one empty element and the person is kept.
      if (most == 1)
        for (int i = 0; i < 3; ++i)
          if (lists[i].GetSize() == 0) lists[i].Add("");
      const INT_PTR n = lists[0].GetSize();
      if (lists[1].GetSize() == n && lists[2].GetSize() == n) {
        for (int i = 3; i < 6; ++i) PadTo(lists[i], n);
        // Reading replaces the people; without this, loading into a used condition would add to
        // them.
        ClearPeople(m_People);
        for (INT_PTR i = 0; i < n; ++i) {
          CMailUser* user = m_People.AddUser();
          user->m_strDisplayName = lists[0][i];
          user->m_strAddressType = lists[1][i];
          user->m_strEmailAddress = lists[2][i];
          user->m_EntryID.FromHex(lists[3][i]);
          ElementToMap(lists[4][i], user->m_Addresses);
          ElementToMap(lists[5][i], user->m_ExcludedAddresses);
          // The upper-case addresses are not stored but derived, so this must follow the reading
          // of the e-mail address and the address map.
          FillUpperAddresses(*user);
        }
      }
      number(f[7], m_nChoice);
      break;
    }
    case kSize:
      number(f[1], m_nSizeMaximum);
      number(f[2], m_nSizeMinimum);
      number(f[3], m_nSizeUnit);
      break;
    case kWords:
      m_bExactMatch = f[1] == "1";
      m_bMatchCase = f[2] == "1";
      m_strWords = f[3];
      break;
    case kValueList:
    case kFileTypes:
      SplitList(f[1], m_SelectedValues);
      break;
    case kOptionsValueList:
      m_bExactMatch = f[1] == "1";
      m_bMatchCase = f[2] == "1";
      SplitList(f[3], m_SelectedValues);
      break;
    case kPropertyWords:
      m_bExactMatch = f[1] == "1";
      m_bMatchCase = f[2] == "1";
      m_strWords = f[3];
      number(f[4], m_nNumber);
      break;
    case kDate:
      date(f[1], m_Date);
      break;
    case kDays:
      number(f[1], m_nNumber);
      break;
    case kDateSpan:
      date(f[1], m_SpanStart);
      date(f[2], m_SpanEnd);
      break;
    default:  // the mail folder is not read back from its text
      break;
  }
  return readable;
}

BOOL CKLVRuleCondition::LoadFromRow(CMapiSession* session, CPropArray& row) {
  m_bInUse = TRUE;
  // The hook runs first and its result is ignored. Here it does nothing; an action reads its
  // number in it.
  LoadFromProps(row);
  switch (m_nEditorKind) {
    case kPeople: {
      LONG choice = 0;  // may be missing, not negative
      // GetLong finds out whether the tag is there at all, and ReadOlderNumber then applies the
      // check. A missing choice keeps the present m_nChoice, a negative one refuses the row.
      if (row.GetLong(0x60180003, choice) && !ReadOlderNumber(row, 0x60180003, m_nChoice)) return FALSE;
      CStringArray names, types, addresses, ids, lists, proxies, excluded;
      if (!row.GetStrings(0x6011101E, names) || !row.GetStrings(0x6012101E, types) ||
          !row.GetStrings(0x6013101E, addresses))
        return FALSE;
      const INT_PTR n = names.GetSize();
      // Element i of the three lists is one person, so lists of different length cannot be paired
      // and the row is refused before the present people are cleared.
      if (types.GetSize() != n || addresses.GetSize() != n) return FALSE;
      // These four lists may be missing. Their results are ignored, and the padding below gives
      // each person an empty element.
      row.GetStrings(0x6016101E, ids);
      row.GetStrings(0x6017101E, lists);
      row.GetStrings(0x6019101E, proxies);
      row.GetStrings(0x6020101E, excluded);
      PadTo(ids, n);
      PadTo(lists, n);
      PadTo(proxies, n);
      PadTo(excluded, n);
      ClearPeople(m_People);
      for (INT_PTR i = 0; i < n; ++i) {
        CMailUser* user = m_People.AddUser();
        user->m_strDisplayName = names[i];
        user->m_strAddressType = types[i];
        user->m_strEmailAddress = addresses[i];
        user->m_EntryID.FromHex(ids[i]);
        OlderElementToMap(proxies[i], user->m_Addresses);
        OlderElementToMap(excluded[i], user->m_ExcludedAddresses);
        // The plain address list adds its addresses with an empty type, keeping known ones.
        CStringArray more;
        SplitString(lists[i], "$$$", more);
        for (INT_PTR k = 0; k < more.GetSize(); ++k) {
          CString type;
          if (!more[k].IsEmpty() && !user->m_Addresses.Lookup(more[k], type)) user->m_Addresses[more[k]] = "";
        }
        FillUpperAddresses(*user);
      }
      return TRUE;
    }
    case kSize:
      // The three reads are joined by &&, so the first missing or negative number ends the
      // reading, and the members before it have been set by then.
      return ReadOlderNumber(row, 0x60010003, m_nSizeMaximum) && ReadOlderNumber(row, 0x60020003, m_nSizeMinimum) &&
             ReadOlderNumber(row, 0x60030003, m_nSizeUnit);
    case kWords:
    case kPropertyWords: {
      int exact = 0, matchCase = 0;
      if (!row.GetBool(0x6004000B, exact)) return FALSE;
      m_bExactMatch = exact != 0;
      if (!row.GetBool(0x6005000B, matchCase)) return FALSE;
      m_bMatchCase = matchCase != 0;
      if (!row.GetString(kRowWordsTag, m_strWords)) return FALSE;
      // Only the property kind needs the number; for plain words the row is complete at this
      // point.
      return m_nEditorKind != kPropertyWords || ReadOlderNumber(row, 0x60070003, m_nNumber);
    }
    case kValueList:
    case kFileTypes:
      return row.GetStrings(0x6009101E, m_SelectedValues);
    case kMailFolder: {
      CBinaryValue id;
      // The row holds only an entry id, which cannot be turned into a folder without a session.
      if (!row.GetBinary(0x60080102, id) || session == NULL) return FALSE;
      CMapiFolder* folder = session->FindFolderByEntryID(id);
      if (folder == NULL) return FALSE;
      // Only the pointer is kept. BuildDescription and ToString read through it later, so the
      // folder must live as long as the condition does.
      m_pMailFolder = folder;
      return TRUE;
    }
    case kDate:
      return row.GetTime(0x60100040, m_Date);
    case kDays:
      return ReadOlderNumber(row, 0x60000003, m_nNumber);
    case kDateSpan:
      return row.GetTime(0x60140040, m_SpanStart) && row.GetTime(0x60150040, m_SpanEnd);
    case kOptionsValueList:
    case kBare:
      return FALSE;
    default:
      // The words-only kinds share one tag for their text. A kind without a value has nothing to
      // read and succeeds.
      return HoldsWordsOnly(KindEntry(m_nEditorKind)) ? row.GetString(kRowWordsTag, m_strWords) : TRUE;
  }
}

BOOL CKLVRuleCondition::SaveToProps(CPropArray&) { return TRUE; }
// The default for entries without data of their own in the row; CKLVRuleAction overrides it.
BOOL CKLVRuleCondition::LoadFromProps(CPropArray&) { return TRUE; }

// ---- Matching helpers -------------------------------------------------------------------

BOOL CKLVRuleCondition::IsChoice(int value) { return m_nChoice == value; }

// Succeeds when any one of the words is found. Empty words are left out, so a condition without
// words matches nothing. The text is passed by value and each word is copied, so upper-casing
// changes neither the message nor the stored words.
BOOL CKLVRuleCondition::MatchWords(CString text, BOOL wholeWords) {
  CStringArray words;
  if (!m_strWords.IsEmpty()) words.Add(m_strWords);
  for (INT_PTR i = 0; i < m_FurtherWords.GetSize(); ++i)
    if (!m_FurtherWords[i].IsEmpty()) words.Add(m_FurtherWords[i]);
  if (!m_bMatchCase) text.MakeUpper();
  for (INT_PTR i = 0; i < words.GetSize(); ++i) {
    CString word = words[i];
    if (!m_bMatchCase) word.MakeUpper();
    if (m_bExactMatch) {
      // An exact match compares the whole text with the word, and wholeWords plays no part in it.
      if (text == word) return TRUE;
      continue;
    }
    // A whole-word search goes on past an occurrence inside a longer word.
    for (int at = text.Find(word); at >= 0; at = text.Find(word, at + 1)) {
      if (!wholeWords) return TRUE;
      auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
      const int end = at + word.GetLength();
      // Only the letters A to Z in either case count as part of a word. Searching "start art" for
      // "art" rejects the hit at 2, which follows a "t", and accepts the one at 6; "INV" is found
      // in "INV2024", because a digit ends the word.
      if ((at == 0 || !isLetter(text[at - 1])) && (end >= text.GetLength() || !isLetter(text[end]))) return TRUE;
    }
  }
  return FALSE;
}

// Compares case exactly, so callers pass both texts in upper case. Each "*" stands for any run of
// characters, including none: AB*CD*EF matches ABXCDYEF.
BOOL CKLVRuleCondition::AddressMatches(const CString& pattern, const CString& address) {
  if (pattern.Find('*') < 0) return pattern == address;
  CStringArray pieces;
  SplitString(pattern, "*", pieces);
  const INT_PTR n = pieces.GetSize();
  if (n == 0) return TRUE;
  if (address.Left(pieces[0].GetLength()) != pieces[0]) return FALSE;
  int position = pieces[0].GetLength();
  for (INT_PTR i = 1; i + 1 < n; ++i) {
    // Each middle piece is taken at its leftmost place. That leaves the most room for the pieces
    // after it, so no other place has to be tried.
    int at = address.Find(pieces[i], position);
    if (at < 0) return FALSE;
    position = at + pieces[i].GetLength();
  }
  if (n > 1) {
    // The last piece must lie wholly at or after what the earlier pieces took.
    const CString& last = pieces[n - 1];
    // Keeps the pieces from overlapping: for the pattern AB*BC and the text ABC, position is 2 but
    // the last piece would have to start at 3 - 2 = 1, so there is no match.
    if (address.GetLength() - last.GetLength() < position) return FALSE;
    if (address.Right(last.GetLength()) != last) return FALSE;
  }
  return TRUE;
}

// With NULL the condition's own people are searched, otherwise the CMailUser pointers in the
// array. The matchers use the answer to decide whether the further addresses of a sender or
// recipient are needed.
BOOL CKLVRuleCondition::HasWildcardAddress(CPtrArray* people) {
  auto hasWildcard = [](CMailUser* user) {
    POSITION pos = user->m_Addresses.GetStartPosition();
    while (pos != NULL) {
      CString key, value;
      user->m_Addresses.GetNextAssoc(pos, key, value);
      if (key.Find('*') >= 0) return TRUE;
    }
    return FALSE;
  };
  if (people == NULL) {
    for (int i = 0; i < m_People.GetUserCount(); ++i)
      if (hasWildcard(m_People.GetUser(i))) return TRUE;
    return FALSE;
  }
  for (INT_PTR i = 0; i < people->GetSize(); ++i)
    if (hasWildcard(static_cast<CMailUser*>(people->GetAt(i)))) return TRUE;
  return FALSE;
}

void CKLVRuleCondition::GetPeopleAddressList(CStringArray& out) {
  out.RemoveAll();
  for (int i = 0; i < m_People.GetUserCount(); ++i) {
    CMailUser* user = m_People.GetUser(i);
    CMapStringToString addresses;
    // Works on a copy, so taking out the excluded addresses does not change the stored person.
    CopyStringMap(addresses, user->m_Addresses);
    // The e-mail address steps in only for a person without an address map, and before the
    // exclusions are applied, so it can be excluded too.
    if (addresses.IsEmpty() && !user->m_strEmailAddress.IsEmpty()) addresses[user->m_strEmailAddress] = "";
    RemoveMapKeys(addresses, user->m_ExcludedAddresses);
    POSITION pos = addresses.GetStartPosition();
    while (pos != NULL) {
      CString key, value;
      addresses.GetNextAssoc(pos, key, value);
      out.Add(key);
    }
  }
}

void CKLVRuleCondition::CollectAddresses(CMapiSession* session) {
  for (int i = 0; i < m_People.GetUserCount(); ++i) m_People.GetUser(i)->LoadAllAddresses(session);
}

BOOL CKLVRuleCondition::MatchSender(CMapiSession* session, CMapiMessage* message, CString* explanation,
                                    CString* trace) {
  if (explanation != NULL)
    *explanation = "This message was sent by '" + message->m_strSenderName + " [" + message->m_strSenderAddress + "]'.";
  AppendStep(trace, ": * Checking condition 'from people'...\n");
  CStringArray senderAddresses;
  // The full set of sender addresses is fetched only when a pattern could match one of them;
  // otherwise the address held by the message is enough.
  if (HasWildcardAddress(NULL)) {
    AppendStep(trace, ": * Retrieving sender addresses...\n");
    message->GetSenderAddresses(session, senderAddresses);
  } else {
    senderAddresses.Add(message->m_strSenderAddress);
  }
  CStringArray listed;
  GetPeopleAddressList(listed);
  for (INT_PTR s = 0; s < senderAddresses.GetSize(); ++s) {
    CString sender = senderAddresses[s];
    // Both sides are put in upper case, because AddressMatches compares them character by
    // character. The first pair that matches ends the search.
    sender.MakeUpper();
    for (INT_PTR l = 0; l < listed.GetSize(); ++l) {
      CString pattern = listed[l];
      pattern.MakeUpper();
      if (AddressMatches(pattern, sender)) return TRUE;
    }
  }
  return FALSE;
}

BOOL CKLVRuleCondition::MatchRecipients(CMapiSession* session, CMapiMessage* message, CPtrArray* people,
                                        CDWordArray* recipientTypes, BOOL onlyRecipient, CString* explanation,
                                        CString* trace) {
  CPtrArray own;
  // Found people are taken out of the array further down. With NULL that happens to this local
  // array of pointers, so the condition's people stay; an array given by the caller is changed.
  if (people == NULL) {
    for (int i = 0; i < m_People.GetUserCount(); ++i) own.Add(m_People.GetUser(i));
    people = &own;
  }
  const BOOL wildcard = HasWildcardAddress(people);
  AppendStep(trace, ": * Retrieving message recipients...\n");
  CMapStringToPtr map;
  if (!message->MapRecipients(session, map, recipientTypes, wildcard)) return FALSE;
  AppendStep(trace, ": * Total addresses: " + Decimal(LONG(map.GetCount())) + "\n");
  AppendStep(trace, ": * Comparing addresses...\n");
  // The map is unfolded into two parallel arrays, so that recipients can be numbered and marked as
  // found.
  CStringArray keys;
  CPtrArray recipients;
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* user = NULL;
    map.GetNextAssoc(pos, key, user);
    keys.Add(key);
    recipients.Add(user);
  }
  if (explanation != NULL) {
    *explanation = "This message was sent to: ";
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
      *explanation += static_cast<CMailUser*>(recipients[i])->m_strDisplayName + " [" + keys[i] + "]; ";
  }
  // Counts the recipients of the message itself, not the map entries. The explanation has been
  // written by now, so a report still lists whom the message went to.
  if (onlyRecipient && message->m_Recipients.GetSize() > 1) return FALSE;
  // A person read from a stored rule or picked since the last rules pass has no upper-case
  // addresses yet.
  for (INT_PTR i = 0; i < people->GetSize(); ++i) {
    CMailUser* person = static_cast<CMailUser*>(people->GetAt(i));
    if (person->m_UpperAddresses.IsEmpty()) FillUpperAddresses(*person);
  }
  INT_PTR recipientsLeft = recipients.GetSize();
  CIntArray removed;
  removed.SetSize(recipients.GetSize());
  for (INT_PTR r = 0; r < recipients.GetSize(); ++r) {
    CMailUser* recipient = static_cast<CMailUser*>(recipients[r]);
    POSITION kpos = recipient->m_UpperAddresses.GetStartPosition();
    while (kpos != NULL) {
      CString k, kType;
      recipient->m_UpperAddresses.GetNextAssoc(kpos, k, kType);
      // Runs backwards because RemoveAt moves the later elements down; a forward loop would skip
      // the person after a removed one.
      for (INT_PTR p = people->GetSize() - 1; p >= 0; --p) {
        CMailUser* person = static_cast<CMailUser*>(people->GetAt(p));
        POSITION ppos = person->m_UpperAddresses.GetStartPosition();
        while (ppos != NULL) {
          CString pattern, pType;
          person->m_UpperAddresses.GetNextAssoc(ppos, pattern, pType);
          if (!AddressMatches(pattern, k)) continue;
          // For "any of" the first hit decides, and nothing has to be counted.
          if (m_nChoice == 0) return TRUE;
          // A recipient can match through several addresses; the mark makes sure that it is taken
          // off the count only once.
          if (!removed[r]) {
            removed[r] = 1;
            --recipientsLeft;
          }
          people->RemoveAt(p);
          // The person is no longer in the array, so the walk through that person's addresses ends
          // and the next person is tried.
          break;
        }
      }
    }
  }
  if (m_nChoice == 1) return people->GetSize() == 0;
  // For "only the following", each listed person must have been found and no recipient may be left
  // over. With A and B listed and a message to A, B and C, the people array is empty but
  // recipientsLeft is 1: choice 1 passes and choice 2 fails.
  if (m_nChoice == 2) return people->GetSize() == 0 && recipientsLeft == 0;
  return FALSE;
}

// Treats all the addresses as one temporary person, so that matching any of them finds that
// person. They are entered in upper case directly, because that map is the one MatchRecipients
// compares; the array of people holds a pointer to this local object, which outlives the call.
BOOL CKLVRuleCondition::MatchRecipientAddresses(CMapiSession* session, CMapiMessage* message, CStringArray* addresses,
                                                CDWordArray* recipientTypes, BOOL onlyRecipient, CString* explanation,
                                                CString* trace) {
  CMailUser own;
  for (INT_PTR i = 0; addresses != NULL && i < addresses->GetSize(); ++i) {
    CString upper = addresses->GetAt(i);
    upper.MakeUpper();
    own.m_UpperAddresses[upper] = "";
  }
  CPtrArray people;
  people.Add(&own);
  return MatchRecipients(session, message, &people, recipientTypes, onlyRecipient, explanation, trace);
}

CString CKLVRuleCondition::GetAttachmentName(CMapiAttachment* attachment) {
  CString name = attachment->m_strName;
  // Only an attachment held by value loses its extension, at the last dot: "offer.final.doc"
  // becomes "offer.final". Any other kind keeps its full name.
  if (!attachment->IsByValue()) return name;
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString GetAttachmentFileType(CMapiAttachment* attachment) {
  CString name = attachment->m_strName;
  if (!attachment->IsByValue()) return name;
  int dot = name.ReverseFind('.');
  // "offer.final.doc" gives "doc", and a name without a dot gives an empty type.
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

BOOL CKLVRuleCondition::MatchFileType(const CString& fileType) {
  for (INT_PTR i = 0; i < m_SelectedValues.GetSize(); ++i) {
    // MatchWords reads its word from m_strWords, so each selected value is placed there in turn,
    // and the last one tried stays there afterwards. Unless m_bExactMatch is set, the value "doc"
    // also matches the type "docx".
    m_strWords = m_SelectedValues[i];
    m_strWords.Trim();
    if (MatchWords(fileType, FALSE)) return TRUE;
  }
  return FALSE;
}

// Judges a single attachment and, unlike the catalogue tests, turns the result round for an
// exception itself. For types other than 7 and 12 the result starts from TRUE.
BOOL CKLVRuleCondition::MatchAttachments(CMapiAttachment* attachment) {
  BOOL result = TRUE;
  if (m_nType == 7) result = MatchWords(GetAttachmentName(attachment), FALSE);
  if (m_nType == 12) result = MatchFileType(GetAttachmentFileType(attachment));
  return m_bException ? !result : result;
}

BOOL CKLVRuleCondition::MatchSenderAddressWords(CMapiSession* session, CMapiMessage* message) {
  CStringArray addresses;
  message->GetSenderAddresses(session, addresses);
  for (INT_PTR i = 0; i < addresses.GetSize(); ++i)
    if (MatchWords(addresses[i], FALSE)) return TRUE;
  return FALSE;
}

// The RTF body is opened only when the plain text is empty. It is stored compressed, so it is
// unwrapped first and then freed of its formatting codes. If any step fails, the text is empty and
// no word is found in it.
CString GetMessageBodyText(CMapiMessage* message) {
  CString text;
  message->GetBodyText(text);
  if (!text.IsEmpty()) return text;
  CStream compressed, plain;
  BOOL notFound = FALSE;
  if (!message->OpenRtfStream(compressed, FALSE, &notFound, FALSE)) return "";
  if (!message->WrapRtfStream(compressed, plain, FALSE) || !plain.ReadText(text)) return "";
  return StripRtf(text);
}

CString NeutraliseSeparators(const CString& text, BOOL listElement) {
  static const char* const kSeparators[] = {"$$$", "%$%", "###", "%%%", "^^^", "***"};
  // A plain field is followed by the field separator of a rule or condition string (or, for
  // the rule's owner, the line's own); a list or map element by any of them.
  static const char* const kFieldFollowers[] = {"$$$", "###", "%$%"};
  // A text without a character of a separator or a line break has nothing to change (the
  // common case: a history line neutralises six texts for every message moved).
  if (text.FindOneOf("$%#^*\r\n") < 0) return text;
  // From here on the text is changed in a copy. Line breaks become blanks first, which keeps the
  // result on one line.
  CString t = text;
  t.Replace('\r', ' ');
  t.Replace('\n', ' ');
  // Whether a separator other than `own` lies across the boundary of the joined text.
  auto straddles = [](const CString& joined, int from, int boundary, const char* own) {
    for (const char* formed : kSeparators) {
      if (own != NULL && CString(formed) == own) continue;
      // The fixed 3 is the length shared by all separators; one of another length would need
      // changes here and in the calls below. A find counts only if it starts before the boundary
      // and ends after it.
      int at = joined.Find(formed, from);
      if (at >= 0 && at < boundary && at + 3 > boundary) return TRUE;
    }
    return FALSE;
  };
  BOOL changed = TRUE;
  // One repair can create a new separator. "%$%$$" is shortened to "%$$$", which now holds "$$$",
  // a separator this pass has already looked for, so another pass is needed. The loop ends because
  // each change either shortens the text or puts in a blank, and no separator contains a blank.
  while (changed) {
    changed = FALSE;
    for (const char* separator : kSeparators) {
      CString shorter = CString(separator).Left(2);
      // Repeated until none is left: six dollar signs shrink to four, then three, then two.
      while (t.Find(separator) >= 0) {
        t.Replace(separator, shorter);
        changed = TRUE;
      }
    }
    // SetAt below needs at least one character.
    if (t.IsEmpty()) break;
    // No end of the text may form a separator with the separator written next to it.
    for (const char* next : kSeparators) {
      // As a list element "50%" is followed by "%%%", which would be found one character too
      // early, so it becomes "50 ". As a plain field it stays "50%", because none of the
      // separators that can follow there combines with it.
      BOOL follows = listElement;
      for (const char* follower : kFieldFollowers) follows = follows || CString(next) == follower;
      if (follows && straddles(t + next, 0, t.GetLength(), NULL)) {
        t.SetAt(t.GetLength() - 1, ' ');
        changed = TRUE;
      }
      // The separator before the text is found first, so only another one across it matters.
      if (straddles(CString(next) + t, 1, 3, next)) {
        // A text starting with "%%" after "%$%" would form "%%%" across the boundary, so its first
        // character becomes a blank. The search starts at 1 to pass over the separator itself,
        // whose length is the boundary 3.
        t.SetAt(0, ' ');
        changed = TRUE;
      }
    }
  }
  return t;
}

// Adds to the map without clearing it. The address map comes second, so when it also holds the
// e-mail address, the type given there replaces m_strAddressType.
void FillUpperAddresses(CMailUser& person) {
  if (!person.m_strEmailAddress.IsEmpty()) {
    CString upper = person.m_strEmailAddress;
    upper.MakeUpper();
    person.m_UpperAddresses[upper] = person.m_strAddressType;
  }
  POSITION pos = person.m_Addresses.GetStartPosition();
  while (pos != NULL) {
    CString address, type;
    person.m_Addresses.GetNextAssoc(pos, address, type);
    address.MakeUpper();
    person.m_UpperAddresses[address] = type;
  }
}

// ---- Evaluation -------------------------------------------------------------------------

void CKLVRuleCondition::StepLine(SConditionTest& test, const char* text) { AppendStep(test.pTrace, text); }

BOOL CKLVRuleCondition::Evaluate(CMapiSession* session, CMapiMessage* message, BOOL sentByMe,
                                 CStringArray* ownAddresses, BOOL toOnly, CString* trace) {
  const SConditionType* entry = CatalogueEntry(m_nType);
  // The values must stand in the order of the structure's fields. An explanation is asked for only
  // when a report is attached.
  SConditionTest test{session, message, sentByMe, ownAddresses, toOnly, trace, entry, m_pReport != NULL, CString()};
  int c = entry != NULL ? (this->*entry->pfnTest)(test) : kFail;
  // Leaves before the result is turned round and before the report is written, so an aborted
  // exception also returns FALSE.
  if (c == kAbort) return FALSE;
  AppendStep(trace, ": * Done");
  // TRUE means that this entry does not stand in the way of the rule. An exception therefore
  // passes when its test fails, and that includes an exception with an unknown type.
  if (m_bException) c = c == kPass ? kFail : kPass;
  if (m_pReport != NULL) {
    *m_pReport += CString("\n\n   ") + (m_bException ? "Exception: " : "Condition: ") + GetDescriptionText();
    *m_pReport += "\nThis Message: " + test.strExplanation;
    *m_pReport += c == kPass ? "\n   Pass/Fail: PASSED" : "\n   Pass/Fail: FAILED";
  }
  return c == kPass;
}

int CKLVRuleCondition::TestFromPeople(SConditionTest& test) {
  // "From" applies to received messages only, so a message the user sent fails without a look at
  // its sender.
  if (test.bSentByMe) return kFail;
  return MatchSender(test.pSession, test.pMessage, test.bExplain ? &test.strExplanation : NULL, test.pTrace) ? kPass
                                                                                                                : kFail;
}

int CKLVRuleCondition::TestSentToPeople(SConditionTest& test) {
  StepLine(test, test.pEntry->pszStep);
  // The counterpart of TestFromPeople: "sent to" applies only to messages the user sent.
  if (!test.bSentByMe) {
    test.strExplanation = "This message was not sent by any of your listed e-mail addresses.";
    return kFail;
  }
  StepLine(test, ": * Retrieving condition addresses...\n");
  CDWordArray types;
  if (test.bToOnly) types.Add(MAPI_TO);
  // NULL asks for recipients of every type; the array is passed only when it holds MAPI_TO.
  return MatchRecipients(test.pSession, test.pMessage, NULL, test.bToOnly ? &types : NULL, FALSE,
                         test.bExplain ? &test.strExplanation : NULL, test.pTrace)
             ? kPass
             : kFail;
}

int CKLVRuleCondition::TestRecipientWords(SConditionTest& test) {
  StepLine(test, test.pEntry->pszStep);
  if (!test.bSentByMe) return kFail;
  StepLine(test, ": * Retrieving message recipients...\n");
  // Every recipient is read, and the To-only filter applied here, so that the message's own
  // recipient list stays whole for the later passes and the history.
  if (!test.pMessage->ReadRecipients(NULL)) return kAbort;
  StepLine(test, ": * Retrieving recipient addresses...\n");
  CStringArray addresses, names;
  for (INT_PTR i = 0; i < test.pMessage->m_Recipients.GetSize(); ++i) {
    CMailUser& user = test.pMessage->m_Recipients[i];
    if (test.bToOnly && user.m_nRecipientType != MAPI_TO) continue;
    // The user is a reference into the message's recipient list, so the addresses loaded here stay
    // with the message.
    user.LoadAllAddresses(test.pSession);
    POSITION pos = user.m_Addresses.GetStartPosition();
    while (pos != NULL) {
      CString address, type;
      user.m_Addresses.GetNextAssoc(pos, address, type);
      addresses.Add(address);
      // The name is added once per address, so that the same index gives an address and its owner.
      names.Add(user.m_strDisplayName);
    }
  }
  StepLine(test, ": * Comparing addresses...\n");
  test.strExplanation = "This message was sent to: ";
  for (INT_PTR i = 0; i < addresses.GetSize(); ++i) {
    test.strExplanation += names[i] + " [" + addresses[i] + "]; ";
    // Stops at the first hit, so in a report the matching recipient is the last one listed.
    if (MatchWords(addresses[i], FALSE) || MatchWords(names[i], FALSE)) return kPass;
  }
  return kFail;
}

int CKLVRuleCondition::TestSenderWords(SConditionTest& test) {
  StepLine(test, test.pEntry->pszStep);
  StepLine(test, ": * Retrieving sender addresses...\n");
  CStringArray addresses;
  test.pMessage->GetSenderAddresses(test.pSession, addresses);
  if (test.bSentByMe) return kFail;
  StepLine(test, ": * Comparing sender addresses...\n");
  const CString& name = test.pMessage->m_strSenderName;
  // The name is tried first; the addresses are compared only while nothing has been found.
  BOOL found = MatchWords(name, FALSE);
  CString last;
  for (INT_PTR i = 0; i < addresses.GetSize() && !found; ++i) {
    last = addresses[i];
    found = MatchWords(addresses[i], FALSE);
  }
  if (test.bExplain) test.strExplanation = "This message was sent by '" + name + " [" + last + "]; ";
  return found ? kPass : kFail;
}

int CKLVRuleCondition::TestSubjectWords(SConditionTest& test) {
  if (test.bExplain) test.strExplanation = "This message has the subject '" + test.pMessage->m_strSubject + "'.";
  return MatchWords(test.pMessage->m_strSubject, FALSE) ? kPass : kFail;
}

int CKLVRuleCondition::TestBodyWords(SConditionTest& test) {
  return MatchWords(GetMessageBodyText(test.pMessage), FALSE) ? kPass : kFail;
}

int CKLVRuleCondition::TestSubjectOrBodyWords(SConditionTest& test) {
  if (test.bExplain) test.strExplanation = "This message has the subject '" + test.pMessage->m_strSubject + "'.";
  // This type asks for whole words, unlike the separate subject and body tests: they find "art" in
  // "start", this one does not. The body is read only when the subject has no match.
  if (MatchWords(test.pMessage->m_strSubject, TRUE)) return kPass;
  return MatchWords(GetMessageBodyText(test.pMessage), TRUE) ? kPass : kFail;
}

int CKLVRuleCondition::TestAttachmentNames(SConditionTest& test) {
  test.strExplanation = "The names of the attachments in this message are: ";
  if (!test.pMessage->EnumAttachments()) return kFail;
  BOOL found = FALSE;
  for (int i = 0; i < test.pMessage->GetAttachmentCount(); ++i) {
    CString name = GetAttachmentName(test.pMessage->GetAttachment(i));
    test.strExplanation += "'" + name + "' ";
    // The loop goes on after a hit, so that the report names all attachments, but no further name
    // is compared.
    if (!found) found = MatchWords(name, FALSE);
  }
  return found ? kPass : kFail;
}

int CKLVRuleCondition::TestChoiceProperty(SConditionTest& test) {
  const BOOL importance = test.pEntry->nTag == PR_IMPORTANCE;
  LONG value = 0;
  if (!test.pMessage->GetLong(test.pEntry->nTag, value) && !importance) return kFail;
  CStringArray names;
  SplitString(test.pEntry->pszChoices, "|", names);
  // The value is used as an index into the choices. MAPI numbers importance as 0 low, 1 normal and
  // 2 high, so the order of the names in the catalogue must not change.
  if (value < 0 || value >= names.GetSize()) return kFail;
  test.strExplanation = CString(importance ? "This message has the importance: " : "This message has the sensitivity: ") +
                        names[value] + ".";
  // The name is compared with m_strWords, the text of the chosen entry, and not with the index
  // m_nChoice.
  return MatchWords(names[value], FALSE) ? kPass : kFail;
}

int CKLVRuleCondition::TestCategory(SConditionTest& test) {
  CStringArray categories;
  if (!test.pMessage->GetStrings(kCategoriesTag, categories)) {
    test.strExplanation = "This message does not belong to any categories.";
    return kFail;
  }
  test.strExplanation = "This message belongs to the categories: ";
  for (INT_PTR i = 0; i < categories.GetSize(); ++i) {
    test.strExplanation += categories[i] + "; ";
    // A category must equal a selected value exactly, including case, and one common category is
    // enough.
    for (INT_PTR v = 0; v < m_SelectedValues.GetSize(); ++v)
      if (categories[i] == m_SelectedValues[v]) return kPass;
  }
  return kFail;
}

int CKLVRuleCondition::TestSize(SConditionTest& test) {
  LONG bytes = 0;
  // Without a size neither a condition nor an exception can be judged, so the test aborts instead
  // of failing.
  if (!test.pMessage->GetLong(PR_MESSAGE_SIZE, bytes)) return kAbort;
  LONG kilobytes = bytes / 1024;
  // Both divisions round down: 1,572,864 bytes are 1536 KB and count as 1 MB, and a message of 900
  // KB counts as 0 MB. Both ends of the range belong to it.
  LONG value = m_nSizeUnit == 0 ? kilobytes : kilobytes / 1024;
  test.strExplanation.Format("The size of this message is %d KB.", int(kilobytes));
  return m_nSizeMinimum <= value && value <= m_nSizeMaximum ? kPass : kFail;
}

int CKLVRuleCondition::TestFileType(SConditionTest& test) {
  test.strExplanation = "Types of attachments found: ";
  if (!test.pMessage->EnumAttachments()) return kFail;
  for (int i = 0; i < test.pMessage->GetAttachmentCount(); ++i) {
    CString fileType = GetAttachmentFileType(test.pMessage->GetAttachment(i));
    test.strExplanation += fileType + "; ";
    // One attachment of a selected type is enough, so a report lists the types only up to the
    // first match.
    if (MatchFileType(fileType)) return kPass;
  }
  return kFail;
}

int CKLVRuleCondition::TestNever(SConditionTest&) { return kFail; }

int CKLVRuleCondition::TestMyName(SConditionTest& test) {
  const SConditionType* entry = test.pEntry;
  StepLine(test, entry->pszStep);
  // These tests ask whether a message reached the user, so one the user sent fails, also for the
  // negated type 17.
  if (test.bSentByMe) return kFail;
  CDWordArray types;
  TypesFromMask(entry->nRecipients, types);
  BOOL match = MatchRecipientAddresses(test.pSession, test.pMessage, test.pOwnAddresses,
                                       entry->nRecipients == kAllTypes ? NULL : &types, entry->bOnlyRecipient,
                                       test.bExplain ? &test.strExplanation : NULL, test.pTrace);
  // The row's own negation comes first and Evaluate may turn the result round again: an exception
  // of type 17 passes when the user's name is in the To box.
  return (entry->bNegate ? !match : match) ? kPass : kFail;
}

int CKLVRuleCondition::TestHeaderWords(SConditionTest& test) {
  CString headers;
  // A message without transport headers fails before any word is compared.
  if (!test.pMessage->GetString(PR_TRANSPORT_MESSAGE_HEADERS, headers)) return kFail;
  return MatchWords(headers, FALSE) ? kPass : kFail;
}

int CKLVRuleCondition::TestFlag(SConditionTest& test) {
  CString flag;
  if (!test.pMessage->GetString(kFlagRequestTag, flag)) {
    test.strExplanation = "This message has not been flagged.";
    return kFail;
  }
  test.strExplanation = "This message has been flagged for '" + flag + "'.";
  return MatchWords(flag, FALSE) ? kPass : kFail;
}

int CKLVRuleCondition::TestHasAttachment(SConditionTest& test) {
  // Relies on the flag the message already carries, so the attachments need not be enumerated.
  const BOOL has = test.pMessage->m_bHasAttachment;
  test.strExplanation = CString("This message ") + (has ? "has " : "does not have any ") + "attachments";
  return has ? kPass : kFail;
}

int CKLVRuleCondition::TestDateSpan(SConditionTest& test) {
  const CTime& delivered = test.pMessage->m_DeliveryTime;
  // Both ends belong to the span, and the comparison includes the time of day, not just the date.
  return m_SpanStart <= delivered && delivered <= m_SpanEnd ? kPass : kFail;
}
