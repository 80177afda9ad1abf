// The profile configuration object's reading of Outlook's selection: the folder, store and
// messages a command text names, turned into open MAPI objects for the message commands.
#include "engine/CConfigZB.h"
#include "engine/CommandMap.h"

namespace {

const char kFolderLine[] = "Could not retrieve information about the current selected mail folder.";
const char kMessagesLine[] = "Could not retrieve information about the messages you selected.";
const char kNoMessages[] = "No messages were selected.";
const char kNoStoreID[] = "No message store ID was found.";
// Role code of a folder that plays no part in the settings.
const int kNoRole = 0;

// IPM.Note and every class below it: "NOTE" as the 5th to 8th characters, letter case ignored.
BOOL IsMailClass(CString messageClass) {
  messageClass.MakeUpper();
  return messageClass.GetLength() >= 8 && messageClass.Mid(4, 4) == "NOTE";
}

// "Message " and the position in decimal: the start of that selected item's keys.
CString MessagePrefix(int nPosition) {
  CString prefix;
  prefix.Format("Message %d", nPosition);
  return prefix;
}

// The positions worth visiting: up to "Total Messages", but never past the last position that
// has a class key, so a forged count cannot keep the reader looping over nothing.
int CountPositionsToRead(const CommandMap& map, int nTotal) {
  int nLast = -1;
  POSITION pos = map.GetStartPosition();
  while (pos) {
    CString key, value;
    map.GetNextAssoc(pos, key, value);
    if (key.GetLength() <= 14 || key.Left(8) != "Message " || key.Right(6) != " Class") continue;
    CString digits = key.Mid(8, key.GetLength() - 14);
    if (digits.GetLength() > 9 || digits.SpanIncluding("0123456789") != digits) continue;
    int nPosition = atoi(digits);
    if (nPosition < nTotal && nPosition > nLast) nLast = nPosition;
  }
  return nLast + 1;
}

}  // namespace

BOOL CConfigZB::OpenSelectedFolder(const CommandMap& map, CMapiFolder& folder) {
  CBinaryValue id;
  if (!map.LookupEntryID(CMDKEY_FOLDER_ID, id)) {
    m_Status.SetText("No folder ID was found.");
  } else {
    folder.m_EntryID.Copy(id);
    if (!map.LookupEntryID(CMDKEY_STORE_ID, id)) {
      m_Status.SetText(kNoStoreID);
    } else {
      folder.m_StoreEntryID.Copy(id);
      if (OpenFolder(&folder, FALSE, kNoRole)) return TRUE;
    }
  }
  m_Status.AddLine(kFolderLine, FALSE);
  return FALSE;
}

BOOL CConfigZB::OpenSelectedStore(const CommandMap& map, CMsgStore& store) {
  CBinaryValue id;
  if (!map.LookupEntryID(CMDKEY_STORE_ID, id)) {
    m_Status.SetText(kNoStoreID);
  } else {
    store.m_StoreEntryID.Copy(id);
    if (m_Session.OpenStore(&store)) return TRUE;
    m_Status.SetText(m_Session.GetStatusText());
  }
  m_Status.AddLine(kFolderLine, FALSE);
  return FALSE;
}

BOOL CConfigZB::OpenSelectedMessage(const CommandMap& map, CMsgStore& store, CMapiMessage& message) {
  if (!OpenSelectedStore(map, store)) return FALSE;
  const CString prefix = MessagePrefix(0);
  int nTotal = 0;
  CString messageClass;
  CBinaryValue id;
  if (!map.LookupNumber(CMDKEY_TOTAL_MESSAGES, nTotal)) {
    m_Status.SetText(kNoMessages);
  } else if (nTotal != 1) {
    m_Status.SetText("More than one e-mail message is open.");
    return FALSE;
  } else if (!map.Lookup(prefix + " Class", messageClass) || !IsMailClass(messageClass)) {
    // The open item is no e-mail message; the general line says so.
  } else if (!map.LookupEntryID(prefix + " ID", id)) {
    m_Status.SetText(prefix + ": No Entry ID was found.");
  } else {
    message.m_EntryID.Copy(id);
    if (!store.OpenMessage(message)) {
      m_Status.SetText(prefix + ": " + store.GetStatusText());
    } else if (message.ReadProperties(TRUE, NULL)) {
      return TRUE;
    } else {
      m_Status.SetText(prefix + ": " + message.GetStatusText());
    }
  }
  m_Status.AddLine(kMessagesLine, FALSE);
  return FALSE;
}

BOOL CConfigZB::OpenSelectedMessages(const CommandMap& map, CMapiFolder& folder, CMapiMessageArray& messages,
                                     BOOL bRequireMessages) {
  messages.RemoveAll();
  BOOL bFailed = !OpenSelectedFolder(map, folder);
  int nTotal = 0;
  if (!bFailed && map.LookupNumber(CMDKEY_TOTAL_MESSAGES, nTotal)) {
    int nPositions = CountPositionsToRead(map, nTotal);
    for (int i = 0; i < nPositions && !bFailed; ++i) {
      const CString prefix = MessagePrefix(i);
      CString messageClass;
      if (!map.Lookup(prefix + " Class", messageClass) || !IsMailClass(messageClass)) continue;
      CBinaryValue id;
      if (!map.LookupEntryID(prefix + " ID", id)) {
        m_Status.SetText(prefix + ": No Entry ID was found.");
        bFailed = TRUE;
        break;
      }
      CMapiMessage& message = messages[messages.Add(CMapiMessage())];
      message.m_EntryID.Copy(id);
      if (!folder.OpenMessage(&message)) {
        // Outlook may name the message by a shorter form of its ID; the folder knows the whole.
        m_Status.SetText(prefix + ": " + folder.GetStatusText());
        if (!folder.ResolveMessageEntryID(&message)) {
          m_Status.AddLine(folder.GetStatusText(), TRUE);
          bFailed = TRUE;
        } else if (!folder.OpenMessage(&message)) {
          bFailed = TRUE;
        }
      }
      if (!bFailed && !message.ReadProperties(TRUE, NULL)) {
        m_Status.SetText(prefix + ": " + message.GetStatusText());
        bFailed = TRUE;
      }
    }
  }
  if (!bFailed) {
    if (messages.GetSize() > 0 || !bRequireMessages) return TRUE;
    m_Status.SetText(kNoMessages);
  }
  m_Status.AddLine(kMessagesLine, FALSE);
  messages.RemoveAll();
  return FALSE;
}
