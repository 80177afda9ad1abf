// What the Interactive Clerk's two windows share: the rule for a correspondent made from one of
// their messages, its entry in the profile's rule list, and the preview of a message body.
#pragma once

#include "platform/mfc/Afx.h"

class CConfigZB;
class CKLVRule;
class CMapiFolder;
class CMapiMessage;
class CWnd;

// Why neither window can delete: the profile's Deleted Items folder is not open.
extern const char kClerkNoDeletedItems[];

// Gives a new rule its destination (pDestination's identity, else the default old-mail folder,
// opened so that its name is known) and its people condition: "sent to" with every recipient
// for mail the user sent, else "received from" with the sender (and, with bSenderEntryId, the
// sender's entry ID). FALSE when the rule has no such condition.
BOOL PrepareClerkRule(CConfigZB* pConfig, CKLVRule& rule, CMapiMessage& message, BOOL bSentByMe,
                      BOOL bSenderEntryId, const CMapiFolder* pDestination);
// Appends a copy of the rule, made through its text form, to the rule list; the new entry, or
// NULL when the text could not be read back.
CKLVRule* AppendClerkRule(CConfigZB* pConfig, CKLVRule& rule);
// Writes all data files once a rule was created. The rule stays created either way: a failed
// write is shown over pOwner when bShow is set, else logged.
void SaveClerkRule(CConfigZB* pConfig, BOOL bShow, CWnd* pOwner);
// The message's body in the read-only preview, without embedded objects; a line that says so
// when the body has no text.
void ShowClerkPreview(CWnd* pBody, CMapiMessage* pMessage);
// The sender's Internet address (its stored address when that cannot be worked out).
CString GetClerkSenderAddress(CConfigZB* pConfig, CMapiMessage& message);
