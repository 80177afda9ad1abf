// The windows and message queues of this process: the window table, the per-thread queues and
// the calls into window procedures. The Win32 window and message functions are thin layers
// over this; handles of other processes go through the window station.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/WinWindows.h"

namespace platform {

// The id GetCurrentThreadId reports for the calling thread.
DWORD CurrentThreadId();

// Per-window state of a control class (the items of a list box, a button's check state). A
// control class added later derives its own and keeps it in Window::control.
struct ControlState {
  virtual ~ControlState() = default;
};

struct Window {
  HWND hwnd = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // screen coordinates
  HWND parent = nullptr;
  HWND owner = nullptr;
  DWORD threadId = 0;
  int id = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  bool minimized = false;
  bool destroying = false;
  std::vector<HWND> children;  // creation order
  std::shared_ptr<ControlState> control;
  // Dialog manager state (class "#32770").
  DLGPROC dlgProc = nullptr;
  LONG_PTR dlgMsgResult = 0;
  LONG_PTR dlgUser = 0;
  int templateId = 0;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  HICON icons[2] = {nullptr, nullptr};
};

// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH on the window's text as DefWindowProcA answers
// them; call with the table lock held.
LRESULT WindowTextMessage(Window& w, UINT msg, WPARAM wParam, LPARAM lParam);

// A message sent from one thread to a window of another, waiting to be served.
struct ThreadQueue;
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;  // Clock::TickMillis
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quitPosted = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  bool dead = false;
  // Only touched by the owning thread.
  int inSend = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
};

class WindowManager {
 public:
  // The table lock: guards every Window field. Never held while a window procedure runs.
  static std::mutex& Mutex();
  // A live window of this process, or null. Call with Mutex() held.
  static Window* LockedFind(HWND hwnd);
  // Copies of window state (empty pointer when not a live window of this process).
  static std::shared_ptr<Window> Snapshot(HWND hwnd);
  static bool IsLocal(HWND hwnd);
  // Runs fn on the window under the lock; false when it is no live window of this process.
  static bool With(HWND hwnd, const std::function<void(Window&)>& fn);

  static void Add(const std::shared_ptr<Window>& window);
  static void Remove(HWND hwnd);
  // Top-level windows of this process in creation order.
  static std::vector<HWND> TopLevel();

  // The calling thread's queue, made on first use.
  static std::shared_ptr<ThreadQueue> CurrentQueue();
  static std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);

  // Calls the window procedure on this thread.
  static LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Sends to a window of this process from any thread (blocking across threads).
  static LRESULT SendLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // The same, false (nothing sent) when hwnd is no live window of this process. Across threads
  // the sender waits at most timeoutMillis (INFINITE: for ever); then *timedOut is set, and a
  // message the owner has not yet taken is withdrawn, while one it is serving runs to its end.
  static bool TrySendLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                           DWORD timeoutMillis = INFINITE, bool* timedOut = nullptr);
  // A built-in control class's answer to the messages it serves on any thread: it works on the
  // window under the table lock (so it takes no lock and calls out to nothing) and answers
  // false for a message it leaves to the window's procedure.
  using LockedHandler = bool (*)(Window& w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Lets the class whose procedure is proc serve messages on the sending thread when another
  // thread of this process sends them, as though its own thread had served them at once; its
  // procedure hands the same messages to the same handler (ServeLocked). A window whose
  // procedure is not the class's own (subclassed) gets every message on its own thread.
  static void ServeOnAnyThread(WNDPROC proc, LockedHandler handler);
  // Runs handler on the window under the table lock; false when the window is gone or the
  // handler left the message.
  static bool ServeLocked(HWND hwnd, LockedHandler handler, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  static bool PostLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Appends a posted message to a thread's queue and wakes it.
  static void Enqueue(ThreadQueue& queue, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Serves the sent messages waiting in the calling thread's queue. Returns how many.
  static int ServeSent(ThreadQueue& queue);
  // Waits (serving sent messages) until ready() holds; checked whenever the queue wakes.
  static void WaitServing(const std::function<bool()>& ready);
  // The same for at most millis of real time (INFINITE: for ever); returns ready().
  static bool WaitServingFor(const std::function<bool()>& ready, DWORD millis);
  // Wakes a thread waiting in GetMessage or WaitServing.
  static void Wake(DWORD threadId);

  // Drops every window and queue (the machine root changed).
  static void Reset();
};

// Creates a window as CreateWindowExA does; prepare (when given) runs on the new window before
// its first message, under the table lock.
HWND CreateWindowWith(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                      HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                      const std::function<void(Window&)>& prepare);

// A one-shot hook of the calling thread, run on the next window it creates before that window
// receives its first message (the class library attaches its window objects through it).
void SetCreateHook(std::function<void(HWND)> hook);

// Registers "#32770" and the standard controls once.
void EnsureStandardClasses();

// Runs a modal message loop on the calling thread until done() holds. When the queue empties,
// idle (if given) and then the desktop driver's OnModalIdle(top) run. Returns false when the
// loop was left by WM_QUIT (which is posted again for the loop outside).
bool RunModalLoop(HWND top, const std::function<bool()>& done, const std::function<void()>& idle = {});

// Creates a dialog from a template (see CreateDialogParamA) without showing it.
struct DialogTemplate;
HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HINSTANCE instance, HWND parent, DLGPROC proc,
                              LPARAM param);
// Runs a created dialog modal as DialogBoxParamA does and destroys it; returns its result.
INT_PTR RunDialogModal(HWND dlg, HWND owner);

// Tells the desktop driver that a top-level window appeared, and that a modal loop with top
// as its window found its queue empty.
void NotifyWindowShown(HWND hwnd);
void NotifyModalIdle(HWND top);

// The window procedure of the dialog class "#32770".
LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Handle the desktop window answers to.
inline HWND DesktopHandle() { return reinterpret_cast<HWND>(uintptr_t(0x10)); }

}  // namespace platform
