// The key/value map of one command text, the protocol by which Outlook's side and the tray
// icon's menu hand commands to the tray program. A command text is a run of items, each
// "%%%" + key + "$$$" + value; keys hold neither separator, values may hold "$$$".
#pragma once

#include "corelib/CBinaryValue.h"
#include "platform/mfc/Afx.h"

// Protocol keys.
#define CMDKEY_MAIN_ID "Main ID"
#define CMDKEY_CONTEXT "Context"
#define CMDKEY_EVENT_ID "Event ID"
#define CMDKEY_WINDOW_HANDLE "Window Handle"
#define CMDKEY_COMMAND_INDEX "Command Index"
#define CMDKEY_STORE_ID "Store ID"
#define CMDKEY_FOLDER_ID "Folder ID"
#define CMDKEY_MESSAGE_ID "Message ID"
#define CMDKEY_TOTAL_MESSAGES "Total Messages"

// The "Main ID" of the COM add-in, which never opens, ends or switches a session.
#define CMD_MAIN_ID_ADDIN "COMADDIN"

class CommandMap : public CMapStringToString {
 public:
  CommandMap() = default;

  // Adds the items of a command text: the text is cut at every "%%%"; a piece without "$$$"
  // is skipped, otherwise the key is the text before its first "$$$" and the value all that
  // follows, untrimmed. A later item replaces an earlier one with the same key.
  void ParseCommandText(const CString& text);
  // The value under the key read as a protocol number (DigitsToNumber at place value 1).
  // FALSE, value untouched, when the key is missing.
  BOOL LookupNumber(LPCTSTR key, int& value) const;
  // The value under the key as an entry ID. FALSE, value emptied, when the key is missing or
  // its value is not an even number of hex digits: a damaged or forged ID never reaches MAPI.
  BOOL LookupEntryID(LPCTSTR key, CBinaryValue& value) const;
  // Number of selected messages: "Total Messages", but never more than the consecutive
  // "Message n ID" keys present from 0, so a sender cannot make a reader loop past them.
  int GetSelectedMessageCount() const;
};
