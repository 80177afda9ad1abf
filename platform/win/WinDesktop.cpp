// The desktop: the automation driver (in this process or reached through the window station),
// message boxes, popup menu choices, the notification area, cursor and foreground window.
#include "platform/win/WinDesktop.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/win/DesktopDriver.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/PictureCanvas.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/TextLayout.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinResources.h"
#include "platform/win/WindowManager.h"
#include "platform/win/WindowPicture.h"
#include "platform/win/WindowStation.h"

using platform::Desktop;
using platform::DesktopDriver;
using platform::StationFields;
using platform::WindowStation;

namespace platform {
bool DescribeMenu(HMENU hMenu, std::vector<DesktopMenuItem>* items);
}

namespace {

// Handles and numbers travel between processes and into station files as decimal text, and ToHwnd
// reads back what Num wrote. atoll gives 0 for text without digits, so an empty field becomes a
// null handle.
std::string Num(intptr_t v) { return std::to_string(v); }
std::string Num(HWND h) { return std::to_string(reinterpret_cast<intptr_t>(h)); }
HWND ToHwnd(const std::string& s) { return reinterpret_cast<HWND>(intptr_t(std::atoll(s.c_str()))); }

// ---- The driver and its users -------------------------------------------------------------------------
// A driver is in use while one of its callbacks runs; SetDriver waits for the callbacks to end
// so that a driver can be destroyed right after it was removed.
struct DriverState {
  // Guards all the other members. It is not recursive, and Desktop::Describe takes it for windows
  // of this process, so it has to be released before Describe or a driver callback is called.
  std::mutex mu;
  // Shared by two kinds of waiters: DriverThread waits for events, SetDriver for the users to
  // reach zero. Notifiers therefore use notify_all; waking a single waiter could pick the wrong
  // one and leave the other asleep.
  std::condition_variable cv;
  DesktopDriver* driver = nullptr;
  int users = 0;
  // Events of other processes' windows, handled one after the other by the driver thread.
  std::deque<StationFields> events;
  // Set once and not reset when the driver is removed: the same thread serves whichever driver is
  // set at the time an event is handled.
  bool threadStarted = false;
  std::string appTitle;
  // Held in this process's memory only, so unlike the foreground window it is not shared through
  // the station folder. The value here is what GetCursorPos reports until a position is set.
  POINT cursor{800, 600};
  std::map<HWND, std::pair<UINT, std::string>> boxes;  // boxes of this process: type, text
};

// The state is allocated once and never freed, so the detached driver thread and late callers can
// still use its mutex while static objects are being destroyed at exit.
DriverState& D() {
  static auto* d = new DriverState();
  return *d;
}

// Scoped use of the driver. The constructor reads the pointer and counts the use under one lock,
// so SetDriver either sees the count or has already swapped the pointer. The lock is not held
// during the callback, which leaves the driver free to call back into Desktop. Test the object
// before using the arrow operator, because it is empty when no driver is set.
class DriverUse {
 public:
  DriverUse() {
    std::lock_guard<std::mutex> lock(D().mu);
    driver_ = D().driver;
    if (driver_) ++D().users;
  }
  ~DriverUse() {
    // An empty use was never counted, so it must not lower the count either.
    if (!driver_) return;
    std::lock_guard<std::mutex> lock(D().mu);
    --D().users;
    D().cv.notify_all();
  }
  DesktopDriver* operator->() const { return driver_; }
  explicit operator bool() const { return driver_ != nullptr; }

 private:
  DesktopDriver* driver_ = nullptr;
};

// The pid of another process that offers its driver, or 0.
DWORD RemoteDriver() {
  // This process's own pid also becomes 0, so callers that found no local driver do not send a
  // request to themselves.
  DWORD pid = WindowStation::DriverProcess();
  return pid == DWORD(::getpid()) ? 0 : pid;
}

// Makes text fit into one tab-separated line of a station file. The backslash itself is doubled so
// that Unescape can tell a real line break, stored as backslash and n, from a backslash that
// happened to be followed by an n.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape is consumed as a pair, left to right, so a doubled backslash followed by n gives a
    // backslash and an n, not a line break. An unknown escape yields its second character, and a
    // lone backslash at the end is kept.
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  // Starts with one field, so an empty line gives one empty field and a trailing tab gives an
  // empty last one. Callers that check the field count depend on this: an icon line with an empty
  // tip still splits into five.
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

void FillBox(platform::DesktopWindow* w, UINT type, const std::string& text) {
  w->messageBox = true;
  w->boxType = type;
  w->boxText = text;
}

// Takes queued SHOWN events one at a time, asks the window's process for a description and passes
// it to the driver. The loop has no exit; the thread is detached and lives as long as the process.
void DriverThread() {
  for (;;) {
    StationFields ev;
    {
      std::unique_lock<std::mutex> lock(D().mu);
      D().cv.wait(lock, [] { return !D().events.empty(); });
      // The event is moved out and the lock dropped before Describe, which makes calls to another
      // process and may need the same mutex.
      ev = std::move(D().events.front());
      D().events.pop_front();
    }
    // SHOWN hwnd isBox boxType boxText
    platform::DesktopWindow w;
    // Fields 2 to 5 are read here, hence the minimum of six. A window that can no longer be
    // described is dropped without telling the driver.
    if (ev.size() < 6 || !Desktop::Describe(ToHwnd(ev[2]), &w)) continue;
    // Describe knows the boxes of its own process only, so the type and text of another process's
    // box have to come from the event.
    if (ev[3] == "1") FillBox(&w, UINT(std::atoll(ev[4].c_str())), ev[5]);
    // The driver is looked up only now, after the slow part. If it was removed while the event was
    // queued, the event is discarded.
    DriverUse driver;
    if (driver) driver->OnWindowShown(w);
  }
}

StationFields ToFields(const platform::DesktopMenu& m) {
  // Seven leading fields, then three for each menu item: id, text and a four-letter flag string.
  // MenuFromFields reads by these positions, so both functions must change together.
  StationFields f{"DRIVER", "MENU", Num(m.owner), Num(intptr_t(m.processId)), Num(m.point.x), Num(m.point.y),
                  Num(intptr_t(m.flags))};
  for (const auto& it : m.items) {
    f.push_back(Num(intptr_t(it.id)));
    f.push_back(it.text);
    // Each flag has a fixed place, with a dash where it is off: a grayed item that opens a submenu
    // is "-pg-".
    f.push_back(std::string() + (it.separator ? 's' : '-') + (it.popup ? 'p' : '-') + (it.grayed ? 'g' : '-') +
                (it.checked ? 'c' : '-'));
  }
  return f;
}

// The inverse of ToFields. It reads fields 2 to 6 unchecked, so the caller must have made sure
// there are at least seven; HandleDriverRequest does.
platform::DesktopMenu MenuFromFields(const StationFields& f) {
  platform::DesktopMenu m;
  m.owner = ToHwnd(f[2]);
  m.processId = DWORD(std::atoll(f[3].c_str()));
  m.point = {LONG(std::atol(f[4].c_str())), LONG(std::atol(f[5].c_str()))};
  m.flags = UINT(std::atoll(f[6].c_str()));
  // The bound needs a complete group of three, so leftover fields at the end are ignored. With 13
  // fields the loop runs at 7 and 10 and yields two items.
  for (size_t i = 7; i + 2 < f.size(); i += 3) {
    platform::DesktopMenuItem it;
    it.id = UINT(std::atoll(f[i].c_str()));
    it.text = f[i + 1];
    const std::string& fl = f[i + 2];
    it.separator = fl.size() > 0 && fl[0] == 's';
    it.popup = fl.size() > 1 && fl[1] == 'p';
    it.grayed = fl.size() > 2 && fl[2] == 'g';
    it.checked = fl.size() > 3 && fl[3] == 'c';
    m.items.push_back(it);
  }
  return m;
}

// Requests of other processes for this process's driver.
StationFields HandleDriverRequest(const StationFields& r) {
  // Only queued here, so the sender gets its reply without waiting for the driver. The reply says
  // whether there was a driver to take the event; on "0" the sender lets a message box answer
  // itself.
  if (r.size() > 1 && r[1] == "SHOWN") {
    std::lock_guard<std::mutex> lock(D().mu);
    if (!D().driver) return {"0"};
    D().events.push_back(r);
    D().cv.notify_all();
    return {"1"};
  }
  if (r.size() > 6 && r[1] == "MENU") {
    // A menu needs its answer in the reply, so the driver is called directly and the requester
    // waits for it. The use object keeps the driver in place until the call returns.
    DriverUse driver;
    if (!driver) return {"0", "0"};
    return {"1", Num(intptr_t(driver->OnTrackPopupMenu(MenuFromFields(r))))};
  }
  return {};
}

// ---- Message boxes -------------------------------------------------------------------------------------
struct BoxButton {
  int id;
  const char* text;
};

// The buttons in the order they appear, which is also the order MB_DEFBUTTONn counts. An empty
// list marks an unknown type; MessageBoxA refuses those first, and the other users of this list
// rely on that.
std::vector<BoxButton> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK, "OK"}};
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
  }
  return {};
}

int DefaultAnswer(UINT type) {
  auto buttons = ButtonsOf(type);
  // The default-button bits hold a zero-based index: MB_YESNO with MB_DEFBUTTON2 is 0x104, giving
  // index 1 and the answer IDNO. An index past the last button, such as MB_DEFBUTTON3 on the same
  // box, falls back to the first.
  size_t index = (type & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0].id;
}

// Closing the box or Esc answers Cancel where there is one, OK in a box with only OK; other
// boxes cannot be closed that way.
INT_PTR CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  // TRUE lets the dialog manager put the focus on the first tab stop. The box type is not stored
  // in the window yet at this point, so nothing here may read it.
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  UINT type = UINT(GetWindowLongPtrA(hwnd, DWLP_USER));
  int id = LOWORD(wParam);
  auto buttons = ButtonsOf(type);
  // A box with only OK has no Cancel button, yet Esc and closing arrive as IDCANCEL.
  if (id == IDCANCEL && (type & MB_TYPEMASK) == MB_OK) id = IDOK;
  // Only an id that belongs to one of the box's buttons ends it. A Yes/No box therefore ignores
  // IDCANCEL and stays open.
  for (const auto& b : buttons)
    if (b.id == id) EndDialog(hwnd, id);
  return TRUE;
}

// The box's template, laid out as Windows lays a message box out: the text wrapped at a
// readable width, the icon of its kind on its left, the buttons in a row below.
platform::DialogTemplate BoxTemplate(const std::string& text, const std::string& caption, UINT type) {
  constexpr int kMargin = 15, kMaxText = 420, kIcon = 32, kButton = 75, kButtonHeight = 23, kGap = 8;
  // A one-pixel canvas, used only to measure the text. Nothing is drawn on it.
  platform::PictureCanvas measure(1, 1, 0);
  const auto lines = platform::TextLayout::Lines(measure, platform::PictureFont{}, text, kMaxText,
                                                 DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  int textWidth = 0;
  for (const auto& line : lines) textWidth = std::max(textWidth, line.width);
  const int textHeight = int(lines.size()) * platform::PictureCanvas::LineHeight();
  const int icons[] = {0, 32513, 32514, 32515, 32516};  // hand, question, exclamation, asterisk
  // The icon bits become an index into the table: MB_ICONWARNING is 0x30, so index 3 selects
  // 32515. Kinds above 4 get no icon, just as 0 does.
  const UINT iconKind = (type & MB_ICONMASK) >> 4;
  const int icon = iconKind < 5 ? icons[iconKind] : 0;
  const auto buttons = ButtonsOf(type);
  const int row = int(buttons.size()) * kButton + int(buttons.size() - 1) * kGap;
  const int textX = kMargin + (icon ? kIcon + 12 : 0);
  // The wider of text and button row decides. With an icon, a text 100 pixels wide and one button,
  // textX is 15 + 32 + 12 = 59, so the width is 159 + 15 + 1 = 175.
  const int width = std::max(textX + textWidth, row) + kMargin + 1;
  // A short text beside an icon still gets the icon's full height; the label is then centred in
  // it.
  const int contentHeight = std::max(textHeight, icon ? kIcon : 0);
  const int buttonsY = kMargin + contentHeight + 18;
  // Pixels to dialog units (6 x 13 pixels for 4 x 8 units), rounded up.
  auto dx = [](int px) { return (px * 4 + 5) / 6; };
  // The dialog manager rounds down when it converts back to pixels. Rounding up here keeps that
  // from cutting off text: 175 pixels become 117 units, which convert back to 175.
  auto dy = [](int px) { return (px * 8 + 12) / 13; };
  platform::DialogTemplate tmpl;
  tmpl.caption = caption;
  // WS_VISIBLE is left out because RunDialogModal shows the box, after MessageBoxA has registered
  // its type and text.
  tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  tmpl.cx = dx(width);
  tmpl.cy = dy(buttonsY + kButtonHeight + 12);
  platform::DialogControl label;
  label.id = 0xFFFF;
  label.className = "STATIC";
  label.text = text;
  label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.x = dx(textX), label.cx = dx(textWidth + 2);
  label.y = dy(kMargin + (contentHeight - textHeight) / 2), label.cy = dy(textHeight + 1);
  tmpl.controls.push_back(label);
  const int def = DefaultAnswer(type);
  // The row is aligned to the right margin: with width 175 and a single button it starts at 175 -
  // 15 - 75 = 85.
  int x = width - kMargin - row;
  for (const auto& button : buttons) {
    platform::DialogControl b;
    b.id = button.id;
    b.className = "BUTTON";
    b.text = button.text;
    // Enter looks for this style to find its button, so the same DefaultAnswer serves both the
    // keyboard and a box nobody answers.
    b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    b.x = dx(x), b.y = dy(buttonsY), b.cx = 50, b.cy = 14;
    tmpl.controls.push_back(b);
    x += kButton + kGap;
  }
  if (icon) {
    platform::DialogControl sign;
    sign.id = 20;
    sign.className = "STATIC";
    // A static icon control names its picture by resource number, written as "#" and the number in
    // the text.
    sign.text = "#" + std::to_string(icon);
    sign.style = WS_CHILD | WS_VISIBLE | SS_ICON;
    sign.x = dx(kMargin), sign.y = dy(kMargin), sign.cx = dx(kIcon), sign.cy = dy(kIcon);
    tmpl.controls.push_back(sign);
  }
  return tmpl;
}

void LogBox(HWND owner, UINT type, int answer, const std::string& caption, const std::string& text) {
  // Six tab-separated fields: process, owner, type, answer, caption, text. Boxes() accepts exactly
  // six, so caption and text are escaped to keep their tabs and line breaks from splitting the
  // record.
  WindowStation::AppendLog("boxes.log", Num(intptr_t(::getpid())) + "\t" + Num(owner) + "\t" + Num(intptr_t(type)) +
                                            "\t" + Num(intptr_t(answer)) + "\t" + Escape(caption) + "\t" +
                                            Escape(text));
}

// ---- Shared files of the station folder ----------------------------------------------------------------
std::filesystem::path StationFile(const char* name) {
  return platform::MachineRoot::Path() / "winsta" / name;
}

// Runs edit on the lines of a station file under an exclusive lock and writes them back.
void EditStationFile(const char* name, const std::function<void(std::vector<std::string>&)>& edit) {
  std::filesystem::create_directories(StationFile(name).parent_path());
  // O_CREAT makes the first use start from an empty file. If the file cannot be opened, edit is
  // not run at all, and callers see whatever they had set beforehand.
  int fd = ::open(StationFile(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    // A last line without a line break still counts. An empty file gives no lines, not one empty
    // line.
    if (eol == std::string::npos) eol = text.size();
    lines.push_back(text.substr(pos, eol - pos));
    pos = eol + 1;
  }
  // Runs with the file lock held, so the read, the change and the write are one step for other
  // processes using this function. It must not call EditStationFile for the same file: the second
  // open would wait for the first lock forever.
  edit(lines);
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  // The file is rewritten in place, not replaced by a new one, because the lock belongs to this
  // very file and others may be waiting on it. Closing the descriptor releases the lock.
  if (::ftruncate(fd, 0) == 0) {
    ::lseek(fd, 0, SEEK_SET);
    size_t off = 0;
    while (off < out.size()) {
      ssize_t w = ::write(fd, out.data() + off, out.size() - off);
      if (w <= 0) break;
      off += size_t(w);
    }
  }
  ::close(fd);
}

}  // namespace

// ---- Hooks the window manager calls ------------------------------------------------------------------------

namespace platform {

// Offers a newly shown window to a driver in this process first, then to one in another process.
// An ordinary window nobody takes is left alone, but a message box must get an answer or its modal
// loop would wait on.
void NotifyWindowShown(HWND hwnd) {
  UINT boxType = 0;
  std::string boxText;
  bool isBox = false;
  {
    // The entry is copied out so the lock is free again before Describe and the driver callback.
    std::lock_guard<std::mutex> lock(D().mu);
    auto it = D().boxes.find(hwnd);
    if (it != D().boxes.end()) {
      isBox = true;
      boxType = it->second.first;
      boxText = it->second.second;
    }
  }
  {
    DriverUse driver;
    if (driver) {
      DesktopWindow w;
      if (Desktop::Describe(hwnd, &w)) {
        if (isBox) FillBox(&w, boxType, boxText);
        driver->OnWindowShown(w);
      }
      // A local driver settles the matter even if the window could not be described; no other
      // process is asked and the box does not take its default.
      return;
    }
  }
  bool delivered = false;
  if (DWORD pid = RemoteDriver()) {
    StationFields r;
    delivered = WindowStation::Call(pid, {"DRIVER", "SHOWN", Num(hwnd), isBox ? "1" : "0", Num(intptr_t(boxType)), boxText},
                                    &r) &&
                !r.empty() && r[0] == "1";
  }
  if (!delivered && isBox) {
    // No one to answer: the box says what it says on standard error and takes its default.
    std::string caption;
    WindowManager::With(hwnd, [&](Window& w) { caption = w.text; });
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), boxText.c_str());
    std::fflush(stderr);
    // This may happen while the box is being shown, before its modal loop runs. The loop checks
    // for the end before it waits for a message, so the answer is not lost.
    EndDialog(hwnd, DefaultAnswer(boxType));
  }
}

// Reaches a driver in this process only; idle moments are not reported to other processes.
void NotifyModalIdle(HWND top) {
  DriverUse driver;
  if (driver) driver->OnModalIdle(top);
}

// Returns the chosen item's id. 0 stands for no choice, and is also the result when there is no
// driver or the remote call fails.
UINT ChooseMenuItem(const DesktopMenu& menu) {
  {
    DriverUse driver;
    if (driver) return driver->OnTrackPopupMenu(menu);
  }
  if (DWORD pid = RemoteDriver()) {
    StationFields r;
    if (WindowStation::Call(pid, ToFields(menu), &r) && r.size() > 1 && r[0] == "1")
      return UINT(std::atoll(r[1].c_str()));
  }
  return 0;
}

// ---- Desktop -----------------------------------------------------------------------------------------------

void Desktop::SetDriver(DesktopDriver* driver) {
  {
    std::unique_lock<std::mutex> lock(D().mu);
    // Waits for running callbacks before the swap, so after SetDriver(nullptr) returns the old
    // driver can be destroyed. Calling SetDriver from inside a driver callback would wait for that
    // same callback and never return.
    D().cv.wait(lock, [] { return D().users == 0; });
    D().driver = driver;
    if (driver && !D().threadStarted) {
      D().threadStarted = true;
      std::thread(DriverThread).detach();
    }
  }
  // The handler is installed before the process is announced, so a request from a process that has
  // just found this driver can be served. After removal the handler stays and answers that there
  // is no driver.
  WindowStation::SetDriverHandler(HandleDriverRequest);
  WindowStation::SetDriverProcess(driver != nullptr);
}

DesktopDriver* Desktop::Driver() {
  std::lock_guard<std::mutex> lock(D().mu);
  // The returned pointer is not counted as a use, so SetDriver does not wait for whoever holds it.
  return D().driver;
}

// Posts the click and returns without waiting for its effect; true means only that it was queued.
// An id without a control is sent to the dialog as a command, which is how IDCANCEL reaches a box
// that has no Cancel button.
bool Desktop::Click(HWND dialog, int id) {
  if (HWND ctl = GetDlgItem(dialog, id)) return PostMessageA(ctl, BM_CLICK, 0, 0);
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

bool Desktop::SetText(HWND dialog, int id, const std::string& text) {
  HWND ctl = GetDlgItem(dialog, id);
  if (!ctl) return false;
  // A user types only into an enabled control, not into a read-only edit, and no further than
  // an edit's limit.
  char cls[16] = "";
  GetClassNameA(ctl, cls, sizeof cls);
  const bool edit = strcasecmp(cls, "EDIT") == 0;
  if (!IsWindowEnabled(ctl) || (edit && (GetWindowLongPtrA(ctl, GWL_STYLE) & ES_READONLY))) return false;
  std::string typed = text;
  // Text beyond the edit's limit is cut off and not treated as a failure: with a limit of 5,
  // "abcdefg" is entered as "abcde".
  if (edit) typed = typed.substr(0, size_t(SendMessageA(ctl, EM_GETLIMITTEXT, 0, 0)));
  return SetWindowTextA(ctl, typed.c_str());
}

bool Desktop::Check(HWND dialog, int id, bool checked) {
  HWND ctl = GetDlgItem(dialog, id);
  if (!ctl) return false;
  bool now = SendMessageA(ctl, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // A click toggles, so it is posted only when the state differs. The change happens once the
  // dialog handles the message, not before this returns.
  return now == checked || PostMessageA(ctl, BM_CLICK, 0, 0);
}

bool Desktop::Select(HWND dialog, int id, int index) {
  HWND ctl = GetDlgItem(dialog, id);
  char cls[64] = "";
  if (!ctl || !GetClassNameA(ctl, cls, sizeof cls)) return false;
  const bool combo = strcasecmp(cls, "COMBOBOX") == 0;
  LRESULT r = SendMessageA(ctl, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(index), 0);
  // Both messages return the new index on success and an error value otherwise, so an index out of
  // range ends here without a notification.
  if (r != index) return false;
  // Setting a selection by message does not notify the parent the way a user's choice does, so the
  // notification is posted separately.
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(ctl));
}

// Key presses are posted to the dialog itself. They take effect when its message loop passes them
// to IsDialogMessageA, which turns Enter into the default button's command and Escape into
// IDCANCEL.
bool Desktop::PressEnter(HWND dialog) { return PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0); }
bool Desktop::PressEscape(HWND dialog) { return PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }
bool Desktop::CloseBox(HWND window) { return PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Builds the description by asking the owning process, even when that is this one. Returns false
// if the window has no owner or a query about the window itself fails.
bool Desktop::Describe(HWND hwnd, DesktopWindow* out) {
  DWORD pid = WindowStation::OwnerProcess(hwnd);
  if (!pid) return false;
  auto info = [&](HWND h, StationFields* r) {
    // The length check covers the fields read below, so the indexes up to 8 need no checks of
    // their own.
    return WindowStation::Call(pid, {"INFO", Num(h)}, r) && r->size() >= 13 && (*r)[0] == "1";
  };
  StationFields r;
  if (!info(hwnd, &r)) return false;
  *out = DesktopWindow{};
  out->hwnd = hwnd;
  out->processId = pid;
  out->className = r[1];
  out->text = r[2];
  out->style = DWORD(std::atoll(r[3].c_str()));
  out->owner = ToHwnd(r[7]);
  out->templateId = std::atoi(r[8].c_str());
  StationFields kids;
  if (!WindowStation::Call(pid, {"CHILDREN", Num(hwnd)}, &kids)) return false;
  for (const auto& k : kids) {
    StationFields c;
    // A child that cannot be queried, for instance because it has just been destroyed, is left out
    // and does not fail the whole description.
    if (!info(ToHwnd(k), &c)) continue;
    DesktopControl ctl;
    ctl.hwnd = ToHwnd(k);
    ctl.className = c[1];
    ctl.text = c[2];
    ctl.style = DWORD(std::atoll(c[3].c_str()));
    ctl.id = std::atoi(c[5].c_str());
    out->controls.push_back(ctl);
  }
  if (pid == DWORD(::getpid())) {
    std::lock_guard<std::mutex> lock(D().mu);
    auto it = D().boxes.find(hwnd);
    if (it != D().boxes.end()) FillBox(out, it->second.first, it->second.second);
  }
  return true;
}

std::string Desktop::ControlText(HWND dialog, int id) {
  HWND ctl = GetDlgItem(dialog, id);
  if (!ctl) return "";
  int len = GetWindowTextLengthA(ctl);
  // One extra byte for the terminator GetWindowTextA writes; the resize then cuts the string to
  // the length really copied.
  std::string text(size_t(len) + 1, '\0');
  text.resize(size_t(GetWindowTextA(ctl, text.data(), len + 1)));
  return text;
}

bool Desktop::SaveWindowPicture(HWND hwnd, const std::string& pngPath) {
  DWORD pid = WindowStation::OwnerProcess(hwnd);
  if (!pid) return false;
  // This process draws its own windows directly. For another process's window the owner is asked
  // to write the file, so pngPath must mean the same file to both.
  if (pid == DWORD(::getpid())) return DrawWindowPicture(hwnd, pngPath, nullptr);
  StationFields r;
  return WindowStation::Call(pid, {"PICTURE", Num(hwnd), pngPath}, &r) && !r.empty() && r[0] == "1";
}

std::vector<BoxRecord> Desktop::Boxes() {
  std::vector<BoxRecord> out;
  for (const auto& line : WindowStation::ReadLog("boxes.log")) {
    auto f = SplitTabs(line);
    // Records without exactly the six fields LogBox writes are skipped.
    if (f.size() != 6) continue;
    BoxRecord b;
    b.processId = DWORD(std::atoll(f[0].c_str()));
    b.owner = ToHwnd(f[1]);
    b.type = UINT(std::atoll(f[2].c_str()));
    b.answer = std::atoi(f[3].c_str());
    b.caption = Unescape(f[4]);
    b.text = Unescape(f[5]);
    out.push_back(b);
  }
  return out;
}

std::vector<NotifyIconRecord> Desktop::NotifyIcons() {
  std::vector<NotifyIconRecord> out;
  // Going through the edit function reads the list under the same lock that writers take, so a
  // half-written file is not seen. The lines go back unchanged.
  EditStationFile("notifyicons", [&](std::vector<std::string>& lines) {
    for (const auto& line : lines) {
      auto f = SplitTabs(line);
      if (f.size() != 5) continue;
      NotifyIconRecord r;
      r.hwnd = ToHwnd(f[0]);
      r.id = UINT(std::atoll(f[1].c_str()));
      r.callbackMessage = UINT(std::atoll(f[2].c_str()));
      r.iconResource = std::atoi(f[3].c_str());
      r.tip = Unescape(f[4]);
      out.push_back(r);
    }
  });
  return out;
}

void Desktop::SetCursorPos(POINT point) {
  std::lock_guard<std::mutex> lock(D().mu);
  D().cursor = point;
}

HWND Desktop::Foreground() {
  auto lines = WindowStation::ReadLog("foreground");
  // Each SetForegroundWindow call appends a line, so the last line is the current window. With no
  // lines there is none yet.
  return lines.empty() ? nullptr : ToHwnd(lines.back());
}

void Desktop::SetApplicationTitle(const std::string& title) {
  std::lock_guard<std::mutex> lock(D().mu);
  D().appTitle = title;
}

std::string Desktop::ApplicationTitle() {
  std::lock_guard<std::mutex> lock(D().mu);
  if (!D().appTitle.empty()) return D().appTitle;
  std::error_code ec;
  // Without a title set, the program's file name without extension is used. If the link cannot be
  // read, the path is empty and so is the result.
  return std::filesystem::read_symlink("/proc/self/exe", ec).stem().string();
}

}  // namespace platform

// ---- Win32 ---------------------------------------------------------------------------------------------------

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  // The type is checked before anything is built, because the layout and the default answer both
  // need at least one button.
  auto buttons = ButtonsOf(uType);
  if (buttons.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string text = lpText ? lpText : "";
  const std::string caption = lpCaption ? lpCaption : "Error";
  HWND box = platform::CreateDialogFromTemplate(BoxTemplate(text, caption, uType), nullptr, hWnd, BoxProc, 0);
  if (!box) return 0;
  // BoxProc reads the type from here to learn which ids may end the box, so it has to be stored
  // before the modal loop handles commands.
  SetWindowLongPtrA(box, DWLP_USER, LONG_PTR(uType));
  {
    std::lock_guard<std::mutex> lock(D().mu);
    // Registered before RunDialogModal shows the box, so that NotifyWindowShown recognizes it as a
    // message box and knows its type and text.
    D().boxes[box] = {uType, text};
  }
  int answer = int(platform::RunDialogModal(box, hWnd));
  if (answer == 0) answer = IDCANCEL;  // the loop was left by a quit message
  {
    std::lock_guard<std::mutex> lock(D().mu);
    // The window is gone by now. Its handle must not stay in the map, or a later window with the
    // same handle would be taken for a box.
    D().boxes.erase(box);
  }
  LogBox(hWnd, uType, answer, caption, text);
  return answer;
}

BOOL MessageBeep(UINT) { return TRUE; }

BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData) {
  // The size up to and including szTip, the last field read below.
  constexpr DWORD kMinimumSize = offsetof(NOTIFYICONDATAA, szTip) + sizeof(lpData->szTip);
  if (!lpData || lpData->cbSize < kMinimumSize || dwMessage > NIM_DELETE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The closing tab is part of the key: without it, icon 1 of a window would also match the line
  // of icon 12.
  const std::string key = Num(lpData->hWnd) + "\t" + Num(intptr_t(lpData->uID)) + "\t";
  bool ok = false;
  EditStationFile("notifyicons", [&](std::vector<std::string>& lines) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(key, 0) == 0; });
    bool present = it != lines.end();
    if (dwMessage == NIM_DELETE) {
      if (present) lines.erase(it);
      ok = present;
      return;
    }
    // Adding requires that the icon is absent and modifying that it is present. Both violations
    // meet in this comparison and leave ok false.
    if ((dwMessage == NIM_ADD) == present) return;
    // Fields a caller does not flag keep their old values on a change, or these defaults on an
    // add. The first two fields are placeholders, since the line is rebuilt from key.
    auto f = present ? SplitTabs(*it) : std::vector<std::string>{"", "", "0", "0", ""};
    if (lpData->uFlags & NIF_MESSAGE) f[2] = Num(intptr_t(lpData->uCallbackMessage));
    if (lpData->uFlags & NIF_ICON) f[3] = Num(intptr_t(platform::ResourceIdOf(lpData->hIcon)));
    // The tip may fill the whole array without a terminator, so its length is bounded by the array
    // size.
    if (lpData->uFlags & NIF_TIP) f[4] = Escape(std::string(lpData->szTip, strnlen(lpData->szTip, sizeof lpData->szTip)));
    std::string line = key + f[2] + "\t" + f[3] + "\t" + f[4];
    if (present)
      *it = line;
    else
      lines.push_back(line);
    ok = true;
  });
  return ok ? TRUE : FALSE;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  std::lock_guard<std::mutex> lock(D().mu);
  *lpPoint = D().cursor;
  return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
  Desktop::SetCursorPos({X, Y});
  return TRUE;
}

BOOL SetForegroundWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) return FALSE;
  WindowStation::AppendLog("foreground", Num(hWnd));
  return TRUE;
}

HWND GetForegroundWindow() { return Desktop::Foreground(); }
