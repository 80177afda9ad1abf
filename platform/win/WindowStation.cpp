// Handle numbering and the per-process window service over Unix sockets.
//
// Operations (fields are decimal numbers unless said otherwise):
//   ISWINDOW h -> 1|0            GETTEXT h -> 1|0, text
//   SETTEXT h text [ms] -> result, timed out 1|0
//   POST h msg wp lp -> 1|0      SEND h msg wp lp [ms] -> 1|0, result, timed out 1|0
//   THREAD h -> tid (0: none)    FIND hasClass class hasTitle title -> h (0: none)
//   DLGITEM h id -> h            SHOW h cmd -> 1|0, was visible
//   INFO h -> 1|0, class, text, style, exstyle, id, parent,
//                                             owner, template id, left, top, right, bottom
//   CHILDREN h -> handles        DRIVER ... -> the desktop's answer
#include "platform/win/WindowStation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/win/DesktopControls.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinWindows.h"
#include "platform/win/WindowManager.h"
#include "platform/win/WindowPicture.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr uintptr_t kFirstHandle = 0x10000;
constexpr uintptr_t kBlockSize = 256;
constexpr uintptr_t kHandleLimit = 0x7FFFFFFF;

struct Block {
  uintptr_t first = 0;
  uintptr_t count = 0;
  DWORD pid = 0;
};

struct StationState {
  std::mutex mu;
  uint64_t generation = 0;  // root generation the state belongs to
  uintptr_t next = 0;       // next handle of the reserved block
  uintptr_t end = 0;
  std::vector<Block> blocks;  // known blocks of the root
  int listenFd = -1;
  std::string socketPath;
  WindowStation::Handler driverHandler = nullptr;
};

StationState& St() {
  static StationState* s = new StationState();
  return *s;
}

fs::path StationDir() {
  fs::path dir = MachineRoot::Path() / "winsta";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

// Sockets live in the station folder; when its path is too long for a socket address they
// live in a private folder under /tmp named after the root instead.
fs::path SocketDir() {
  fs::path dir = StationDir();
  if (dir.string().size() + 16 < sizeof(sockaddr_un::sun_path)) return dir;
  fs::path alt = fs::path("/tmp") / ("zorbel-winsta-" + std::to_string(std::hash<std::string>{}(dir.string())));
  ::mkdir(alt.c_str(), 0700);
  return alt;
}

fs::path SocketPath(DWORD pid) { return SocketDir() / (std::to_string(pid) + ".sock"); }

// Drops what belongs to an earlier root. Call with St().mu held.
void SyncGenerationLocked(StationState& s) {
  uint64_t g = MachineRoot::Generation();
  if (s.generation == g) return;
  s.generation = g;
  s.next = s.end = 0;
  s.blocks.clear();
  if (s.listenFd >= 0) {
    ::shutdown(s.listenFd, SHUT_RDWR);
    ::close(s.listenFd);
    ::unlink(s.socketPath.c_str());
    s.listenFd = -1;
    s.socketPath.clear();
  }
}

std::vector<Block> ReadBlocks(int fd) {
  std::vector<Block> out;
  ::lseek(fd, 0, SEEK_SET);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) break;
    Block b;
    unsigned long long first = 0, count = 0;
    unsigned pid = 0;
    if (std::sscanf(text.c_str() + pos, "%llu %llu %u", &first, &count, &pid) == 3) {
      b.first = first;
      b.count = count;
      b.pid = pid;
      out.push_back(b);
    }
    pos = eol + 1;
  }
  return out;
}

// ---- Framing -------------------------------------------------------------------------------------
bool WriteAll(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len) {
    ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= size_t(n);
  }
  return true;
}

bool WriteFileAll(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += size_t(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t len) {
  char* p = static_cast<char*>(data);
  while (len) {
    ssize_t n = ::recv(fd, p, len, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= size_t(n);
  }
  return true;
}

bool WriteFields(int fd, const StationFields& fields) {
  std::string out;
  auto put = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put(uint32_t(fields.size()));
  for (const auto& f : fields) {
    put(uint32_t(f.size()));
    out += f;
  }
  return WriteAll(fd, out.data(), out.size());
}

bool ReadFields(int fd, StationFields* fields) {
  uint32_t count = 0;
  if (!ReadAll(fd, &count, 4) || count > 100000) return false;
  fields->clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = 0;
    if (!ReadAll(fd, &len, 4) || len > (64u << 20)) return false;
    std::string f(len, '\0');
    if (len && !ReadAll(fd, f.data(), len)) return false;
    fields->push_back(std::move(f));
  }
  return true;
}

// ---- Serving -------------------------------------------------------------------------------------
int64_t Num(const StationFields& r, size_t i) { return i < r.size() ? std::atoll(r[i].c_str()) : 0; }
HWND H(const StationFields& r, size_t i) { return reinterpret_cast<HWND>(intptr_t(Num(r, i))); }
std::string Str(intptr_t v) { return std::to_string(v); }
std::string Str(HWND h) { return std::to_string(reinterpret_cast<intptr_t>(h)); }

HWND FindLocal(const char* cls, const char* title) {
  for (HWND h : WindowManager::TopLevel()) {
    auto w = WindowManager::Snapshot(h);
    if (!w) continue;
    if (cls && strcasecmp(cls, w->className.c_str()) != 0) continue;
    if (title && w->text != title) continue;
    return h;
  }
  return nullptr;
}

StationFields Handle(const StationFields& r) {
  const std::string op = r.empty() ? "" : r[0];
  if (op == "ISWINDOW") return {WindowManager::IsLocal(H(r, 1)) ? "1" : "0"};
  if (op == "GETTEXT") {
    auto w = WindowManager::Snapshot(H(r, 1));
    return w ? StationFields{"1", w->text} : StationFields{"0", ""};
  }
  // SETTEXT and SEND with a time-out field wait that long for the owner (SendMessageTimeoutA)
  // and answer whether it ran out.
  if (op == "SETTEXT" && r.size() > 2) {
    if (!WindowManager::IsLocal(H(r, 1))) return {"0", "0"};
    LRESULT result = 0;
    bool late = false;
    WindowManager::TrySendLocal(H(r, 1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(r[2].c_str()), &result,
                                r.size() > 3 ? DWORD(Num(r, 3)) : INFINITE, &late);
    return {Str(result), late ? "1" : "0"};
  }
  if (op == "POST")
    return {WindowManager::PostLocal(H(r, 1), UINT(Num(r, 2)), WPARAM(Num(r, 3)), LPARAM(Num(r, 4))) ? "1" : "0"};
  if (op == "SEND") {
    if (!WindowManager::IsLocal(H(r, 1))) return {"0", "0", "0"};
    LRESULT result = 0;
    bool late = false;
    WindowManager::TrySendLocal(H(r, 1), UINT(Num(r, 2)), WPARAM(Num(r, 3)), LPARAM(Num(r, 4)), &result,
                                r.size() > 5 ? DWORD(Num(r, 5)) : INFINITE, &late);
    return {"1", Str(result), late ? "1" : "0"};
  }
  if (op == "THREAD") {
    auto w = WindowManager::Snapshot(H(r, 1));
    return {Str(intptr_t(w ? w->threadId : 0))};
  }
  if (op == "FIND" && r.size() > 4)
    return {Str(FindLocal(r[1] == "1" ? r[2].c_str() : nullptr, r[3] == "1" ? r[4].c_str() : nullptr))};
  if (op == "TOPLEVEL") {
    // Handle, class and title of each top-level window, in creation order.
    StationFields out;
    for (HWND h : WindowManager::TopLevel()) {
      auto w = WindowManager::Snapshot(h);
      if (!w) continue;
      out.push_back(Str(h));
      out.push_back(w->className);
      out.push_back(w->text);
    }
    return out;
  }
  if (op == "DLGITEM") return {Str(GetDlgItem(H(r, 1), int(Num(r, 2))))};
  if (op == "TREEFIND" && r.size() > 3)
    return {std::to_string(uintptr_t(DesktopControls::FindTreeItem(H(r, 1), int(Num(r, 2)), r[3])))};
  if (op == "SHOW") {
    if (!WindowManager::IsLocal(H(r, 1))) return {"0", "0"};
    return {"1", ShowWindow(H(r, 1), int(Num(r, 2))) ? "1" : "0"};
  }
  if (op == "INFO") {
    auto w = WindowManager::Snapshot(H(r, 1));
    if (!w) return {"0"};
    return {"1",
            w->className,
            w->text,
            Str(intptr_t(w->style | (w->minimized ? WS_MINIMIZE : 0))),
            Str(intptr_t(w->exStyle)),
            Str(intptr_t(w->id)),
            Str(w->parent),
            Str(w->owner),
            Str(intptr_t(w->templateId)),
            Str(intptr_t(w->rect.left)),
            Str(intptr_t(w->rect.top)),
            Str(intptr_t(w->rect.right)),
            Str(intptr_t(w->rect.bottom))};
  }
  if (op == "PICTURE" && r.size() > 2) return {DrawWindowPicture(H(r, 1), r[2], nullptr) ? "1" : "0"};
  if (op == "CHILDREN") {
    StationFields out;
    if (auto w = WindowManager::Snapshot(H(r, 1)))
      for (HWND c : w->children) out.push_back(Str(c));
    return out;
  }
  if (op == "DRIVER") {
    WindowStation::Handler handler;
    {
      std::lock_guard<std::mutex> lock(St().mu);
      handler = St().driverHandler;
    }
    return handler ? handler(r) : StationFields{};
  }
  return {};
}

void ServeConnection(int fd) {
  StationFields request;
  while (ReadFields(fd, &request)) {
    if (!WriteFields(fd, Handle(request))) break;
  }
  ::close(fd);
}

void AcceptLoop(int listenFd) {
  for (;;) {
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listener was closed (root changed)
    }
    std::thread(ServeConnection, fd).detach();
  }
}

bool FillAddress(const fs::path& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string p = path.string();
  if (p.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, p.c_str(), p.size());
  return true;
}

}  // namespace

HWND WindowStation::NewHandle() {
  StationState& s = St();
  std::lock_guard<std::mutex> lock(s.mu);
  SyncGenerationLocked(s);
  if (s.next == s.end) {
    int fd = ::open((StationDir() / "handles").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    ::flock(fd, LOCK_EX);
    s.blocks = ReadBlocks(fd);
    uintptr_t first = kFirstHandle;
    for (const Block& b : s.blocks) first = std::max(first, b.first + b.count);
    if (first + kBlockSize > kHandleLimit) {
      ::close(fd);
      return nullptr;
    }
    std::string line = std::to_string(first) + " " + std::to_string(kBlockSize) + " " +
                       std::to_string(::getpid()) + "\n";
    ::lseek(fd, 0, SEEK_END);
    bool ok = WriteFileAll(fd, line);
    ::close(fd);  // releases the lock
    if (!ok) return nullptr;
    s.blocks.push_back({first, kBlockSize, DWORD(::getpid())});
    s.next = first;
    s.end = first + kBlockSize;
  }
  return reinterpret_cast<HWND>(s.next++);
}

DWORD WindowStation::OwnerProcess(HWND hwnd) {
  uintptr_t h = reinterpret_cast<uintptr_t>(hwnd);
  StationState& s = St();
  std::lock_guard<std::mutex> lock(s.mu);
  SyncGenerationLocked(s);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Block& b : s.blocks)
      if (h >= b.first && h < b.first + b.count) return b.pid;
    if (pass == 0) {
      int fd = ::open((StationDir() / "handles").c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return 0;
      ::flock(fd, LOCK_SH);
      s.blocks = ReadBlocks(fd);
      ::close(fd);
    }
  }
  return 0;
}

void WindowStation::EnsureServing() {
  StationState& s = St();
  std::lock_guard<std::mutex> lock(s.mu);
  SyncGenerationLocked(s);
  if (s.listenFd >= 0) return;
  fs::path path = SocketPath(DWORD(::getpid()));
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) {
    std::fprintf(stderr, "window station: socket path too long: %s\n", path.c_str());
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ::unlink(path.c_str());  // left by an ended process that had this pid
  // Only processes of the same user reach the windows, as only the user's own session does on
  // Windows.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
      ::listen(fd, 64) != 0) {
    ::close(fd);
    return;
  }
  s.listenFd = fd;
  s.socketPath = path.string();
  std::thread(AcceptLoop, fd).detach();
  // A process that ends normally takes its socket away; a crashed one leaves it refusing.
  static std::once_flag atExit;
  std::call_once(atExit, [] {
    std::atexit([] {
      std::lock_guard<std::mutex> lock(St().mu);
      if (!St().socketPath.empty()) ::unlink(St().socketPath.c_str());
    });
  });
}

bool WindowStation::Call(DWORD pid, const StationFields& request, StationFields* reply) {
  if (pid == DWORD(::getpid())) {
    *reply = Handle(request);
    return true;
  }
  sockaddr_un addr;
  if (!FillAddress(SocketPath(pid), &addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !WriteFields(fd, request)) {
    ::close(fd);
    return false;
  }
  // A thread with a message queue keeps serving messages sent to it while it waits, so a
  // peer that sends back to it during the request cannot deadlock.
  if (auto queue = WindowManager::QueueOf(CurrentThreadId())) {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 5) == 0) WindowManager::ServeSent(*queue);
  }
  bool ok = ReadFields(fd, reply);
  ::close(fd);
  return ok;
}

std::vector<DWORD> WindowStation::OtherProcesses() {
  std::vector<DWORD> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(SocketDir(), ec)) {
    if (e.path().extension() != ".sock") continue;
    DWORD pid = DWORD(std::atoll(e.path().stem().c_str()));
    if (pid && pid != DWORD(::getpid())) out.push_back(pid);
  }
  // A fixed order, so that searches through every process's windows see the same sequence.
  std::sort(out.begin(), out.end());
  return out;
}

void WindowStation::SetDriverHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(St().mu);
  St().driverHandler = handler;
}

DWORD WindowStation::DriverProcess() {
  std::ifstream in(StationDir() / "driver");
  unsigned pid = 0;
  in >> pid;
  return pid;
}

void WindowStation::SetDriverProcess(bool offered) {
  fs::path file = StationDir() / "driver";
  if (!offered) {
    if (DriverProcess() == DWORD(::getpid())) ::unlink(file.c_str());
    return;
  }
  EnsureServing();
  fs::path tmp = StationDir() / ("driver." + std::to_string(::getpid()) + ".tmp");
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << ::getpid() << "\n";
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
}

void WindowStation::AppendLog(const std::string& file, const std::string& line) {
  int fd = ::open((StationDir() / file).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string l = line + "\n";
  WriteFileAll(fd, l);
  ::close(fd);
}

std::vector<std::string> WindowStation::ReadLog(const std::string& file) {
  std::vector<std::string> out;
  std::ifstream in(StationDir() / file);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace platform
