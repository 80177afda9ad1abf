// A bound on a step that may hang: a step whose threads wait on each other cannot be failed from
// inside, so when it has not come back in time the test binary reports it and ends, failing,
// instead of blocking the whole run. The bound is wide: only a hang reaches it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace zbtest {

class HangBound {
 public:
  explicit HangBound(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
      : m_what(std::move(what)), m_watch([this, limit] { Watch(limit); }) {}
  ~HangBound() {
    {
      std::lock_guard<std::mutex> lock(m_mu);
      m_done = true;
    }
    m_cv.notify_all();
    m_watch.join();
  }
  HangBound(const HangBound&) = delete;
  HangBound& operator=(const HangBound&) = delete;

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(m_mu);
    if (m_cv.wait_for(lock, limit, [this] { return m_done; })) return;
    std::fprintf(stderr, "\nFAILED: hung: %s (no return after %lld s)\n", m_what.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(3);
  }

  std::string m_what;
  std::mutex m_mu;
  std::condition_variable m_cv;
  bool m_done = false;
  std::thread m_watch;
};

}  // namespace zbtest
