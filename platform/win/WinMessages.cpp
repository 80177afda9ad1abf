// Posting, sending and taking messages; timers.
#include "platform/win/WinMessages.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/win/Clock.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WindowManager.h"
#include "platform/win/WindowStation.h"

using platform::ThreadQueue;
using platform::WindowManager;
using platform::WindowStation;

namespace {

thread_local DWORD t_messageTime = 0;

std::string Num(intptr_t v) { return std::to_string(v); }
intptr_t Value(HWND h) { return reinterpret_cast<intptr_t>(h); }

bool AskOwner(HWND h, const platform::StationFields& req, platform::StationFields* reply) {
  DWORD pid = WindowStation::OwnerProcess(h);
  if (!pid || pid == DWORD(::getpid())) return false;
  return WindowStation::Call(pid, req, reply);
}

// Whether a posted message passes GetMessage's window and range filter.
bool Matches(const MSG& m, HWND hWnd, UINT lo, UINT hi) {
  if (m.message == WM_QUIT) return true;
  if (hWnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (hWnd && m.hwnd != hWnd && !IsChild(hWnd, m.hwnd)) {
    return false;
  }
  return (lo == 0 && hi == 0) || (m.message >= lo && m.message <= hi);
}

// Takes a posted message, a quit or a due timer from the queue (lock held). Returns false when
// there is none.
bool TakeLocked(ThreadQueue& q, MSG* out, HWND hWnd, UINT lo, UINT hi, bool remove) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, hWnd, lo, hi)) continue;
    *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  if (q.quitPosted) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = WPARAM(q.quitCode);
    if (remove) q.quitPosted = false;
    return true;
  }
  uint64_t now = platform::Clock::TickMillis();
  for (auto& t : q.timers) {
    if (t.due > now) continue;
    MSG m{};
    m.hwnd = t.hwnd;
    m.message = WM_TIMER;
    m.wParam = t.id;
    m.lParam = reinterpret_cast<LPARAM>(t.proc);
    if (!Matches(m, hWnd, lo, hi)) continue;
    *out = m;
    if (remove) t.due = now + t.elapse;
    return true;
  }
  return false;
}

uint32_t MillisToNextTimer(ThreadQueue& q) {
  if (q.timers.empty()) return INFINITE;
  uint64_t now = platform::Clock::TickMillis();
  uint64_t next = UINT64_MAX;
  for (auto& t : q.timers) next = std::min(next, t.due);
  return next <= now ? 0 : uint32_t(std::min<uint64_t>(next - now, 0x7FFFFFFF));
}

bool ValidFilter(HWND hWnd) {
  if (!hWnd || hWnd == reinterpret_cast<HWND>(-1) || WindowManager::IsLocal(hWnd)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!ValidFilter(hWnd)) return -1;
  auto q = WindowManager::CurrentQueue();
  for (;;) {
    WindowManager::ServeSent(*q);
    std::unique_lock<std::mutex> lock(q->mu);
    if (!q->sent.empty()) continue;
    if (TakeLocked(*q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
      t_messageTime = DWORD(platform::Clock::TickMillis());
      lpMsg->time = t_messageTime;
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    }
    size_t posted = q->posted.size();
    uint32_t wait = MillisToNextTimer(*q);
    platform::Clock::WaitFor(q->cv, lock, wait,
                             [&] { return !q->sent.empty() || q->posted.size() != posted || q->quitPosted; });
  }
}

BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!ValidFilter(hWnd)) return FALSE;
  auto q = WindowManager::CurrentQueue();
  WindowManager::ServeSent(*q);
  if (wRemoveMsg & PM_QS_SENDMESSAGE) return FALSE;
  std::lock_guard<std::mutex> lock(q->mu);
  MSG m;
  if (!TakeLocked(*q, &m, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)) return FALSE;
  if (lpMsg) *lpMsg = m;
  return TRUE;
}

BOOL WaitMessage() {
  auto q = WindowManager::CurrentQueue();
  std::unique_lock<std::mutex> lock(q->mu);
  size_t posted = q->posted.size();
  if (posted || !q->sent.empty() || q->quitPosted) return TRUE;
  platform::Clock::WaitFor(q->cv, lock, MillisToNextTimer(*q),
                           [&] { return !q->sent.empty() || q->posted.size() != posted || q->quitPosted; });
  return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, DWORD(platform::Clock::TickMillis()));
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  auto w = WindowManager::Snapshot(lpMsg->hwnd);
  if (!w || w->threadId != platform::CurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return WindowManager::CallProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessageA(platform::CurrentThreadId(), Msg, wParam, lParam);
  if (WindowManager::PostLocal(hWnd, Msg, wParam, lParam)) return TRUE;
  platform::StationFields r;
  if (AskOwner(hWnd, {"POST", Num(Value(hWnd)), Num(intptr_t(Msg)), Num(intptr_t(wParam)), Num(lParam)}, &r) &&
      !r.empty() && r[0] == "1")
    return TRUE;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT local = 0;
  if (WindowManager::TrySendLocal(hWnd, Msg, wParam, lParam, &local)) return local;
  platform::StationFields r;
  const std::string h = Num(Value(hWnd));
  // Texts are carried across processes; other parameters travel as integers.
  if (Msg == WM_SETTEXT) {
    if (AskOwner(hWnd, {"SETTEXT", h, lParam ? reinterpret_cast<const char*>(lParam) : ""}, &r) && !r.empty())
      return std::atoll(r[0].c_str());
  } else if (Msg == WM_GETTEXT || Msg == WM_GETTEXTLENGTH) {
    if (AskOwner(hWnd, {"GETTEXT", h}, &r) && r.size() > 1 && r[0] == "1") {
      if (Msg == WM_GETTEXTLENGTH) return LRESULT(r[1].size());
      if (!wParam || !lParam) return 0;
      size_t n = std::min(r[1].size(), size_t(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), r[1].data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return LRESULT(n);
    }
  } else if (AskOwner(hWnd, {"SEND", h, Num(intptr_t(Msg)), Num(intptr_t(wParam)), Num(lParam)}, &r) &&
             r.size() > 1 && r[0] == "1") {
    return std::atoll(r[1].c_str());
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT, UINT uTimeout,
                            DWORD_PTR* lpdwResult) {
  if (lpdwResult) *lpdwResult = 0;
  LRESULT result = 0;
  bool late = false, reached = false;
  if (WindowManager::TrySendLocal(hWnd, Msg, wParam, lParam, &result, uTimeout, &late)) {
    reached = true;
  } else if (Msg == WM_GETTEXT || Msg == WM_GETTEXTLENGTH) {
    // Another process's title is read from what it keeps, without its thread.
    reached = IsWindow(hWnd) != FALSE;
    if (reached) result = SendMessageA(hWnd, Msg, wParam, lParam);
  } else {
    platform::StationFields r;
    const std::string h = Num(Value(hWnd)), millis = Num(intptr_t(uTimeout));
    if (Msg == WM_SETTEXT) {
      reached = AskOwner(hWnd, {"SETTEXT", h, lParam ? reinterpret_cast<const char*>(lParam) : "", millis}, &r) &&
                r.size() > 1;
      if (reached) {
        result = std::atoll(r[0].c_str());
        late = r[1] == "1";
      }
    } else {
      reached = AskOwner(hWnd, {"SEND", h, Num(intptr_t(Msg)), Num(intptr_t(wParam)), Num(lParam), millis}, &r) &&
                r.size() > 2 && r[0] == "1";
      if (reached) {
        result = std::atoll(r[1].c_str());
        late = r[2] == "1";
      }
    }
  }
  if (!reached) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (late) {
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  if (lpdwResult) *lpdwResult = DWORD_PTR(result);
  return 1;
}

BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto q = WindowManager::QueueOf(idThread);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  WindowManager::Enqueue(*q, nullptr, Msg, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int nExitCode) {
  auto q = WindowManager::CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mu);
  q->quitPosted = true;
  q->quitCode = nExitCode;
  q->cv.notify_all();
}

BOOL InSendMessage() { return WindowManager::CurrentQueue()->inSend > 0 ? TRUE : FALSE; }

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  auto q = WindowManager::CurrentQueue();
  if (hWnd) {
    auto w = WindowManager::Snapshot(hWnd);
    if (!w || w->threadId != q->threadId) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  std::lock_guard<std::mutex> lock(q->mu);
  static std::atomic<UINT_PTR> nextId{0x7F00};
  UINT_PTR id = nIDEvent;
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const platform::Timer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
  if (!hWnd && it == q->timers.end()) id = ++nextId;
  platform::Timer t;
  t.hwnd = hWnd;
  t.id = id;
  t.elapse = std::max<UINT>(uElapse, 10);
  t.proc = lpTimerFunc;
  t.due = platform::Clock::TickMillis() + t.elapse;
  if (it != q->timers.end())
    *it = t;
  else
    q->timers.push_back(t);
  q->cv.notify_all();
  return hWnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  auto q = WindowManager::CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mu);
  size_t before = q->timers.size();
  std::erase_if(q->timers, [&](const platform::Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
  std::erase_if(q->posted, [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == uIDEvent; });
  if (q->timers.size() == before) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

DWORD GetMessageTime() { return t_messageTime; }
