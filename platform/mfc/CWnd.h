// The class library's window: an object attached to a window of the stand-in. Messages reach
// it through AfxWndProc, which replaces the window's procedure (keeping the old one as
// m_pfnSuper for DefWindowProc) and runs the object's WindowProc: WM_COMMAND goes to OnCommand,
// WM_NOTIFY to OnNotify, other messages to the message map, the rest to DefWindowProc. Control
// classes derive from it and add their messages.
#pragma once

#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CString.h"
#include "platform/win/WinDesktop.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinWindows.h"

// Sent to a window running a modal loop when its queue has emptied (the loop's idle time).
#define WM_KICKIDLE 0x036A
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd();
  explicit CWnd(HWND hWnd);  // attached temporarily, not owning the window
  ~CWnd() override;

  HWND m_hWnd;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to hWnd; for a window without one, an object made for it that lives as
  // long as the process (never for NULL).
  static CWnd* FromHandle(HWND hWnd);
  // The object attached to hWnd through Create, Attach or SubclassWindow, or NULL.
  static CWnd* FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // Attaches and routes the window's messages through this object.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Creates the window attached to this object (its messages go through the object from the
  // first one on). FALSE with the window's creation error when it fails.
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = NULL);
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, void* pContext = NULL);
  virtual BOOL DestroyWindow();

  // ---- Text, state and placement ----
  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
  void CenterWindow(CWnd* pAlternateOwner = NULL);
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  void UpdateWindow();
  void Invalidate(BOOL bErase = TRUE);
  BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, HRGN hrgn = NULL, UINT flags = RDW_INVALIDATE | RDW_ERASE);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  CWnd* GetParent() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  int GetDlgCtrlID() const;

  // ---- Dialog items ----
  CWnd* GetDlgItem(int nID) const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // ---- Messages and timers ----
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);
  // A box owned by this window; without a caption the application's title.
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK);

  // ---- Modal loops ----
  // Dispatches messages until EndModalLoop; WM_KICKIDLE goes to the window when the queue
  // empties (unless MLF_NOKICKIDLE). Returns the EndModalLoop value; -1 when left by WM_QUIT.
  virtual int RunModalLoop(DWORD dwFlags = 0);
  virtual void EndModalLoop(int nResult);
  BOOL ContinueModal() const { return m_bContinueModal; }
  // Re-enables the window if a modal state (a nested modal window) left it disabled.
  virtual void EndModalState();

  // ---- Routing ----
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: the message map's command entries. TRUE when handled.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_NOTIFY: the message map's notification entries. TRUE when handled.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Called after the window is gone (the last message); the object may delete itself here.
  virtual void PostNcDestroy();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Runs the default processing of the message being handled.
  LRESULT Default();

  WNDPROC m_pfnSuper;

 protected:
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);

  BOOL m_bContinueModal;
  int m_nModalResult;
  BOOL m_bTemporary;

  DECLARE_MESSAGE_MAP()

  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

// The window procedure of every window attached to a CWnd.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

namespace platform {
// Attaches pWnd to the next window the calling thread creates, before its first message.
void HookWindowCreate(CWnd* pWnd);
}  // namespace platform
