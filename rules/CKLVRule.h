// One Management Rule: its switches, age, read state and target folder, its two catalogues of
// conditions and exceptions, its stored text form, its description in words, and the test and
// move of one message with the history record every move produces.
#pragma once

#include "corelib/CMailUser.h"
#include "corelib/CMapiFolder.h"
#include "dialogs/framework/CExtraStringArray.h"
#include "platform/mfc/CMapPtrToPtr.h"
#include "rules/CKLVRuleAction.h"
#include "rules/CKLVRuleCondition.h"

// Declares a rule that is itself a condition item and owns three lists: its conditions, its
// exceptions and its actions. The test methods take one message at a time, together with a switch
// that tells whether the user sent it and the user's own addresses; Execute takes the source
// folder as well. Age, read state and target folder belong to the rule as a whole, while what a
// message must contain is held by the entries of the lists. The stored text, the older form and
// the description are further ways in and out of the same members.
class CListBox;
class CKLVRule;

// Receives the rule, the message and the history line after every successful move.
typedef void (*KLVRuleMoveCallback)(CKLVRule* rule, CMapiMessage* message, CString* historyLine);

// Deriving from the condition lets a rule stand where a hot-spot item is expected:
// CKLVRuleCondition::SetType returns at once for a rule, and GetHotSpotLine puts no "and" or "or"
// before it. Because a move constructor is declared, the class gets no implicit copy operations;
// another rule's content is taken over through CopyFrom.
class CKLVRule : public CKLVRuleCondition {
  DECLARE_DYNCREATE(CKLVRule)

 public:
  CKLVRule();
  CKLVRule(CKLVRule&& other) noexcept;
  ~CKLVRule() override;

  void InitConditions();
  BOOL ToString(CString& out);
  BOOL FromString(CString text, CMapiSession* session);
  BOOL FromOlderForm(CMapiSession* session, CString text);
  BOOL CopyFrom(CMapiSession* session, const CKLVRule& other);
  void Describe(CListBox* list, BOOL keepMarkers, CString* text, CString separator, BOOL includePeople);
  CString GetDisplayName();
  BOOL HasConditionType(int type);
  // Type 0 is the catalogue row "from people or distribution list", and type 1 below is "sent to
  // people or distribution list"; renumbering the catalogue would break both shortcuts.
  BOOL HasFromCondition() { return HasConditionType(0); }
  BOOL HasSentToCondition() { return HasConditionType(1); }
  CKLVRuleCondition* FindCondition(int type);
  CKLVRuleCondition* FindException(int type);
  BOOL FindIncompleteCondition(CKLVRuleCondition** out);
  BOOL IsIncomplete();
  int GetStatus();

  // ---- Test and move ----------------------------------------------------------------------
  BOOL Test(CMapiSession* session, CMapiMessage* message, BOOL sentByMe, CStringArray* ownAddresses, int* defaultUnit,
            int* defaultAmount, BOOL toOnly, CString* stepTrace);
  BOOL TestReadState(CMapiMessage* message);
  BOOL TestAge(CMapiMessage* message, int* defaultUnit, int* defaultAmount);
  BOOL TestCriteria(CMapiSession* session, CMapiMessage* message, BOOL sentByMe, CStringArray* ownAddresses,
                    BOOL toOnly, CString* stepTrace);
  BOOL TestConditions(CMapiSession* session, CMapiMessage* message, BOOL sentByMe, CStringArray* ownAddresses,
                      BOOL toOnly, CString* stepTrace);
  BOOL TestExceptions(CMapiSession* session, CMapiMessage* message, BOOL sentByMe, CStringArray* ownAddresses,
                      BOOL toOnly);
  BOOL Execute(CMapiSession* session, CMapiFolder* source, CMapiMessage* message, BOOL sentByMe, BOOL useSubfolders,
               CString* receivedName, CString* sentName, CString* log);
  BOOL OpenReceivedFolder(CMapiFolder& parent, CString name, CMapiFolder& cache);
  void CloseFolders();
  static void SetMoveCallback(KLVRuleMoveCallback callback);
  void SetTraceText(CString* report);
  void ClearTraceText() { SetTraceText(NULL); }
  BOOL MatchesSender(CMapiSession* session, CMapiMessage* message);
  void CollectPeopleAddresses(CMapiSession* session);
  BOOL UsesConditionTypeIn(const CMapPtrToPtr& types);
  BOOL UsesExceptionTypeIn(const CMapPtrToPtr& types);

  CString m_strID;
  BOOL m_bExpired = FALSE;
  CString* m_pTrace = NULL;
  CString m_strOwner;
  BOOL m_bEnabled = TRUE;
  LONG m_nAgeUnit = 1;
  LONG m_nAmount = 30;
  CTime m_FixedDate;
  LONG m_nReadState = 0;
  BOOL m_bOwnAge = FALSE;
  CString m_strTargetFolderText;
  CMapiFolder m_TargetFolder;
  CMapiFolder m_ReceivedFolder;
  CMapiFolder m_SentFolder;
  CExtraStringArray m_DescriptionItems;
  LONG m_nOlderRecord1 = 0;
  LONG m_nOlderRecord2 = 0;
  CMailUser m_MailUser;
  // Both lists hold the same entry type. It is the m_bException flag of an entry, not the list it
  // is in, that makes SetType word it as an exception and Evaluate turn its result round.
  CIndexedArray<CKLVRuleCondition> m_Conditions;
  CIndexedArray<CKLVRuleCondition> m_Exceptions;
  CIndexedArray<CKLVRuleAction> m_Actions;

 private:
  void Report(const CString& text);
  void AddStatusLine(const CString& line);
  BOOL TestAgeByUnit(CMapiMessage* message, LONG unit, LONG amount, BOOL* showResult);
  void DescribeEntries(CIndexedArray<CKLVRuleCondition>& entries, BOOL includePeople, BOOL keepMarkers,
                       CListBox* list, CString* text, const CString& separator, BOOL* first);
};

// The history record of one move: eight fields joined by "$$$", outside texts made safe.
CString BuildHistoryLine(const CTime& movedAt, CMapiMessage* message, const CString& sourcePath,
                         const CString& targetPath);
