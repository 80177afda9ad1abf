// Management Rules: construction and catalogues, the stored text form and the older binary
// form, the description in words, the rule test with its report, and the move with its
// history record.
#include "rules/CKLVRule.h"

#include "corelib/CBinaryValue.h"
#include "corelib/CDateTimeFormat.h"
#include "corelib/CMapiMessage.h"
#include "corelib/CMapiSession.h"
#include "corelib/CMapiTable.h"
#include "corelib/StringUtils.h"
#include "platform/mfc/CCriticalSection.h"
#include "platform/mfc/CListBox.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CSingleLock.h"
#include "rules/CCodeGenerator.h"

// Decides whether a mail message meets a rule, moves a message to the rule's folder, and turns a
// rule into text and back. InitConditions lays out 21 condition and 21 exception slots, of which
// only those marked in use count. ToString and FromString carry them as fields joined by "$$$";
// text without the "ZB6" mark goes to FromOlderForm. Test takes read state, age, conditions and
// exceptions in that order and stops at the first failure. Execute does no testing of its own: it
// moves the message and hands a history line to a callback shared by the whole process.
IMPLEMENT_DYNCREATE(CKLVRule, CKLVRuleCondition)

namespace {

// The order in which the rule windows offer the conditions; types 7 and 12 to 15 are not offered.
const int kDisplayOrder[21] = {0, 1, 16, 17, 18, 19, 20, 4, 5, 6, 21, 2, 3, 8, 9, 22, 10, 23, 24, 11, 25};

const char kCorrupt[] = "The rule appears to be invalid or corrupt.";
const char kFileCorrupt[] = "The file appears to be corrupted.";

// Shared by every rule in the process; Execute skips the call while it is NULL.
KLVRuleMoveCallback g_pMoveCallback = NULL;

// Folder path texts for the history, kept for the life of the process. The key holds the
// folder's entry ID with the name and parent of the folder and of every folder above it as
// read at the move, so that a folder renamed or moved since, or one whose parent was, gets its
// new path. Moves run on the engine worker and on the window thread, hence the lock.
CMapStringToString& FolderPathCache() {
  // The 10 is the map's allocation block size, not a limit on its entries.
  static CMapStringToString cache(10);
  return cache;
}
CCriticalSection& FolderPathLock() {
  static CCriticalSection lock;
  return lock;
}

CString Decimal(LONG value) {
  // By hand: a move's folder keys need a few, and formatting showed in profiles.
  char digits[16];
  // Digits are written backwards from the end of the buffer, so the text starts wherever the last
  // one lands: 305 stores '5', '0', '3'. A sign, ten digits and the terminator need 12 of the 16
  // bytes.
  char* at = digits + sizeof digits;
  *--at = '\0';
  // Subtracting from an unsigned zero gives the magnitude even of the lowest LONG, whose negation
  // would not fit: -2147483648 becomes 2147483648.
  unsigned long rest = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  // The test comes after the first digit, so that 0 gives "0" and not an empty text.
  do {
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *--at = '-';
  return CString(at);
}

CString RuleLine() { return "\n" + CString('-', 71) + "\n"; }

// The names and parents of the folders read during one move: the source's chain and the
// target's meet below the top of the store, whose folders are then read once.
struct CMoveFolderChains {
  struct SFolder {
    CBinaryValue id;
    CString name;
    BOOL named = FALSE;  // whether the name could be read
    // Empty when no parent could be read, which ends the walk in FolderChainKey.
    CBinaryValue parent;
  };
  CIndexedArray<SFolder> folders;

  // FolderChainKey asks for the record again at each step instead of holding this pointer while
  // the array grows.
  SFolder* Find(const CBinaryValue& id) {
    for (INT_PTR i = 0; i < folders.GetSize(); ++i)
      if (folders[i].id.IsEqual(id)) return &folders[i];
    return NULL;
  }
};

// The names and parents from the folder up to the top of its store, as they are now. The
// folders above are opened through the folder itself. The folder's own name is taken afresh:
// the name the caller holds may be older than a rename.
CString FolderChainKey(CMapiFolder& folder, CMoveFolderChains& read) {
  CString key = folder.m_EntryID.ToHex();
  CDWordArray tags;
  tags.Add(PR_DISPLAY_NAME);
  tags.Add(PR_PARENT_ENTRYID);
  CMapiFolder above;
  // Points to the open folder for the current step. NULL means that only its ID is known, and it
  // is opened only if this move has not read it already.
  CMapiFolder* at = &folder;
  CBinaryValue atId(folder.m_EntryID);
  for (;;) {
    CMoveFolderChains::SFolder* known = read.Find(atId);
    if (known == NULL) {
      if (at == NULL) {
        above.Close();
        above.m_EntryID.Copy(atId);
        // A folder that cannot be opened or read ends the key early. The shorter key still begins
        // with the folder's own entry ID.
        if (!folder.OpenSubfolder(&above)) break;
        at = &above;
      }
      if (!at->ReadProps(at->m_pFolder, &tags)) break;
      // A record is added only once ReadProps has succeeded, so a failed read leaves no
      // half-filled entry for the second folder's walk to find.
      read.folders.SetSize(read.folders.GetSize() + 1);
      known = &read.folders[read.folders.GetSize() - 1];
      known->id.Copy(atId);
      known->named = at->GetString(PR_DISPLAY_NAME, known->name);
      at->GetBinary(PR_PARENT_ENTRYID, known->parent);
    }
    // Passes the fresh name back to the caller's folder, because SetPathText starts its path text
    // from m_strName.
    if (known->named && at == &folder) folder.m_strName = known->name;
    // A folder named "Work" under a parent with ID 1234 adds "|4:Work|1234"; an unreadable name
    // counts as empty and adds "|0:|" before the parent.
    const CString name = known->named ? known->name : CString();
    // The name's length keeps a name holding the separator from passing for two fields.
    key += "|" + Decimal(name.GetLength()) + ":" + name + "|" + known->parent.ToHex();
    // The walk ends at a folder with no parent or one that is its own parent. Without the second
    // test such a folder would be found in the records again and again, and the loop would not
    // end.
    if (known->parent.IsEmpty() || known->parent.IsEqual(atId)) break;
    atId.Copy(known->parent);
    at = NULL;
  }
  above.Close();
  return key;
}

void SetPathText(CMapiFolder& folder, CMapiSession* session, CMoveFolderChains& read) {
  // A folder without an entry ID, or one that is not open, gets an empty key. Its path is then
  // built directly and stays out of the cache, where such folders would otherwise share one entry.
  const CString key = folder.m_EntryID.IsEmpty() || !folder.IsOpen() ? CString() : FolderChainKey(folder, read);
  folder.m_strPathText = folder.m_strName;
  if (key.IsEmpty()) {
    folder.BuildFolderPath(folder.m_strPathText, session, NULL, NULL);
    return;
  }
  // The key is made before the lock is taken, so reading the folder chain does not hold up the
  // other thread. The lock then covers lookup, building and storing together, so two threads
  // cannot both build the path for one key. It is released on either return.
  CSingleLock lock(&FolderPathLock(), TRUE);
  CString cached;
  if (FolderPathCache().Lookup(key, cached)) {
    folder.m_strPathText = cached;
    return;
  }
  folder.BuildFolderPath(folder.m_strPathText, session, NULL, NULL);
  FolderPathCache()[key] = folder.m_strPathText;
}

}  // namespace

// Each new rule starts with a random ID of 20 characters, which reading a stored rule can replace.
// The fixed date matters only for age unit 10. The condition slots are not laid out here;
// InitConditions does that, and both text readers call it.
CKLVRule::CKLVRule() : m_FixedDate(1980, 1, 1, 1, 1, 1) {
  CCodeGenerator generator;
  m_strID = generator.MakeRandomString(20);
}

// A member added to the class must be added to this list as well, or the new rule gets that
// member's default instead of the old rule's value. The trace pointer is copied, so both rules
// point to the same report text afterwards.
CKLVRule::CKLVRule(CKLVRule&& other) noexcept
    : CKLVRuleCondition(std::move(other)),
      m_strID(other.m_strID),
      m_bExpired(other.m_bExpired),
      m_pTrace(other.m_pTrace),
      m_strOwner(other.m_strOwner),
      m_bEnabled(other.m_bEnabled),
      m_nAgeUnit(other.m_nAgeUnit),
      m_nAmount(other.m_nAmount),
      m_FixedDate(other.m_FixedDate),
      m_nReadState(other.m_nReadState),
      m_bOwnAge(other.m_bOwnAge),
      m_strTargetFolderText(other.m_strTargetFolderText),
      m_TargetFolder(std::move(other.m_TargetFolder)),
      m_ReceivedFolder(std::move(other.m_ReceivedFolder)),
      m_SentFolder(std::move(other.m_SentFolder)),
      m_DescriptionItems(std::move(other.m_DescriptionItems)),
      m_nOlderRecord1(other.m_nOlderRecord1),
      m_nOlderRecord2(other.m_nOlderRecord2),
      m_MailUser(std::move(other.m_MailUser)),
      m_Conditions(std::move(other.m_Conditions)),
      m_Exceptions(std::move(other.m_Exceptions)),
      m_Actions(std::move(other.m_Actions)) {}

CKLVRule::~CKLVRule() {
  m_Actions.RemoveAll();
  m_Exceptions.RemoveAll();
  m_Conditions.RemoveAll();
}

// A slot's position follows the display order, not the condition type: index 2 holds type 16. Code
// that wants a type must therefore go through FindCondition or FindException. Emptying both arrays
// first discards whatever the slots held, so the readers call this before filling them.
void CKLVRule::InitConditions() {
  m_Conditions.RemoveAll();
  m_Exceptions.RemoveAll();
  m_Conditions.SetSize(21);
  m_Exceptions.SetSize(21);
  for (int i = 0; i < 21; ++i) {
    m_Conditions[i].SetType(kDisplayOrder[i], NULL, "");
    m_Exceptions[i].m_bException = TRUE;
    m_Exceptions[i].SetType(kDisplayOrder[i], NULL, "");
  }
}

// ---- Text forms ---------------------------------------------------------------------------

BOOL CKLVRule::ToString(CString& out) {
  // Fields 0 to 8 are the mark and the rule's settings, 9 to 11 the target folder, 12 the number
  // of conditions. Their pairs of type and text follow, then the number of exceptions and their
  // pairs. Two conditions and one exception in use make 14 + 4 + 2 = 20 fields. Actions have no
  // place in this form. FromString reads by position, so a change here needs the same change
  // there.
  CStringArray f;
  f.Add("ZB6");
  f.Add(m_bEnabled ? "1" : "0");
  f.Add(m_bExpired ? "1" : "0");
  // Free text goes through NeutraliseSeparators because a "$$$" inside a value would be split into
  // extra fields on reading.
  f.Add(NeutraliseSeparators(m_strID));
  f.Add(NeutraliseSeparators(m_strDescription));
  f.Add(Decimal(m_nAgeUnit));
  f.Add(Decimal(m_nAmount));
  f.Add(Decimal(m_nReadState));
  f.Add(Decimal(m_bOwnAge ? 1 : 0));
  f.Add(m_TargetFolder.m_EntryID.ToHex());
  f.Add(m_TargetFolder.m_StoreEntryID.ToHex());
  f.Add(NeutraliseSeparators(m_TargetFolder.m_strName));
  for (CIndexedArray<CKLVRuleCondition>* entries : {&m_Conditions, &m_Exceptions}) {
    CStringArray pairs;
    for (INT_PTR i = 0; i < entries->GetSize(); ++i) {
      CKLVRuleCondition& entry = (*entries)[i];
      if (!entry.m_bInUse) continue;
      CString text;
      entry.ToString(text);
      pairs.Add(Decimal(entry.m_nType));
      pairs.Add(text);
    }
    // Each entry in use added two strings, so half the size is the number of entries.
    f.Add(Decimal(LONG(pairs.GetSize() / 2)));
    f.Append(pairs);
  }
  out = JoinStrings(f, "$$$");
  return TRUE;
}

// The rule is overwritten field by field, so a FALSE return can leave it partly changed. CopyFrom
// reads into a scratch rule first for this reason.
BOOL CKLVRule::FromString(CString text, CMapiSession* session) {
  if (text.Left(3) != "ZB6") return FromOlderForm(session, text);
  CStringArray f;
  SplitString(text, "$$$", f);
  InitConditions();
  const INT_PTR size = f.GetSize();
  // The fields up to the target folder's name, f[11], have to be there before they are indexed
  // below.
  if (size < 12) {
    m_Status.SetText(kCorrupt);
    return FALSE;
  }
  m_bEnabled = f[1] == "1";
  m_bExpired = f[2] == "1";
  m_strID = f[3];
  m_strDescription = f[4];
  // A number past an int does not wrap: the field, and so the rule, is unreadable.
  int ageUnit = 0, amount = 0, readState = 0, ownAge = 0;
  if (!ReadNumberField(f[5], &ageUnit) || !ReadNumberField(f[6], &amount) || !ReadNumberField(f[7], &readState) ||
      !ReadNumberField(f[8], &ownAge)) {
    m_Status.SetText(kCorrupt);
    return FALSE;
  }
  m_nAgeUnit = ageUnit;
  m_nAmount = amount;
  m_nReadState = readState;
  m_bOwnAge = ownAge != 0;
  m_TargetFolder.m_EntryID.FromHex(f[9]);
  m_TargetFolder.m_StoreEntryID.FromHex(f[10]);
  m_TargetFolder.m_strName = f[11];
  // A text that ends with the target folder is complete as it stands; the slots remain as
  // InitConditions left them.
  if (size == 12) return TRUE;
  // Only the field counts the form allows are read: a count that does not fit means a text
  // shifted by a separator inside a value, whose pairs would be read as the wrong conditions.
  int conditions = 0, exceptions = 0;
  if (!ReadNumberField(f[12], &conditions)) {
    m_Status.SetText(kCorrupt);
    return FALSE;
  }
  const INT_PTR n = conditions;
  // The text may also end right after the conditions, with no exception count: two conditions then
  // give exactly 13 + 4 = 17 fields, and exceptions stays 0.
  const BOOL noExceptionCount = size == 13 + 2 * n;
  // The size is tested before the field is read, so a condition count larger than the text cannot
  // index past the end of the array.
  if (!noExceptionCount && (size < 14 + 2 * n || !ReadNumberField(f[13 + 2 * n], &exceptions))) {
    m_Status.SetText(kCorrupt);
    return FALSE;
  }
  const INT_PTR m = exceptions;
  if (!noExceptionCount && size != 14 + 2 * n + 2 * m) {
    m_Status.SetText(kCorrupt);
    return FALSE;
  }
  for (INT_PTR i = 0; i < n + m; ++i) {
    // Conditions start at field 13 and exceptions one field later, past their count. With two
    // conditions and one exception, i = 0, 1, 2 gives fields 13, 15 and 18; field 17 holds the
    // exception count.
    const INT_PTR at = i < n ? 13 + 2 * i : 14 + 2 * i;
    int type = 0;
    CKLVRuleCondition* entry = NULL;
    if (ReadNumberField(f[at], &type)) entry = i < n ? FindCondition(type) : FindException(type);
    // A type with no slot, such as 7, has no entry to read into and makes the whole rule corrupt,
    // instead of being dropped without notice.
    if (entry == NULL || !entry->FromString(f[at + 1])) {
      m_Status.SetText(kCorrupt);
      return FALSE;
    }
    entry->m_bInUse = TRUE;
  }
  return TRUE;
}

// The text is the hex form of a table of property rows. Row 0 holds the rule's own values; each
// later row is one condition, exception or action. As in FromString, a failure can leave the rule
// partly filled.
BOOL CKLVRule::FromOlderForm(CMapiSession* session, CString text) {
  m_Conditions.RemoveAll();
  m_Actions.RemoveAll();
  m_Exceptions.RemoveAll();
  InitConditions();
  CBinaryValue bytes;
  bytes.FromHex(text);
  CMapiTable table;
  const BOOL whole = table.ReadBinaryRows(bytes);
  if (table.GetRowCount() == 0) {
    AddStatusLine("No information was found in the file.");
    return FALSE;
  }
  // A text cut short would read as a rule without some of its rows (or without its own
  // values), and the next save would write that lesser rule in its place.
  if (!whole) {
    AddStatusLine(kFileCorrupt);
    return FALSE;
  }
  CPropArray& rule = *table.GetRow(0);
  int flag = 0;
  // A missing enabled flag counts as not enabled, while a missing expired flag leaves m_bExpired
  // as it was. The low 16 bits of a MAPI property tag give the value's type, here 000B for a
  // boolean, so a tag has to suit the getter it is passed to.
  m_bEnabled = rule.GetBool(0x6000000B, flag) && flag != 0;
  if (rule.GetBool(0x600A000B, flag)) m_bExpired = flag != 0;
  rule.GetLong(0x60010003, m_nAgeUnit);
  rule.GetLong(0x60020003, m_nAmount);
  rule.GetLong(0x60030003, m_nReadState);
  // The text form holds no negative number (its reader takes no sign): a rule with one would be
  // saved as another rule.
  if (m_nAgeUnit < 0 || m_nAmount < 0 || m_nReadState < 0) {
    AddStatusLine(kFileCorrupt);
    return FALSE;
  }
  LONG ownAge = 0;
  if (rule.GetLong(0x60080003, ownAge)) m_bOwnAge = ownAge != 0;
  if (!rule.GetString(PR_DISPLAY_NAME, m_strDescription)) m_strDescription = "Untitled";
  rule.GetString(0x6009001E, m_strID);
  rule.GetBinary(0x60070102, m_TargetFolder.m_StoreEntryID);
  rule.GetBinary(0x60060102, m_TargetFolder.m_EntryID);
  rule.GetString(0x600B001E, m_TargetFolder.m_strName);
  for (int r = 1; r < table.GetRowCount(); ++r) {
    CPropArray& row = *table.GetRow(r);
    LONG kind = 0, type = 0;
    if (!row.GetLong(PR_ROW_TYPE, kind) || !row.GetLong(0x60050003, type)) {
      AddStatusLine(kFileCorrupt);
      return FALSE;
    }
    CKLVRuleCondition* entry = NULL;
    // Conditions and exceptions go into the slots laid out by InitConditions, so an unknown type
    // finds none and fails below. Actions have no fixed slots: each such row adds one at the end,
    // in the order of the rows.
    if (kind == 0) {
      entry = FindCondition(type);
    } else if (kind == 2) {
      entry = FindException(type);
    } else if (kind == 1) {
      m_Actions.SetSize(m_Actions.GetSize() + 1);
      CKLVRuleAction& action = m_Actions[m_Actions.GetSize() - 1];
      action.SetType(type, NULL, "");
      entry = &action;
    }
    if (entry == NULL) {
      AddStatusLine(kFileCorrupt);
      return FALSE;
    }
    if (!entry->LoadFromRow(session, row)) {
      // The entry knows why its row failed, so its own status text is passed on to the rule.
      AddStatusLine(entry->m_Status.GetText());
      return FALSE;
    }
  }
  return TRUE;
}

// Copies by writing the other rule as text and reading it back, so only what the text form holds
// is carried over. That includes the ID: afterwards both rules have the same m_strID. The cast is
// needed because ToString is not const, though it changes no setting of the rule.
BOOL CKLVRule::CopyFrom(CMapiSession* session, const CKLVRule& other) {
  CString text;
  const_cast<CKLVRule&>(other).ToString(text);
  // Read into a scratch rule first, so that a text that does not read leaves this rule whole.
  CKLVRule scratch;
  if (!scratch.FromString(text, session)) {
    m_Status.SetText(scratch.m_Status.GetText());
    return FALSE;
  }
  FromString(text, session);
  // The name in the text went through NeutraliseSeparators, so the original is taken from the
  // other rule directly.
  m_TargetFolder.m_strName = other.m_TargetFolder.m_strName;
  return TRUE;
}

// ---- Description ------------------------------------------------------------------------

void CKLVRule::DescribeEntries(CIndexedArray<CKLVRuleCondition>& entries, BOOL includePeople, BOOL keepMarkers,
                               CListBox* list, CString* text, const CString& separator, BOOL* first) {
  // Two flags are at work: this one tells an entry whether it opens its own list, while the
  // caller's flag covers the whole description and decides whether a separator goes in front of a
  // line.
  BOOL firstOfList = TRUE;
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    CKLVRuleCondition& entry = entries[i];
    // Types 0 and 1 are the people entries that a caller can leave out. Describe passes TRUE for
    // the exceptions, so there they are always shown.
    if (!entry.m_bInUse || (!includePeople && (entry.m_nType == 0 || entry.m_nType == 1))) continue;
    entry.m_bFirstInList = firstOfList;
    firstOfList = FALSE;
    CString line = entry.BuildDescription();
    // BuildDescription can put '%' and '$' in its text as markers; a caller that does not want
    // them gets the line without either character.
    if (!keepMarkers) {
      line.Remove('%');
      line.Remove('$');
    }
    if (list != NULL) {
      LRESULT index = SendMessage(list->m_hWnd, LB_ADDSTRING, 0, LPARAM(LPCTSTR(line)));
      // The row's data points to the entry itself, not to a copy, so the box must be emptied
      // before the entries are rebuilt.
      SendMessage(list->m_hWnd, LB_SETITEMDATA, WPARAM(index), LPARAM(&entry));
    }
    if (text != NULL) *text += (*first ? CString() : separator) + line;
    *first = FALSE;
  }
}

void CKLVRule::Describe(CListBox* list, BOOL keepMarkers, CString* text, CString separator, BOOL includePeople) {
  // Returns before anything is changed when the list box window no longer exists, so the text is
  // not filled either.
  if (list != NULL && !IsWindow(list->m_hWnd)) return;
  // The lines' item data must not outlive the list box that shows them: the box is emptied
  // before the items are freed.
  if (list != NULL) SendMessage(list->m_hWnd, LB_RESETCONTENT, 0, 0);
  m_DescriptionItems.RemoveAll();
  if (text != NULL) text->Empty();
  BOOL first = TRUE;
  // A line that belongs to no condition still needs an object behind its row. It is kept in
  // m_DescriptionItems, so the rows of the box carry two kinds of pointer: to these strings and to
  // condition entries.
  auto plainLine = [&](const CString& line) {
    CKLVExtraString* item = m_DescriptionItems.AddString(line);
    if (list != NULL) {
      LRESULT index = SendMessage(list->m_hWnd, LB_ADDSTRING, 0, LPARAM(LPCTSTR(line)));
      SendMessage(list->m_hWnd, LB_SETITEMDATA, WPARAM(index), LPARAM(item));
    }
    if (text != NULL) *text += (first ? CString() : separator) + line;
    first = FALSE;
  };
  static const char* const kStates[] = {"read", "not read", "read or not read", "replied to", "forwarded"};
  plainLine(CString("Move messages I have ") + (m_nReadState >= 0 && m_nReadState <= 4 ? kStates[m_nReadState] : ""));
  DescribeEntries(m_Conditions, includePeople, keepMarkers, list, text, separator, &first);
  DescribeEntries(m_Exceptions, TRUE, keepMarkers, list, text, separator, &first);
  // The target's own display text wins over the folder's name; with neither, a marker text shows
  // that no folder is known.
  CString folder = !m_strTargetFolderText.IsEmpty()   ? m_strTargetFolderText
                   : !m_TargetFolder.m_strName.IsEmpty() ? m_TargetFolder.m_strName
                                                         : CString("<UNKNOWN FOLDER>");
  plainLine("to the folder " + folder);
  if (!m_bOwnAge)
    plainLine("when they are the default age");
  else
    plainLine("when they are at least " + Decimal(m_nAmount) + " " + (m_nAgeUnit == 0 ? "hours" : "days") + " old");
}

// The user's description is used unless it is empty or "unknown"; otherwise a name is put together
// from the entries in use. Building it sets m_bFirstInList on those entries, so even asking for a
// name writes to the rule.
CString CKLVRule::GetDisplayName() {
  CString name = m_strDescription;
  if (!name.IsEmpty() && name != "unknown") return name;
  name.Empty();
  for (CIndexedArray<CKLVRuleCondition>* entries : {&m_Conditions, &m_Exceptions}) {
    BOOL first = TRUE;
    for (INT_PTR i = 0; i < entries->GetSize(); ++i) {
      CKLVRuleCondition& entry = (*entries)[i];
      if (!entry.m_bInUse) continue;
      entry.m_bFirstInList = first;
      CString line = entry.BuildDescription();
      if (entries == &m_Conditions) line.Replace('%', '\'');
      if (!first) line = (entry.m_bException ? "     or " : "     and ") + line;
      line.Remove('$');
      name += line;
      first = FALSE;
    }
  }
  if (name.IsEmpty()) return "Untitled";
  // A composed name of 75 characters becomes its first 60 and three dots, 63 in all. A description
  // that the rule already has is returned uncut above.
  if (name.GetLength() > 60) name = name.Left(60) + "...";
  return name;
}

// ---- Queries ------------------------------------------------------------------------------

BOOL CKLVRule::HasConditionType(int type) {
  CKLVRuleCondition* entry = FindCondition(type);
  return entry != NULL && entry->m_bInUse;
}

// Returns the slot whether or not it is in use, so callers check m_bInUse themselves. The result
// is NULL for a type that has no slot and before the slots are laid out.
CKLVRuleCondition* CKLVRule::FindCondition(int type) {
  for (INT_PTR i = 0; i < m_Conditions.GetSize(); ++i)
    if (m_Conditions[i].m_nType == type) return &m_Conditions[i];
  return NULL;
}

CKLVRuleCondition* CKLVRule::FindException(int type) {
  for (INT_PTR i = 0; i < m_Exceptions.GetSize(); ++i)
    if (m_Exceptions[i].m_nType == type) return &m_Exceptions[i];
  return NULL;
}

// FALSE means that an entry in use is incomplete, and out, if given, receives the first such
// entry, conditions before exceptions. TRUE means none was found, and out is then left untouched.
BOOL CKLVRule::FindIncompleteCondition(CKLVRuleCondition** out) {
  for (CIndexedArray<CKLVRuleCondition>* entries : {&m_Conditions, &m_Exceptions})
    for (INT_PTR i = 0; i < entries->GetSize(); ++i) {
      CKLVRuleCondition& entry = (*entries)[i];
      if (entry.m_bInUse && !entry.IsComplete()) {
        if (out != NULL) *out = &entry;
        return FALSE;
      }
    }
  return TRUE;
}

BOOL CKLVRule::IsIncomplete() {
  // Knowing the target's entry ID is not enough: the folder must be open for the rule to count as
  // complete.
  if (!m_TargetFolder.IsOpen()) return TRUE;
  for (INT_PTR i = 0; i < m_Conditions.GetSize(); ++i)
    if (m_Conditions[i].m_bInUse && !m_Conditions[i].IsComplete()) return TRUE;
  for (INT_PTR i = 0; i < m_Actions.GetSize(); ++i)
    if (m_Actions[i].m_bInUse && !m_Actions[i].IsComplete()) return TRUE;
  for (INT_PTR i = 0; i < m_Exceptions.GetSize(); ++i)
    if (m_Exceptions[i].m_bInUse && !m_Exceptions[i].IsComplete()) return TRUE;
  return FALSE;
}

// The order of the tests sets the precedence. A rule that is both expired and incomplete gives 3,
// and the sent-to condition, which gives 1, is looked at only for a complete rule that has not
// expired.
int CKLVRule::GetStatus() {
  if (m_bExpired) return 3;
  if (IsIncomplete()) return 2;
  return HasSentToCondition() ? 1 : 0;
}

// ---- Test -----------------------------------------------------------------------------------

void CKLVRule::AddStatusLine(const CString& line) {
  if (m_Status.GetText().IsEmpty())
    m_Status.SetText(line);
  else
    m_Status.AddLine(line, TRUE);
}

// Without a trace this does nothing, but its argument has been built by then. Callers that put a
// text together therefore test m_pTrace first.
void CKLVRule::Report(const CString& text) {
  if (m_pTrace != NULL) *m_pTrace += text;
}

BOOL CKLVRule::Test(CMapiSession* session, CMapiMessage* message, BOOL sentByMe, CStringArray* ownAddresses,
                    int* defaultUnit, int* defaultAmount, BOOL toOnly, CString* stepTrace) {
  // The texts of the trace are built only for one; a pass tests every rule on every message.
  if (m_pTrace != NULL) Report(RuleLine() + "Testing rule: '" + GetDisplayName() + "'...");
  if (!m_bEnabled) {
    Report("\n     Setting: This rule is not enabled.\n   Pass/Fail: FAILED");
    return FALSE;
  }
  if (m_bExpired) {
    Report("\n     Setting: This rule has expired.\n   Pass/Fail: FAILED");
    return FALSE;
  }
  return TestReadState(message) && TestAge(message, defaultUnit, defaultAmount) &&
         TestCriteria(session, message, sentByMe, ownAddresses, toOnly, stepTrace);
}

BOOL CKLVRule::TestReadState(CMapiMessage* message) {
  static const char* const kStates[] = {"read", "unread", "read or unread", "replied to", "forwarded"};
  const BOOL read = (message->m_nFlags & MSGFLAG_READ) != 0;
  // The property holds only the last action on the message: one replied to and later forwarded
  // meets state 4 but not state 3. A message without the property meets neither.
  LONG verb = 0;
  const BOOL hasVerb = message->GetLong(PR_LAST_VERB_EXECUTED, verb);
  BOOL pass = FALSE;
  const char* line = "UNKNOWN setting.";
  switch (m_nReadState) {
    case 0:
    case 1:
    case 2:
      // State 0 wants a read message and state 1 an unread one. For state 1 and an unread message
      // the comparison is FALSE == FALSE, a pass; state 2 passes either way.
      pass = m_nReadState == 2 || (m_nReadState == 0) == read;
      line = read ? "This message is read." : "This message is unread.";
      break;
    case 3:
      // A reply to the sender alone (102) counts as much as a reply to all (103).
      pass = hasVerb && (verb == 102 || verb == 103);
      line = pass ? "This message has been replied to." : "This message has not been replied to.";
      break;
    case 4:
      pass = hasVerb && verb == 104;
      line = pass ? "This message has been forwarded." : "This message has not been forwarded.";
      break;
    // A read state outside 0 to 4 lets no message through.
    default:
      break;
  }
  // The texts only for a trace: a pass tests every rule on every message.
  if (m_pTrace != NULL) {
    const BOOL known = m_nReadState >= 0 && m_nReadState <= 4;
    Report(CString("\n\n     Setting: This rule processes ") + (known ? kStates[m_nReadState] : "UNKNOWN") + " messages.");
    Report(CString("\nThis Message: ") + line);
    Report(pass ? "\n   Pass/Fail: PASSED" : "\n   Pass/Fail: FAILED");
  }
  return pass;
}

BOOL CKLVRule::TestAge(CMapiMessage* message, int* defaultUnit, int* defaultAmount) {
  // Without an age of its own the rule takes the caller's defaults, and with none given unit 1 and
  // amount 30, which is thirty days.
  const LONG unit = m_bOwnAge ? m_nAgeUnit : (defaultUnit != NULL ? *defaultUnit : 1);
  const LONG amount = m_bOwnAge ? m_nAmount : (defaultAmount != NULL ? *defaultAmount : 30);
  if (m_pTrace != NULL) {
    CString setting;
    switch (unit) {
      case 0: setting.Format("This rule processes messages that are older than %d hours.", int(amount)); break;
      case 1: setting.Format("This rule processes messages that are older than %d days.", int(amount)); break;
      case 2: setting.Format("This rule processes messages that are older than %d months.", int(amount)); break;
      case 10: setting = "This rule processes messages that are older than or equal to " + FormatDateTime(m_FixedDate); break;
      default: setting = "This rule processes messages that are older than %d"; break;
    }
    Report("\n\n     Setting: " + setting);
  }
  // Cleared by TestAgeByUnit for a unit it does not know; the test still fails then, but no result
  // line is written.
  BOOL showResult = TRUE;
  BOOL pass = TestAgeByUnit(message, unit, amount, &showResult);
  if (showResult && m_pTrace != NULL) Report(pass ? "\n   Pass/Fail: PASSED" : "\n   Pass/Fail: FAILED");
  return pass;
}

BOOL CKLVRule::TestAgeByUnit(CMapiMessage* message, LONG unit, LONG amount, BOOL* showResult) {
  const CTime now = CTime::GetCurrentTime();
  const CTime d = message->m_DeliveryTime;
  // A date in the future fails for every unit, even with an amount of 0, so the age worked out
  // below cannot be negative.
  if (d > now) {
    Report("\nThis Message: This message has a date that is later than the current date.");
    return FALSE;
  }
  // No time zone puts 1 January 1985 01:01:01 local time a day past the same time in UTC, so a
  // later time needs no conversion of that date (a pass tests every rule on every message).
  static const __time64_t kSurelyLater = 473389261 + 86400;
  if (d.GetTime() <= kSurelyLater && d < CTime(1985, 1, 1, 1, 1, 1)) {
    Report("\nThis Message: This message does not have a delivery/creation date associated with it.");
    return FALSE;
  }
  const LONGLONG seconds = (now - d).GetTotalSeconds();
  switch (unit) {
    case 0:
    case 1: {
      // The division drops the unfinished hour or day. A message 47 hours old is 1 day old and
      // fails an amount of 2 until the full 48 hours have passed. Days are spans of 24 hours, not
      // calendar days.
      const LONGLONG age = seconds / (unit == 0 ? 3600 : 86400);
      const char* units = unit == 0 ? " hours old." : " days old.";
      if (m_pTrace != NULL)
        Report((age < amount ? "\nThis Message: This message is only " : "\nThis Message: This message is ") +
               Decimal(LONG(age)) + units);
      return age >= amount;
    }
    case 2: {
      int y = now.GetYear();
      int m = now.GetMonth() - int(amount);
      // Brings a month below 1 back into range. In March with an amount of 14, m is -11, k is 23 /
      // 12 = 1, and the result is January of the year before. In January with an amount of 1, m is
      // 0 and becomes December of the year before.
      if (m < 1) {
        int k = (12 - m) / 12;
        y -= k;
        m += 12 * k;
      }
      CTime cutoff(y, m, now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond());
      Report("\nThis Message: The date on this message is: " + FormatDate(d));
      return d <= cutoff;
    }
    // Compares with a fixed date instead of an age, so the amount plays no part.
    case 10:
      return d <= m_FixedDate;
    default:
      *showResult = FALSE;
      return FALSE;
  }
}

BOOL CKLVRule::TestCriteria(CMapiSession* session, CMapiMessage* message, BOOL sentByMe, CStringArray* ownAddresses,
                            BOOL toOnly, CString* stepTrace) {
  // The step trace covers the conditions only; exceptions are evaluated without one, and not at
  // all once a condition has failed.
  return TestConditions(session, message, sentByMe, ownAddresses, toOnly, stepTrace) &&
         TestExceptions(session, message, sentByMe, ownAddresses, toOnly);
}

BOOL CKLVRule::TestConditions(CMapiSession* session, CMapiMessage* message, BOOL sentByMe,
                              CStringArray* ownAddresses, BOOL toOnly, CString* stepTrace) {
  // Every condition in use must hold, and the first that does not ends the test. With none in use
  // the result is TRUE.
  for (INT_PTR i = 0; i < m_Conditions.GetSize(); ++i) {
    CKLVRuleCondition& entry = m_Conditions[i];
    if (entry.m_bInUse && !entry.Evaluate(session, message, sentByMe, ownAddresses, toOnly, stepTrace)) return FALSE;
  }
  return TRUE;
}

BOOL CKLVRule::TestExceptions(CMapiSession* session, CMapiMessage* message, BOOL sentByMe,
                              CStringArray* ownAddresses, BOOL toOnly) {
  for (INT_PTR i = 0; i < m_Exceptions.GetSize(); ++i) {
    CKLVRuleCondition& entry = m_Exceptions[i];
    if (!entry.m_bInUse) continue;
    // Evaluate reads the entry's role from this flag. Its FALSE stops the rule here just as it
    // does for a condition, so turning a match into a refusal is the entry's work, not this
    // loop's.
    entry.m_bException = TRUE;
    if (!entry.Evaluate(session, message, sentByMe, ownAddresses, toOnly, NULL)) return FALSE;
  }
  return TRUE;
}

// Asks only about the sender: type 0 is tried first, then the address words of type 3, and one
// match is enough. Read state, age, exceptions and the other conditions are not consulted.
BOOL CKLVRule::MatchesSender(CMapiSession* session, CMapiMessage* message) {
  CStringArray noAddresses;
  CKLVRuleCondition* from = FindCondition(0);
  if (from != NULL && from->m_bInUse && from->Evaluate(session, message, FALSE, &noAddresses, FALSE, NULL))
    return TRUE;
  // Only the sender's addresses count here, not the display name a sender gives itself: this
  // test lets a sender past the junk filter.
  CKLVRuleCondition* words = FindCondition(3);
  return words != NULL && words->m_bInUse && words->MatchSenderAddressWords(session, message);
}

void CKLVRule::CollectPeopleAddresses(CMapiSession* session) {
  for (CIndexedArray<CKLVRuleCondition>* entries : {&m_Conditions, &m_Exceptions})
    for (INT_PTR i = 0; i < entries->GetSize(); ++i)
      if ((*entries)[i].m_bInUse && (*entries)[i].m_nEditorKind == CKLVRuleCondition::kPeople) (*entries)[i].CollectAddresses(session);
}

// The map serves as a set: the type number itself is the key, cast to a pointer, and the value
// found is ignored. Whoever fills the map must use the same cast. Going through INT_PTR first
// widens the number to the size of a pointer.
BOOL CKLVRule::UsesConditionTypeIn(const CMapPtrToPtr& types) {
  void* value = NULL;
  for (INT_PTR i = 0; i < m_Conditions.GetSize(); ++i)
    if (m_Conditions[i].m_bInUse && types.Lookup(reinterpret_cast<void*>(INT_PTR(m_Conditions[i].m_nType)), value))
      return TRUE;
  return FALSE;
}

BOOL CKLVRule::UsesExceptionTypeIn(const CMapPtrToPtr& types) {
  void* value = NULL;
  for (INT_PTR i = 0; i < m_Exceptions.GetSize(); ++i)
    if (m_Exceptions[i].m_bInUse && types.Lookup(reinterpret_cast<void*>(INT_PTR(m_Exceptions[i].m_nType)), value))
      return TRUE;
  return FALSE;
}

// Only the pointer is kept, so the text must live until this is called again with another one or
// NULL. Just the entries present now receive it; after InitConditions or a reader has rebuilt
// them, it has to be set again.
void CKLVRule::SetTraceText(CString* report) {
  m_pTrace = report;
  for (CIndexedArray<CKLVRuleCondition>* entries : {&m_Conditions, &m_Exceptions})
    for (INT_PTR i = 0; i < entries->GetSize(); ++i) (*entries)[i].m_pReport = report;
  for (INT_PTR i = 0; i < m_Actions.GetSize(); ++i) m_Actions[i].m_pReport = report;
}

// ---- Move -----------------------------------------------------------------------------------

void CKLVRule::SetMoveCallback(KLVRuleMoveCallback callback) { g_pMoveCallback = callback; }

// The names are cleared along with the folders because Execute recognises a cached subfolder by
// its name.
void CKLVRule::CloseFolders() {
  m_ReceivedFolder.Close();
  m_ReceivedFolder.m_strName.Empty();
  m_SentFolder.Close();
  m_SentFolder.m_strName.Empty();
}

BOOL CKLVRule::OpenReceivedFolder(CMapiFolder& parent, CString name, CMapiFolder& cache) {
  CMapiFolder temporary;
  // The temporary folder uses the parent's interface without owning it, which keeps the parent
  // itself unchanged by LoadFolders and CreateSubfolder.
  temporary.m_pFolder = parent.m_pFolder;
  temporary.m_EntryID = parent.m_EntryID;
  temporary.m_StoreEntryID = parent.m_StoreEntryID;
  temporary.m_strName = parent.m_strName;
  BOOL ok = temporary.LoadFolders(TRUE, TRUE);
  CMapiFolder* subfolder = NULL;
  if (!ok) {
    m_Status.SetText(temporary.GetStatusText());
  } else if (!temporary.CreateSubfolder(name, &subfolder, FALSE, NULL, TRUE)) {
    m_Status.SetText(temporary.GetStatusText());
    ok = FALSE;
  } else if (subfolder == NULL) {
    m_Status.SetText("Invalid mail folder encountered.");
    ok = FALSE;
  } else {
    cache.Close();
    cache.m_pFolder = subfolder->m_pFolder;
    // The interface now belongs to the cache. Clearing it here keeps the subfolder from releasing
    // it as well.
    subfolder->m_pFolder = NULL;
    cache.m_strName = subfolder->m_strName;
    // The entry IDs too, so that the history finds this subfolder's own path.
    cache.m_EntryID = subfolder->m_EntryID;
    cache.m_StoreEntryID = subfolder->m_StoreEntryID;
  }
  // Failures above set ok instead of returning, so that each path reaches this line before the
  // temporary folder is destroyed.
  temporary.m_pFolder = NULL;  // the parent's interface is only borrowed
  return ok;
}

BOOL CKLVRule::Execute(CMapiSession* session, CMapiFolder* source, CMapiMessage* message, BOOL sentByMe,
                       BOOL useSubfolders, CString* receivedName, CString* sentName, CString* log) {
  CString scratch;
  if (log == NULL) log = &scratch;
  CMapiFolder* destination = &m_TargetFolder;
  if (useSubfolders) {
    // Sent and received mail each have a subfolder name and a cached folder of their own. An empty
    // or missing name leaves the rule's target folder itself as the destination.
    CString name = sentByMe ? (sentName != NULL ? *sentName : CString()) : (receivedName != NULL ? *receivedName : CString());
    CMapiFolder& cache = sentByMe ? m_SentFolder : m_ReceivedFolder;
    if (!name.IsEmpty()) {
      // Later messages bound for the same subfolder reuse the open folder, so the subfolder is not
      // looked up for every move.
      if (cache.IsOpen() && cache.m_strName == name) {
        destination = &cache;
      } else {
        cache.Close();
        *log = "Checking/creating received folder '" + name + "; ";
        if (!OpenReceivedFolder(m_TargetFolder, name, cache)) {
          *log += m_Status.GetText();
          return FALSE;
        }
        destination = &cache;
      }
    }
  }
  // The history line needs the sender, subject and recipients, so they are read while the message
  // is still in its old folder.
  if (message->m_strSenderName.IsEmpty() || message->m_strSubject.IsEmpty()) message->ReadProperties(FALSE, NULL);
  if (message->m_RecipientNames.GetSize() == 0) message->ReadRecipients(NULL);
  if (source->m_strName.IsEmpty()) source->ReadProperties();
  if (destination->m_strName.IsEmpty()) destination->ReadProperties();
  if (!log->IsEmpty()) *log += "; ";
  *log += "Moving message to mail folder: " + destination->m_strName;
  if (!source->MoveMessage(message, destination, 0, TRUE, FALSE, FALSE)) {
    m_Status.SetText(source->GetStatusText());
    *log += "; " + m_Status.GetText();
    return FALSE;
  }
  *log += "; Message moved";
  // One record of folder reads serves both paths. It is used only after a successful move, so a
  // failed one costs no reading of folder chains.
  CMoveFolderChains read;
  SetPathText(*source, session, read);
  SetPathText(*destination, session, read);
  CString line = BuildHistoryLine(CTime::GetCurrentTime(), message, source->m_strPathText, destination->m_strPathText);
  // The line is a local variable: a callback that wants to keep it must copy it before returning.
  // The call runs on the thread that made the move.
  if (g_pMoveCallback != NULL) g_pMoveCallback(this, message, &line);
  return TRUE;
}

CString BuildHistoryLine(const CTime& movedAt, CMapiMessage* message, const CString& sourcePath,
                         const CString& targetPath) {
  CBinaryValue when, delivered;
  when.WriteDate(movedAt);
  delivered.WriteDate(message->m_DeliveryTime);
  CStringArray recipients;
  for (INT_PTR i = 0; i < message->m_RecipientNames.GetSize(); ++i)
    recipients.Add(NeutraliseSeparators(message->m_RecipientNames[i]));
  CStringArray f;
  // Eight fields in a fixed order: time of the move, delivery time, sender, recipients, subject,
  // source path, the word "Moved" and target path. Empty values are added too, so that the later
  // fields keep their positions. The two times are written as hex, which cannot contain the
  // separator.
  f.Add(when.ToHex());
  f.Add(delivered.ToHex());
  f.Add(NeutraliseSeparators(message->m_strSenderName));
  f.Add(NeutraliseSeparators(JoinStrings(recipients, "; ")));
  f.Add(NeutraliseSeparators(message->m_strSubject));
  f.Add(NeutraliseSeparators(sourcePath));
  f.Add("Moved");
  f.Add(NeutraliseSeparators(targetPath));
  return JoinStrings(f, "$$$");
}
