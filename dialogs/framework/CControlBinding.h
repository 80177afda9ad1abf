// One declared control of a framework dialog: what kind of control it is, the window member
// that holds its value, the control that enables it, the settings of its built-in button
// action, and the shadow copies of its value that the exchange and the commit move between the
// control and the member.
#pragma once

#include "corelib/CBinaryValue.h"
#include "corelib/CPropArray.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CMapPtrToPtr.h"

class CMapiSession;
class CWnd;

// The kinds of binding; the number is what the window declares.
enum BindingKind {
  BIND_BUTTON = 0,           // push button; CString caption, optional
  BIND_CHECK = 1,            // check box; int 0/1 (2 indeterminate)
  BIND_RADIO = 2,            // radio button; int shared by the group
  BIND_TEXT = 3,             // text edit; CString
  BIND_NUMBER = 4,           // number edit; int
  BIND_COMBO_INDEX = 5,      // combo box, value = selection index; int
  BIND_DATETIME = 6,         // date-time picker; CTime
  BIND_SPIN = 7,             // up-down control; int
  BIND_STATIC = 8,           // static text; CString, optional
  BIND_LISTVIEW = 9,         // list view; no variable
  BIND_LISTBOX = 10,         // list box, value = all its strings; CStringArray
  BIND_TREEVIEW = 11,        // tree view; no variable
  BIND_STATIC_NOINIT = 12,   // static text without initial text; CString, optional
  BIND_PLACEHOLDER = 13,     // no behaviour
  BIND_LISTBOX_SEL = 14,     // single-selection list box, value = selected string; CString
  BIND_HOTSPOTS = 15,        // hot-spot list box; receives a CKLVListBoxHotSpots pointer
  BIND_COMBO_TEXT = 16,      // combo box, value = its edit text; CString
  BIND_SCROLLBAR = 17,       // scroll bar; int position
  BIND_TRACKBAR = 18,        // trackbar; int position
};

// Built-in actions of a push button (0: none, the click goes to the window).
enum ButtonAction {
  ACTION_NONE = 0,
  ACTION_BROWSE_DIR = 1,
  ACTION_PICK_RECIPIENT = 2,
  ACTION_MAIL_FOLDER = 3,
  ACTION_ADD_RECIPIENTS = 4,
  ACTION_CLEAR_RECIPIENTS = 5,
  ACTION_SAVE_FILE = 6,
  ACTION_EXCHANGE_SERVER = 7,
  ACTION_REMOVE_RECIPIENTS = 8,
  ACTION_ADD_STRING = 9,
  ACTION_REMOVE_STRINGS = 10,
  ACTION_OPEN_LINK = 11,
  ACTION_CLOSE = 12,
  ACTION_OPEN_FILE = 13,
  ACTION_MODIFY_STRING = 14,
  ACTION_HELP = 15,
};

class CControlBinding {
 public:
  CControlBinding();
  CControlBinding(const CControlBinding&) = delete;
  CControlBinding& operator=(const CControlBinding&) = delete;

  int m_nKind;
  int m_nControlId;
  void* m_pVariable;          // the window member, NULL when unbound
  int m_nControllingId;       // the control whose state enables this one; 0 for none
  int m_bInvert;              // dependants enabled while this control is NOT active
  CDWordArray m_EnableIndexes;  // combo selections for which this dependant is enabled
  int m_bAlwaysDisabled;
  CPropArray m_ActionParams;  // PT_LONG values under the ids 1 to 5 (string-list actions)
  int m_bVisible;
  int m_nTargetId;            // receives a button action's result
  int m_nRecipientListId;
  int m_nAction;              // ButtonAction
  DWORD m_ServerParams[7];
  int m_nTreeOption;
  CString m_HelpPath;
  CWnd* m_pTileWith;
  CString* m_pNameVariable;
  CString* m_pAddressVariable;
  CString m_NameShadow;
  CString m_AddressShadow;
  int m_nRestrictSelection;
  int m_bAllowMailUsers;
  int m_bAllowDistLists;
  int m_bAllowRemoteUsers;
  CString m_RestrictText;
  CBinaryValue* m_pFolderVariable;
  CBinaryValue m_FolderShadow;  // entry ID of the chosen mail folder
  CMapPtrToPtr m_FolderSet;
  int m_nFolderOption;
  CMapiSession* m_pSession;
  int m_nMaxLength;           // characters; 0 for none
  int m_bReadOnly;
  CStringArray m_ItemStrings;  // combo or list entries; file actions: default extension, filter
  int m_nRadioValue;
  CTime m_EarliestDate;
  CTime m_LatestDate;         // equal dates: no range
  int m_nMaximum;
  int m_nMinimum;
  CString m_TextShadow;
  int m_nNumberShadow;
  int m_nCheckShadow;         // a close button: its commit flag
  CTime m_DateShadow;
  CStringArray m_StringsShadow;
};

// The property tag of action parameter n (1 to 5).
#define BINDING_PARAM_TAG(n) PROP_TAG(PT_LONG, (n))
