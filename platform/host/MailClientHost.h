// The mail client host: a program under the client's file name that logs on to a profile and
// shares that logon, loads the client extensions and COM add-ins the registry lists, owns a
// main window and message windows with their menus and standard toolbar, raises the
// extensions' and add-ins' events, and is driven by script lines (select a folder and
// messages, choose menu items, press buttons, open and close messages, close the client).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/HostModel.h"

namespace platform::host {

class HostCallback;

// One extension installed in one window.
struct InstalledExtension {
  std::string name;  // the registry value's name
  IExchExt* ext = nullptr;
  IExchExtCommands* commands = nullptr;
  IExchExtUserEvents* userEvents = nullptr;
  IExchExtMessageEvents* messageEvents = nullptr;
  IExchExtAttachedFileEvents* fileEvents = nullptr;
  UINT firstButton = 0, buttonCount = 0;  // the toolbar indexes it took
};

// A toolbar button of an extension, as QueryButtonInfo described it.
struct ExtensionButton {
  size_t extension = 0;  // index into the window's extensions
  TBBUTTON info{};
  std::string text;
};

struct HostWindow {
  ULONG context = 0;  // 2 main window, 7 message window
  HWND hwnd = nullptr, toolbar = nullptr;
  HMENU menuBar = nullptr;
  LPMDB store = nullptr;  // message window: the store and the open message
  LPMESSAGE message = nullptr;
  HostMessage shown;
  HostCallback* callback = nullptr;
  std::vector<InstalledExtension> extensions;
  std::vector<ExtensionButton> buttons;
  int nextImage = 0;
  bool withoutTools = false;
};

class MailClientHost {
 public:
  // `out` receives every result and log line.
  explicit MailClientHost(std::function<void(const std::string&)> out);
  ~MailClientHost();

  // Identity, logon and the shared session, the main window, extensions and add-ins (9.4).
  bool Start(const std::string& profile, bool withUi);
  // A failure switch: the main window's menu bar has no Tools menu.
  void LeaveOutToolsMenu() { failToolsNextWindow_ = true; }
  // Runs one driver line; false after "close" (the client has ended).
  bool Execute(const std::string& line);
  // Closes message windows, the main window, the add-ins and the session; waits for the
  // libraries' threads and unloads the libraries.
  void Close();

  // For the callbacks.
  HostView& View() { return view_; }
  LPMAPISESSION Session() const { return session_; }
  void Log(const std::string& text) { out_("log: " + text); }

 private:
  struct Library;
  struct AddIn;

  bool OpenDefaultStore();
  bool ShowFolder(const std::string& path);
  bool ListMessages(std::vector<HostMessage>* out);
  void LoadExtensionLibraries();
  void LoadAddIns();
  HostWindow* CreateHostWindow(ULONG context, const std::string& title);
  void InstallExtensions(HostWindow* w);
  void ReleaseExtensions(HostWindow* w);
  void CloseMessageWindow(HostWindow* w);
  HRESULT RunCommand(HostWindow* w, UINT id);
  bool ChooseMenu(HostWindow* w, const std::vector<std::string>& path);
  bool PressButton(HostWindow* w, const std::string& name, bool hoverOnly);
  void SelectionChanged();
  void Dump(const std::string& what);
  HostWindow* MessageWindow();
  static std::vector<std::string> Words(const std::string& line);
  void Print(const std::string& text) { out_(text); }

  std::function<void(const std::string&)> out_;
  LPMAPISESSION session_ = nullptr;
  bool mapiUp_ = false, withUi_ = true, closed_ = false;
  HostView view_;
  std::vector<std::unique_ptr<Library>> libraries_;
  std::vector<std::unique_ptr<AddIn>> addIns_;
  std::vector<std::unique_ptr<HostWindow>> windows_;
  IDispatch* application_ = nullptr;
  long threadsBefore_ = 0;
  bool failToolsNextWindow_ = false;
};

}  // namespace platform::host
