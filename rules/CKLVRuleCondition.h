// One condition or exception of a Management Rule: its catalogue type, the value its editor
// fills, its description with the clickable hot spot, its stored text forms and its test
// against a message. Also the base of rule actions and of the rule itself.
#pragma once

#include "corelib/CMapiAddressBook.h"
#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CKLVHotSpotItem.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/CMapStringToPtr.h"
#include "platform/mfc/CPtrArray.h"
#include "platform/mfc/CStringArray.h"
#include "rules/CConditionEditorResources.h"
#include "rules/CKLVRuleExtraListBoxLine.h"

class CMapiAttachment;
class CMapiFolder;
class CMapiMessage;
class CMapiSession;
class CPropArray;
class CWnd;
struct SConditionTest;
struct SConditionType;
struct SEditorKind;
class CKLVRuleCondition;

// Replaces the address book as the people editor: (parent window, session, the people list,
// the condition) -> whether the user accepted.
typedef BOOL (*ConditionPeoplePicker)(CWnd* parentWindow, CMapiSession* session, CMapiAddressBook* people,
                                      CKLVRuleCondition* condition);

// Replaces the value list as the file types editor: (parent window, the chosen extensions) ->
// whether the user accepted.
typedef BOOL (*ConditionFileTypesEditor)(CWnd* parentWindow, CStringArray* fileTypes);

class CKLVRuleCondition : public CKLVHotSpotItem {
  DECLARE_DYNCREATE(CKLVRuleCondition)

 public:
  // Editor kinds: which value a condition holds and which editor fills it. The numbers are
  // stored in rules files, so never renumber. A new kind is one value here and one row of the
  // kind table (CKLVRuleCondition.cpp), which gives its stored field count, whether its only
  // value is the words text and its editor.
  enum EditorKind : LONG {
    kPeople = 0,             // people and the any/all/only choice
    kSize = 1,               // size maximum, minimum and unit
    kWords = 2,              // words text, exact match, match case
    kValueList = 3,          // selected values
    kChoice = 4,             // words text: the chosen entry of the choice list
    kFileFolder = 5,         // words text: a file-system folder
    kMailFolder = 6,         // a mail folder
    kFlag = 7,               // words text: a flag action
    kText = 8,               // words text: a category
    kFileTypes = 9,          // selected values: file types
    kOptionsValueList = 10,  // selected values, exact match, match case
    kFile = 11,              // words text: a file
    kBare = 12,              // nothing (and no older row form)
    kPropertyWords = 13,     // words text, exact match, match case, number
    kPlainWords = 14,        // words text, no editor
    kDate = 15,              // one date
    kDays = 16,              // number of days
    kNone = 17,              // nothing
    kDateSpan = 18,          // span start and span end
  };

  CKLVRuleCondition();
  CKLVRuleCondition(CKLVRuleCondition&& other) noexcept;
  ~CKLVRuleCondition() override;

  // Sets the condition up as a catalogue type (nothing on a rule). The prefix is used only by
  // type 14.
  void SetType(int type, CWnd* parentWindow, CString prefix);
  virtual BOOL IsComplete();
  // Whether the listed people (the condition's own for NULL; the list is used up) appear
  // among the message's recipients of the given types, by the condition's any/all/only choice.
  virtual BOOL MatchRecipients(CMapiSession* session, CMapiMessage* message, CPtrArray* people,
                               CDWordArray* recipientTypes, BOOL onlyRecipient, CString* explanation, CString* trace);
  virtual BOOL MatchRecipientAddresses(CMapiSession* session, CMapiMessage* message, CStringArray* addresses,
                                       CDWordArray* recipientTypes, BOOL onlyRecipient, CString* explanation,
                                       CString* trace);
  // Whether the message satisfies the condition (inverted for an exception), with the report
  // paragraph and the time-stamped step lines.
  virtual BOOL Evaluate(CMapiSession* session, CMapiMessage* message, BOOL sentByMe, CStringArray* ownAddresses,
                        BOOL toOnly, CString* trace);
  virtual BOOL MatchAttachments(CMapiAttachment* attachment);
  virtual BOOL MatchWords(CString text, BOOL wholeWords);
  virtual BOOL IsChoice(int value);
  // Runs the editor of the condition's kind with the parent window as owner; the session
  // serves the people and mail folder editors. FALSE when the user cancelled (the members stay)
  // or the editor failed (its text in m_Status).
  virtual BOOL Configure(CMapiSession* session);
  // The file-system folder editor of the words text.
  virtual BOOL ConfigureFolder();
  virtual BOOL SaveToProps(CPropArray& row);
  virtual BOOL LoadFromProps(CPropArray& row);

  CString BuildDescription();
  // The line of the rule windows' list: the description, after "     and " (a condition) or
  // "     or " (an exception) unless first in its list or a rule; complete as IsComplete says.
  CString GetHotSpotLine(BOOL* pbComplete) override;
  CString GetDescriptionText();
  CString GetHotSpotText();
  void ToString(CString& out);
  // FALSE (members unchanged) when the text has not the number of fields its kind writes.
  BOOL FromString(const CString& text);
  BOOL LoadFromRow(CMapiSession* session, CPropArray& row);

  // The editors' templates and control ids, and the people editor that replaces the address
  // book; both process-wide, set once before any editor runs.
  static void SetEditorResources(const CConditionEditorResources* resources);
  static void SetPeoplePicker(ConditionPeoplePicker picker);
  // Replaces the value list as the file types editor (kind 9); NULL restores the value list.
  static void SetFileTypesEditor(ConditionFileTypesEditor editor);

  // "*" is a wildcard in the pattern; both texts in the case the caller wants.
  static BOOL AddressMatches(const CString& pattern, const CString& address);
  BOOL HasWildcardAddress(CPtrArray* people);
  BOOL MatchSender(CMapiSession* session, CMapiMessage* message, CString* explanation, CString* trace);
  void CollectAddresses(CMapiSession* session);
  void GetPeopleAddressList(CStringArray& out);
  CString GetAttachmentName(CMapiAttachment* attachment);
  // The "words in the sender's address" test on the sender's addresses alone, leaving out the
  // display name a sender chooses for itself (the junk pass's test of known senders).
  BOOL MatchSenderAddressWords(CMapiSession* session, CMapiMessage* message);

  CStatusMessage m_Status;
  CString* m_pReport = NULL;
  CMapiAddressBook m_People;
  CMapiFolder* m_pMailFolder = NULL;
  CString m_strWords;
  BOOL m_bExactMatch = FALSE;
  BOOL m_bMatchCase = FALSE;
  CStringArray m_FurtherWords;
  LONG m_nSizeMaximum = 0;
  LONG m_nSizeMinimum = 0;
  LONG m_nSizeUnit = 0;
  CTime m_SpanStart;
  CTime m_SpanEnd;
  LONG m_nChoice = 0;
  CStringArray m_SelectedValues;
  LONG m_nNumber = 0;
  CTime m_Date;
  CString m_strDescription;
  BOOL m_bException = FALSE;
  BOOL m_bInUse = FALSE;
  LONG m_nType = -1;
  LONG m_nEditorKind = -1;
  CWnd* m_pParentWindow = NULL;
  CStringArray m_ChoiceList;
  BOOL m_bFirstInList = FALSE;
  CString m_strFilledDescription;
  CString m_strExtraText;
  CStringArray m_ExtraList;
  CKLVRuleExtraListBoxLine m_ListBoxLine;

 private:
  // The editors, one per kind row; those that need no session ignore it.
  BOOL EditPeople(CMapiSession* session);
  BOOL EditSize(CMapiSession*);
  BOOL EditWords(CMapiSession*);
  BOOL EditValueList(CMapiSession*);
  BOOL EditChoice(CMapiSession*);
  BOOL EditFileFolder(CMapiSession*);
  BOOL EditMailFolder(CMapiSession* session);
  BOOL EditFlag(CMapiSession*);
  BOOL EditText(CMapiSession*);
  BOOL EditFileTypes(CMapiSession*);
  BOOL EditFile(CMapiSession*);
  BOOL EditNothing(CMapiSession*);
  BOOL EditDate(CMapiSession*);
  BOOL EditDays(CMapiSession*);
  BOOL EditDateSpan(CMapiSession*);
  CString GetCapitalisedHotSpot();
  CString GetChoiceLabel();

  static const SConditionType* CatalogueEntry(int type);
  // The row of an editor kind; NULL for a kind without a row (-1 and unknown numbers).
  static const SEditorKind* KindEntry(LONG kind);
  void StepLine(SConditionTest& test, const char* text);
  int TestFromPeople(SConditionTest& test);
  int TestSentToPeople(SConditionTest& test);
  int TestRecipientWords(SConditionTest& test);
  int TestSenderWords(SConditionTest& test);
  int TestSubjectWords(SConditionTest& test);
  int TestBodyWords(SConditionTest& test);
  int TestSubjectOrBodyWords(SConditionTest& test);
  int TestAttachmentNames(SConditionTest& test);
  int TestChoiceProperty(SConditionTest& test);
  int TestCategory(SConditionTest& test);
  int TestSize(SConditionTest& test);
  int TestFileType(SConditionTest& test);
  int TestNever(SConditionTest& test);
  int TestMyName(SConditionTest& test);
  int TestHeaderWords(SConditionTest& test);
  int TestFlag(SConditionTest& test);
  int TestHasAttachment(SConditionTest& test);
  int TestDateSpan(SConditionTest& test);
  BOOL MatchFileType(const CString& fileType);
};

// One row of the editor kind table: what ToString writes and FromString reads, and the editor.
struct SEditorKind {
  LONG nKind;
  int nValueFields;  // fields after the "ZB6" tag; 0: the kind holds no value and reads none
  BOOL bWordsOnly;   // its only value is the words text (a chosen entry, a folder, a file)
  BOOL (CKLVRuleCondition::*pfnEdit)(CMapiSession*);  // NULL: refused as an unknown kind
};

// The text after the last "." of an attachment's file name; the descriptive name of an
// attachment that is not held by value.
CString GetAttachmentFileType(CMapiAttachment* attachment);
// The message's text for word searches: the plain body when it has one, else the RTF body
// with its control words and groups taken out.
CString GetMessageBodyText(CMapiMessage* message);
// Outside text made safe to write into a stored record: no separator of the rule, condition,
// settings or history forms, no line break, and no end that would form a separator with the
// one written next to it (any of them for an element of a list or map).
CString NeutraliseSeparators(const CString& text, BOOL listElement = FALSE);
// Fills a person's upper-case address map from its e-mail address and its other addresses.
void FillUpperAddresses(CMailUser& person);
