// The class library's message target and message maps. A map is a table of entries, each
// naming a message (or a command or notification code with a range of control ids) and a small
// function that calls the handler on the object; a class's map chains to its base class's map.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/mfc/CRuntimeClass.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinWindows.h"

class CCmdTarget;

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND and WM_NOTIFY entries also match nCode and the id range
  UINT nCode;
  UINT nID;
  UINT nLastID;
  // Calls the handler; the message's result goes to *pResult.
  void (*pfnHandler)(CCmdTarget* pTarget, UINT nID, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Runs the map entry for a command (nCode the notification code, 0 for buttons and menus)
  // from control or menu item nID. FALSE when no entry takes it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  // The first entry of the map chain for the message (and, for WM_COMMAND and WM_NOTIFY, the
  // code and id), or NULL.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
    [[maybe_unused]] typedef theClass ThisClass;                                      \
    typedef baseClass TheBaseClass;                                                   \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                       \
  {0, 0, 0, 0, nullptr}};                                                       \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
  return &messageMap;                                                           \
  }

// One entry whose handler runs the statement given after the id range, with `self` the object
// and nID, wParam, lParam and pResult those of the message.
#define ZB_MAP_ENTRY(message, code, id, lastId, ...)                                                     \
  {UINT(message), UINT(code), UINT(id), UINT(lastId),                                                   \
   [](CCmdTarget* pTarget, UINT nID, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {                  \
     ThisClass* self = static_cast<ThisClass*>(pTarget);                                                \
     (void)self, (void)nID, (void)wParam, (void)lParam, (void)pResult;                                  \
     __VA_ARGS__;                                                                                       \
   }},

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) ZB_MAP_ENTRY(message, 0, 0, 0, *pResult = self->memberFxn(wParam, lParam))
// void memberFxn() for a button click or menu item
#define ON_COMMAND(id, memberFxn) ZB_MAP_ENTRY(WM_COMMAND, 0, id, id, self->memberFxn())
// void memberFxn(UINT nID)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) ZB_MAP_ENTRY(WM_COMMAND, 0, id, idLast, self->memberFxn(nID))
#define ON_CONTROL(code, id, memberFxn) ZB_MAP_ENTRY(WM_COMMAND, code, id, id, self->memberFxn())
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) ZB_MAP_ENTRY(WM_COMMAND, code, id, idLast, self->memberFxn(nID))
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
// void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, memberFxn) \
  ZB_MAP_ENTRY(WM_NOTIFY, code, id, id, self->memberFxn(reinterpret_cast<NMHDR*>(lParam), pResult))
// void memberFxn(UINT nID, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn) \
  ZB_MAP_ENTRY(WM_NOTIFY, code, id, idLast, self->memberFxn(nID, reinterpret_cast<NMHDR*>(lParam), pResult))

// The standard window messages, with the handler names and forms of the class library.
#define ON_WM_CLOSE() ZB_MAP_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose())
#define ON_WM_DESTROY() ZB_MAP_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy())
#define ON_WM_TIMER() ZB_MAP_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(UINT_PTR(wParam)))
#define ON_WM_SIZE() ZB_MAP_ENTRY(WM_SIZE, 0, 0, 0, self->OnSize(UINT(wParam), int(LOWORD(lParam)), int(HIWORD(lParam))))
#define ON_WM_SHOWWINDOW() ZB_MAP_ENTRY(WM_SHOWWINDOW, 0, 0, 0, self->OnShowWindow(BOOL(wParam), UINT(lParam)))
#define ON_WM_GETMINMAXINFO() \
  ZB_MAP_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)))
#define ON_WM_SYSCOMMAND() ZB_MAP_ENTRY(WM_SYSCOMMAND, 0, 0, 0, self->OnSysCommand(UINT(wParam), lParam))
#define ON_WM_CREATE() \
  ZB_MAP_ENTRY(WM_CREATE, 0, 0, 0, *pResult = self->OnCreate(reinterpret_cast<LPCREATESTRUCTA>(lParam)))
