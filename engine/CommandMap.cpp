// Parsing of command texts into their key/value map.
#include "engine/CommandMap.h"

#include <cctype>

#include "corelib/StringUtils.h"

void CommandMap::ParseCommandText(const CString& text) {
  CStringArray pieces;
  SplitString(text, "%%%", pieces);
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    const CString& piece = pieces[i];
    int separator = piece.Find("$$$");
    if (separator < 0) continue;
    SetAt(piece.Left(separator), piece.Mid(separator + 3));
  }
}

BOOL CommandMap::LookupNumber(LPCTSTR key, int& value) const {
  CString text;
  if (!Lookup(key, text)) return FALSE;
  value = DigitsToNumber(text, 1);
  return TRUE;
}

BOOL CommandMap::LookupEntryID(LPCTSTR key, CBinaryValue& value) const {
  value.Clear();
  CString text;
  if (!Lookup(key, text) || text.IsEmpty() || text.GetLength() % 2 != 0) return FALSE;
  for (int i = 0; i < text.GetLength(); ++i)
    if (!isxdigit((unsigned char)text[i])) return FALSE;
  value.FromHex(text);
  return TRUE;
}

int CommandMap::GetSelectedMessageCount() const {
  int total = 0;
  if (!LookupNumber(CMDKEY_TOTAL_MESSAGES, total) || total <= 0) return 0;
  int present = 0;
  CString key, value;
  while (present < total) {
    key.Format("Message %d ID", present);
    if (!Lookup(key, value)) break;
    ++present;
  }
  return present;
}
