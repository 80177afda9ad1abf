// The window table and the per-thread queues of this process.
#include "platform/win/WindowManager.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/win/MachineRoot.h"
#include "platform/win/WinThreads.h"

namespace platform {
namespace {

struct State {
  std::mutex mu;
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;
  std::mutex queuesMu;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  // Class procedures and their handlers of messages served on any thread; guarded by mu,
  // never reset.
  std::vector<std::pair<WNDPROC, WindowManager::LockedHandler>> anyThread;
};

// The handler with which proc serves messages on any thread, or null. Call with the table lock
// held.
WindowManager::LockedHandler AnyThreadHandler(const State& s, WNDPROC proc) {
  for (const auto& [served, handler] : s.anyThread)
    if (served == proc) return handler;
  return nullptr;
}

State& S() {
  static State* s = [] {
    auto* st = new State();  // never destroyed: used by threads ending at exit
    MachineRoot::AddChangeListener([] { WindowManager::Reset(); });
    return st;
  }();
  return *s;
}

// Ends the calling thread's queue when the thread ends: its windows go away and senders still
// waiting on it are released with 0, as when a thread dies on Windows.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    State& s = S();
    {
      std::lock_guard<std::mutex> lock(s.queuesMu);
      s.queues.erase(queue->threadId);
    }
    std::vector<HWND> mine;
    {
      std::lock_guard<std::mutex> lock(s.mu);
      for (auto& [h, w] : s.windows)
        if (w->threadId == queue->threadId) mine.push_back(h);
    }
    for (HWND h : mine) WindowManager::Remove(h);
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      std::lock_guard<std::mutex> lock(queue->mu);
      queue->dead = true;
      pending.swap(queue->sent);
    }
    for (auto& sm : pending) {
      std::lock_guard<std::mutex> lock(sm->sender->mu);
      sm->done = true;
      sm->sender->cv.notify_all();
    }
    queue.reset();
  }
};
thread_local QueueHolder t_holder;

void Complete(SentMessage& sm, LRESULT result) {
  std::lock_guard<std::mutex> lock(sm.sender->mu);
  sm.result = result;
  sm.done = true;
  sm.sender->cv.notify_all();
}

}  // namespace

DWORD CurrentThreadId() { return ::GetCurrentThreadId(); }

std::mutex& WindowManager::Mutex() { return S().mu; }

Window* WindowManager::LockedFind(HWND hwnd) {
  auto& w = S().windows;
  auto it = w.find(hwnd);
  return it == w.end() || it->second->destroying ? nullptr : it->second.get();
}

std::shared_ptr<Window> WindowManager::Snapshot(HWND hwnd) {
  std::lock_guard<std::mutex> lock(S().mu);
  Window* w = LockedFind(hwnd);
  return w ? std::make_shared<Window>(*w) : nullptr;
}

bool WindowManager::IsLocal(HWND hwnd) {
  std::lock_guard<std::mutex> lock(S().mu);
  return LockedFind(hwnd) != nullptr;
}

bool WindowManager::With(HWND hwnd, const std::function<void(Window&)>& fn) {
  std::lock_guard<std::mutex> lock(S().mu);
  Window* w = LockedFind(hwnd);
  if (!w) return false;
  fn(*w);
  return true;
}

void WindowManager::Add(const std::shared_ptr<Window>& window) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.windows[window->hwnd] = window;
  if (window->parent) {
    auto it = s.windows.find(window->parent);
    if (it != s.windows.end()) it->second->children.push_back(window->hwnd);
  } else {
    s.topLevel.push_back(window->hwnd);
  }
}

void WindowManager::Remove(HWND hwnd) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.windows.find(hwnd);
  if (it == s.windows.end()) return;
  if (HWND parent = it->second->parent) {
    auto p = s.windows.find(parent);
    if (p != s.windows.end()) std::erase(p->second->children, hwnd);
  }
  std::erase(s.topLevel, hwnd);
  s.windows.erase(it);
}

std::vector<HWND> WindowManager::TopLevel() {
  std::lock_guard<std::mutex> lock(S().mu);
  return S().topLevel;
}

std::shared_ptr<ThreadQueue> WindowManager::CurrentQueue() {
  if (t_holder.queue) return t_holder.queue;
  auto q = std::make_shared<ThreadQueue>();
  q->threadId = CurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(S().queuesMu);
    S().queues[q->threadId] = q;
  }
  t_holder.queue = q;
  return q;
}

std::shared_ptr<ThreadQueue> WindowManager::QueueOf(DWORD threadId) {
  std::lock_guard<std::mutex> lock(S().queuesMu);
  auto it = S().queues.find(threadId);
  return it == S().queues.end() ? nullptr : it->second;
}

LRESULT WindowManager::CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mu);
    if (Window* w = LockedFind(hwnd)) proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

void WindowManager::ServeOnAnyThread(WNDPROC proc, LockedHandler handler) {
  std::lock_guard<std::mutex> lock(S().mu);
  S().anyThread.emplace_back(proc, handler);
}

bool WindowManager::ServeLocked(HWND hwnd, LockedHandler handler, UINT msg, WPARAM wParam, LPARAM lParam,
                                LRESULT* result) {
  std::lock_guard<std::mutex> lock(S().mu);
  Window* w = LockedFind(hwnd);
  return w && handler(*w, msg, wParam, lParam, result);
}

LRESULT WindowManager::SendLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  TrySendLocal(hwnd, msg, wParam, lParam, &result);
  return result;
}

bool WindowManager::TrySendLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                                 DWORD timeoutMillis, bool* timedOut) {
  *result = 0;
  if (timedOut) *timedOut = false;
  DWORD owner = 0;
  WNDPROC proc = nullptr;
  const DWORD self = CurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return false;
    owner = w->threadId;
    proc = w->proc;
    // A worker reporting progress to a window's bar or text need not wait for the window's
    // thread to come round to it.
    if (owner != self)
      if (LockedHandler handler = AnyThreadHandler(S(), proc); handler && handler(*w, msg, wParam, lParam, result))
        return true;
  }
  if (owner == self) {
    *result = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    return true;
  }
  auto target = QueueOf(owner);
  if (!target) return true;
  auto me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = me;
  {
    std::lock_guard<std::mutex> lock(target->mu);
    if (target->dead) return true;
    target->sent.push_back(sm);
    target->cv.notify_all();
  }
  if (!WaitServingFor([&] { return sm->done; }, timeoutMillis)) {
    // Not taken yet: withdrawn, so that it never arrives. Taken: it runs on without the sender.
    bool withdrawn = false;
    {
      std::lock_guard<std::mutex> lock(target->mu);
      auto it = std::find(target->sent.begin(), target->sent.end(), sm);
      if (it != target->sent.end()) {
        target->sent.erase(it);
        withdrawn = true;
      }
    }
    std::lock_guard<std::mutex> lock(me->mu);
    if (withdrawn || !sm->done) {
      if (timedOut) *timedOut = true;
      return true;
    }
  }
  std::lock_guard<std::mutex> lock(me->mu);
  *result = sm->result;
  return true;
}

bool WindowManager::PostLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD owner = 0;
  {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return false;
    owner = w->threadId;
  }
  auto target = QueueOf(owner);
  if (!target) return false;
  Enqueue(*target, hwnd, msg, wParam, lParam);
  return true;
}

void WindowManager::Enqueue(ThreadQueue& queue, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  std::lock_guard<std::mutex> lock(queue.mu);
  queue.posted.push_back(m);
  queue.cv.notify_all();
}

int WindowManager::ServeSent(ThreadQueue& queue) {
  int served = 0;
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> lock(queue.mu);
      if (queue.sent.empty()) return served;
      sm = queue.sent.front();
      queue.sent.pop_front();
    }
    ++queue.inSend;
    LRESULT r = CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
    --queue.inSend;
    Complete(*sm, r);
    ++served;
  }
}

void WindowManager::WaitServing(const std::function<bool()>& ready) {
  auto me = CurrentQueue();
  for (;;) {
    ServeSent(*me);
    std::unique_lock<std::mutex> lock(me->mu);
    if (ready()) return;
    if (!me->sent.empty()) continue;
    me->cv.wait(lock, [&] { return ready() || !me->sent.empty(); });
    if (ready() && me->sent.empty()) return;
  }
}

bool WindowManager::WaitServingFor(const std::function<bool()>& ready, DWORD millis) {
  if (millis == INFINITE) {
    WaitServing(ready);
    return true;
  }
  // Real time, not the clock of Clock.h: the owner, maybe in another program, serves in real
  // time whatever this program's clock does, and a jump of a virtual clock must not withdraw
  // a message that the owner would have taken at once.
  auto me = CurrentQueue();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    ServeSent(*me);
    std::unique_lock<std::mutex> lock(me->mu);
    if (ready()) return true;
    if (!me->sent.empty()) continue;
    if (std::chrono::steady_clock::now() >= end) return false;
    me->cv.wait_until(lock, end, [&] { return ready() || !me->sent.empty(); });
  }
}

void WindowManager::Wake(DWORD threadId) {
  if (auto q = QueueOf(threadId)) {
    std::lock_guard<std::mutex> lock(q->mu);
    q->cv.notify_all();
  }
}

void WindowManager::Reset() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.windows.clear();
  s.topLevel.clear();
}

}  // namespace platform
