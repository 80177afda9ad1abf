// The mail client's extension interfaces: what an extension library implements (IExchExt and
// the command and event interfaces) and the callback object the client passes into every
// call; their contexts, flags and command ids; and the standard toolbar's bitmap and button
// records that the extension's toolbar answers use.
#pragma once

#include "platform/com/ComBase.h"
#include "platform/mapi/MapiCore.h"
#include "platform/win/WinTypes.h"

DECLARE_INTERFACE_ID(IID_IExchExt);
DECLARE_INTERFACE_ID(IID_IExchExtCommands);
DECLARE_INTERFACE_ID(IID_IExchExtUserEvents);
DECLARE_INTERFACE_ID(IID_IExchExtMessageEvents);
DECLARE_INTERFACE_ID(IID_IExchExtAttachedFileEvents);
DECLARE_INTERFACE_ID(IID_IExchExtCallback);

// ---- Contexts -------------------------------------------------------------------------------
#define EECONTEXT_SESSION 0x00000001
#define EECONTEXT_VIEWER 0x00000002
#define EECONTEXT_REMOTEVIEWER 0x00000003
#define EECONTEXT_SEARCHVIEWER 0x00000004
#define EECONTEXT_ADDRBOOK 0x00000005
#define EECONTEXT_SENDNOTEMESSAGE 0x00000006
#define EECONTEXT_READNOTEMESSAGE 0x00000007
#define EECONTEXT_SENDPOSTMESSAGE 0x00000008
#define EECONTEXT_READPOSTMESSAGE 0x00000009
#define EECONTEXT_READREPORTMESSAGE 0x0000000A
#define EECONTEXT_SENDRESENDMESSAGE 0x0000000B
#define EECONTEXT_PROPERTYSHEETS 0x0000000C
#define EECONTEXT_ADVANCEDCRITERIA 0x0000000D
#define EECONTEXT_TASK 0x0000000E

// The client's own command ids an extension is asked about, and the window menu's commands.
#define EECMDID_Tools 120
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

// The standard toolbar.
#define EETBID_STANDARD 1

// ---- Toolbar records ------------------------------------------------------------------------
#define TB_ADDBITMAP (0x0400 + 19)
#define TBSTATE_ENABLED 0x04
#define TBSTYLE_BUTTON 0x00

typedef struct tagTBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;

typedef struct tagTBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  DWORD_PTR dwData;
  INT_PTR iString;
} TBBUTTON, *LPTBBUTTON;

// One toolbar the client offers an extension: its window, its id and the next free button
// index, which the extension moves on by the buttons it takes.
typedef struct _TBENTRY {
  HWND hwnd;
  ULONG tbid;
  ULONG ulFlags;
  UINT itbbBase;
} TBENTRY, *LPTBENTRY;

// ---- The callback object --------------------------------------------------------------------
struct IExchExtCallback : public IUnknown {
  virtual HRESULT GetVersion(ULONG* lpulVersion, ULONG ulFlags) = 0;
  virtual HRESULT GetWindow(HWND* lphwnd) = 0;
  virtual HRESULT GetMenu(HMENU* lphmenu) = 0;
  virtual HRESULT GetToolbar(ULONG tbid, HWND* lphwndTb) = 0;
  virtual HRESULT GetSession(LPMAPISESSION* lppses, LPADRBOOK* lppab) = 0;
  // Main window: the store and the folder shown (S_FALSE with both NULL when none); message
  // window: the store and the open message. Each interface is AddRef'd for the caller.
  virtual HRESULT GetObject(LPMDB* lppmdb, LPMAPIPROP* lppmp) = 0;
  virtual HRESULT GetSelectionCount(ULONG* lpceid) = 0;
  // The entry ID comes in a MAPIAllocateBuffer block that the caller frees; the class is
  // copied into the caller's buffer, cut to its size.
  virtual HRESULT GetSelectionItem(ULONG ieid, ULONG* lpcbEid, LPENTRYID* lppeid, ULONG* lpulType, LPSTR lpszMsgClass,
                                   ULONG cbMsgClass, ULONG* lpulMsgFlags, ULONG ulFlags) = 0;
  virtual HRESULT GetMenuPos(ULONG cmdid, HMENU* lphmenu, ULONG* lpmposMin, ULONG* lpmposMax, ULONG ulFlags) = 0;
  virtual HRESULT GetSharedExtsDir(LPSTR lpszDir, ULONG cchDir, ULONG ulFlags) = 0;
  virtual HRESULT GetRecipients(LPADRLIST* lppal) = 0;
  virtual HRESULT SetRecipients(LPADRLIST lpal) = 0;
  virtual HRESULT GetNewMessageSite(ULONG fComposeInFolder, LPMAPIFOLDER pfldFocus, LPVOID ppermsg,
                                    LPVOID* ppmsgsite, LPVOID* ppmvc, LPVOID* ppviewctx, ULONG ulFlags) = 0;
  virtual HRESULT RegisterModeless(LPVOID peemv, HWND hwnd) = 0;
  virtual HRESULT ChooseFolder(LPVOID pfnHook) = 0;
};
typedef IExchExtCallback* LPEXCHEXTCALLBACK;

// ---- What an extension implements -----------------------------------------------------------
struct IExchExt : public IUnknown {
  virtual HRESULT Install(LPEXCHEXTCALLBACK lpeecb, ULONG mecontext, ULONG ulFlags) = 0;
};
typedef IExchExt* LPEXCHEXT;

struct IExchExtCommands : public IUnknown {
  virtual HRESULT InstallCommands(LPEXCHEXTCALLBACK lpeecb, HWND hwnd, HMENU hmenu, UINT* lpcmdidBase,
                                  LPTBENTRY lptbeArray, UINT ctbe, ULONG ulFlags) = 0;
  virtual void InitMenu(LPEXCHEXTCALLBACK lpeecb) = 0;
  virtual HRESULT DoCommand(LPEXCHEXTCALLBACK lpeecb, UINT cmdid) = 0;
  virtual HRESULT Help(LPEXCHEXTCALLBACK lpeecb, UINT cmdid) = 0;
  virtual HRESULT QueryHelpText(UINT cmdid, ULONG ulFlags, LPSTR lpsz, UINT cch) = 0;
  virtual HRESULT QueryButtonInfo(ULONG tbid, UINT itbb, LPTBBUTTON ptbb, LPSTR lpsz, UINT cch, ULONG ulFlags) = 0;
  virtual HRESULT ResetToolbar(ULONG tbid, ULONG ulFlags) = 0;
};

// QueryHelpText asks for one of these.
#define EECQHT_STATUS 0x00000001
#define EECQHT_TOOLTIP 0x00000002

struct IExchExtUserEvents : public IUnknown {
  virtual void OnSelectionChange(LPEXCHEXTCALLBACK lpeecb) = 0;
  virtual void OnObjectChange(LPEXCHEXTCALLBACK lpeecb) = 0;
};

struct IExchExtMessageEvents : public IUnknown {
  virtual HRESULT OnRead(LPEXCHEXTCALLBACK lpeecb) = 0;
  virtual HRESULT OnReadComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) = 0;
  virtual HRESULT OnWrite(LPEXCHEXTCALLBACK lpeecb) = 0;
  virtual HRESULT OnWriteComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) = 0;
  virtual HRESULT OnCheckNames(LPEXCHEXTCALLBACK lpeecb) = 0;
  virtual HRESULT OnCheckNamesComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) = 0;
  virtual HRESULT OnSubmit(LPEXCHEXTCALLBACK lpeecb) = 0;
  virtual void OnSubmitComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) = 0;
};

struct IExchExtAttachedFileEvents : public IUnknown {
  virtual HRESULT OnReadPattFromSzFile(LPATTACH lpatt, LPSTR lpszFile, ULONG ulFlags) = 0;
  virtual HRESULT OnWritePattToSzFile(LPATTACH lpatt, LPSTR lpszFile, ULONG ulFlags) = 0;
  virtual HRESULT QueryDisallowOpenPatt(LPATTACH lpatt) = 0;
  virtual HRESULT OnOpenPatt(LPATTACH lpatt) = 0;
  virtual HRESULT OnOpenSzFile(LPSTR lpszFile, ULONG ulFlags) = 0;
};

// The entry point an extension library exports (by ordinal 1 in its registration).
typedef LPEXCHEXT (*LPFNEXCHEXTENTRY)();
