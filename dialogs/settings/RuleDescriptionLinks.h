// What the rule windows share about a rule's description list: the link cursor and click
// callback of the list, the rule written into it with its links, a click on a condition or
// exception line running that entry's editor, and the refusal of an entry left unconfigured.
#pragma once

#include "dialogs/framework/CKLVListBoxHotSpots.h"
#include "rules/CKLVRule.h"

class CMapiSession;
class CWnd;

// The program's link cursor over the list's links and the window's click callback.
void SetupDescriptionLinks(CKLVListBoxHotSpots& list, KLVHotSpotCallback pfnClick);
// The rule's lines with their links, every in-use condition listed; nothing while the list
// has no window.
void ShowRuleDescription(CKLVRule& rule, CKLVListBoxHotSpots& list);
// The condition or exception a description line stands for; NULL for the other lines.
CKLVRuleCondition* DescriptionLineCondition(DWORD_PTR dwItemData);
// Runs the editor of the line's condition or exception with the window as its owner; FALSE for
// a line of no entry or an editor that was cancelled.
BOOL ConfigureDescriptionLine(CWnd* pOwner, DWORD_PTR dwItemData, CMapiSession* pSession);
// "The condition '...' has not been configured." (or "The exception ...") for the first
// in-use entry of the rule that is not complete; empty when every one is.
CString IncompleteConditionMessage(CKLVRule& rule);
// The condition editors' resources and the people picker handed to the rule library.
void InstallConditionEditors();
