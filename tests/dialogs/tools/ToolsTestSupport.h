// A profile "Test" with its configuration logged on and its role folders open, a way to fill
// its mailbox with generated mail, and a driver that plays a user's steps on the tools' windows.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corelib/CMapiFolder.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "engine/CConfigZB.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinRichEdit.h"
#include "tests/engine/ProfileTestFixture.h"

namespace zbtest {

// Plays steps, each on the first idle turn of a window of its template; a message box is
// answered with the next queued button (the first button when none is queued) and its text
// kept. A window other than a progress window met with no step left is cancelled, so that a
// test that forgot to close one ends.
class ToolDriver : public platform::DesktopDriver {
 public:
  using Act = std::function<bool(HWND)>;
  ToolDriver() { platform::Desktop::SetDriver(this); }
  ~ToolDriver() override { platform::Desktop::SetDriver(nullptr); }

  void On(int templateId, Act act) {
    std::lock_guard<std::mutex> lock(m_mu);
    m_steps.push_back({templateId, std::move(act)});
  }
  void Click(int templateId, int id) {
    On(templateId, [id](HWND w) { return platform::Desktop::Click(w, id); });
  }
  void Look(int templateId, std::function<void(HWND)> look) {
    On(templateId, [look](HWND w) {
      look(w);
      return false;
    });
  }
  // The button that answers the next message box (IDYES, IDNO, IDIGNORE...).
  void Answer(int id) {
    std::lock_guard<std::mutex> lock(m_mu);
    m_answers.push_back(id);
  }
  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_boxes;
  }

  void OnModalIdle(HWND top) override {
    platform::DesktopWindow window;
    if (!platform::Desktop::Describe(top, &window)) return;
    if (window.messageBox) {
      int id = 0;
      {
        std::lock_guard<std::mutex> lock(m_mu);
        m_boxes.push_back(window.boxText);
        if (!m_answers.empty()) {
          id = m_answers.front();
          m_answers.pop_front();
        }
      }
      for (const auto& c : window.controls)
        if (c.className == "BUTTON" && (id == 0 || c.id == id)) {
          platform::Desktop::Click(top, c.id);
          return;
        }
      return;
    }
    for (;;) {
      Step step;
      {
        std::lock_guard<std::mutex> lock(m_mu);
        if (m_steps.empty()) break;
        if (m_steps.front().templateId != window.templateId) return;
        step = std::move(m_steps.front());
        m_steps.pop_front();
      }
      if (step.act(top)) return;
    }
    if (window.templateId != 166 && window.templateId != 186) {
      ranOut = true;
      platform::Desktop::PressEscape(top);
    }
  }

  bool ranOut = false;

 private:
  struct Step {
    int templateId = 0;
    Act act;
  };
  std::mutex m_mu;
  std::deque<Step> m_steps;
  std::deque<int> m_answers;
  std::vector<std::string> m_boxes;
};

// What a tool's work showed in its progress window: each range bar 1124 was given, with every
// position the bar then moved to, in order, and every main text.
struct ProgressLog {
  struct Bar {
    int upper = 0;
    std::vector<int> positions;
  };
  std::vector<Bar> bars;
  std::vector<std::string> texts;
};

// The positions first..last, one by one.
inline std::vector<int> OneByOne(int first, int last) {
  std::vector<int> positions;
  for (int pos = first; pos <= last; ++pos) positions.push_back(pos);
  return positions;
}

// Runs work on the worker of a tool's two-bar progress window, bar 1124 and text 1121 watched
// from before the work starts: subclassed, so that each of their messages reaches the window's
// thread, where it is logged.
class ProgressRecorder {
 public:
  using Work = std::function<BOOL(CKLVProgressDlg*)>;
  static ProgressLog Run(Work work) {
    ProgressLog log;
    s_log = &log;
    s_work = std::move(work);
    CKLVProgressDlg* pProgress = new CKLVProgressDlg(NULL, 166, 1122, 1121, 1120, 1119);
    pProgress->m_nSecondaryBarId = 1124;
    pProgress->m_nSecondaryTextId = 1123;
    pProgress->m_pfnWork = [](CKLVProgressDlg* p) -> int {
      s_bar = Subclass(::GetDlgItem(p->m_hWnd, 1124), BarProc);
      s_text = Subclass(::GetDlgItem(p->m_hWnd, 1121), TextProc);
      return s_work(p);
    };
    EXPECT_EQ(pProgress->Run(), TRUE);
    s_log = nullptr;
    return log;
  }

 private:
  static WNDPROC Subclass(HWND hControl, WNDPROC proc) {
    EXPECT_TRUE(hControl);
    return reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  }
  static LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = ::CallWindowProcA(s_bar, hwnd, msg, wParam, lParam);
    if (msg == PBM_SETRANGE32) {
      s_log->bars.push_back({int(lParam), {}});
    } else if ((msg == PBM_STEPIT || msg == PBM_SETPOS) && !s_log->bars.empty()) {
      std::vector<int>& positions = s_log->bars.back().positions;
      const int pos = int(::CallWindowProcA(s_bar, hwnd, PBM_GETPOS, 0, 0));
      if (pos != (positions.empty() ? 0 : positions.back())) positions.push_back(pos);
    }
    return result;
  }
  static LRESULT CALLBACK TextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETTEXT && lParam) s_log->texts.push_back(reinterpret_cast<const char*>(lParam));
    return ::CallWindowProcA(s_text, hwnd, msg, wParam, lParam);
  }
  static inline ProgressLog* s_log = nullptr;
  static inline Work s_work;
  static inline WNDPROC s_bar = nullptr;
  static inline WNDPROC s_text = nullptr;
};

// One generated message.
struct MailRecipe {
  MailRecipe() = default;
  MailRecipe(std::string f, std::string t, std::string s)
      : from(std::move(f)), to(std::move(t)), subject(std::move(s)) {}
  std::string from;
  std::string to;
  std::string subject;
  std::string date = "Mon, 02 Mar 2026 10:00:00 +0000";
  std::string body = "Hello.";
  // A file attached under this name (none when empty) with attachmentBytes bytes of text.
  std::string attachment;
  int attachmentBytes = 0;
};

class ToolsTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    platform::EnsureRichEditClasses();  // the program's start does this
    LogOn();
    config_->m_General.EmailAddresses.Add("test.user@example.com");
    ASSERT_TRUE(config_->InitFolders());
  }

  // A folder below the top of the default store ("A\\B" for a nested one), made when missing.
  CMapiFolder* Folder(const std::string& path) {
    CMapiFolder* folder = store_;
    size_t start = 0;
    for (;;) {
      size_t sep = path.find('\\', start);
      std::string part = path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
      CMapiFolder* child = nullptr;
      EXPECT_TRUE(folder->CreateSubfolder(part.c_str(), &child, FALSE, nullptr, TRUE));
      if (!child) return nullptr;
      folder = child;
      if (sep == std::string::npos) return folder;
      start = sep + 1;
    }
  }
  // An open copy of the folder for a tool's folder list.
  CMapiFolder Chosen(const std::string& path) {
    CMapiFolder chosen;
    chosen.CopyIdentity(*Folder(path));
    EXPECT_TRUE(config_->m_Session.OpenFolder(&chosen, nullptr));
    return chosen;
  }
  // Delivers the messages into the folder ("" the Inbox).
  void Deliver(const std::string& folder, const std::vector<MailRecipe>& mails) {
    if (!folder.empty()) Folder(folder);
    std::unique_ptr<platform::MailDelivery> target;
    std::string error;
    ASSERT_EQ(platform::MailDelivery::OpenTarget("Test", "", folder, target, &error), S_OK) << error;
    platform::DeliveryResult result;
    for (const MailRecipe& m : mails) {
      std::string text = "From: " + m.from + "\r\nTo: " + m.to + "\r\nSubject: " + m.subject + "\r\nDate: " + m.date +
                         "\r\nMessage-ID: <" + std::to_string(++m_nextId) + "@gen>\r\n";
      if (m.attachment.empty()) {
        text += "\r\n" + m.body + "\r\n";
      } else {
        text += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                "Content-Type: text/plain\r\n\r\n" + m.body + "\r\n--b\r\nContent-Type: text/plain\r\n"
                "Content-Disposition: attachment; filename=\"" + m.attachment + "\"\r\n\r\n" +
                std::string(m.attachmentBytes, 'x') + "\r\n--b--\r\n";
      }
      ASSERT_EQ(target->DeliverText(text, "generated", true, result), S_OK);
    }
    ASSERT_EQ(result.delivered, int(mails.size()));
  }
  // The message sizes of the folder's contents table, read straight from MAPI.
  long long SumOfSizes(const std::string& path) {
    CMapiFolder folder = Chosen(path);
    LPMAPITABLE table = nullptr;
    EXPECT_EQ(folder.m_pFolder->GetContentsTable(0, &table), S_OK);
    SizedSPropTagArray(1, columns) = {1, {PR_MESSAGE_SIZE}};
    table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
    long long sum = 0;
    for (;;) {
      LPSRowSet rows = nullptr;
      table->QueryRows(100, 0, &rows);
      const ULONG n = rows->cRows;
      for (ULONG r = 0; r < n; ++r) sum += rows->aRow[r].lpProps[0].Value.l;
      FreeProws(rows);
      if (n == 0) break;
    }
    table->Release();
    return sum;
  }
  int Count(const std::string& path) {
    CMapiFolder folder = Chosen(path);
    int n = -1;
    EXPECT_TRUE(folder.GetContentsCount(&n));
    return n;
  }

  ToolDriver driver_;
  int m_nextId = 0;
};

}  // namespace zbtest
