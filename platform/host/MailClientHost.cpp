#include "platform/host/MailClientHost.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/host/HostCallback.h"
#include "platform/mapi/MapiCore.h"
#include "platform/win/WinClipboard.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinRegistry.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinWindows.h"

namespace platform::host {
namespace {

const char kExtensionsKey[] = "Software\\Microsoft\\Exchange\\Client\\Extensions";
const char kAddInsKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins";
const char kMainClass[] = "rctrl_renwnd32";
const char kToolbarClass[] = "MsoCommandBar";
// The client's own command ids start here; extensions get theirs above.
const UINT kFirstExtensionCommand = 1000;
const UINT kToolsOptions = 200;

std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%08x", unsigned(hr));
  return buf;
}

std::string HexBytes(const std::string& bytes) {
  std::string upper = UpperHex(bytes);
  for (char& c : upper) c = char(std::tolower(static_cast<unsigned char>(c)));
  return upper;
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The toolbar answers TB_ADDBITMAP with consecutive image indexes, kept per window.
LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TB_ADDBITMAP) {
    auto* window = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    auto* add = reinterpret_cast<const TBADDBITMAP*>(lParam);
    if (!window || !add || wParam == 0) return -1;
    int first = window->nextImage;
    window->nextImage += int(wParam);
    return first;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string ReadString(HKEY key, const char* sub, const char* value) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(key, sub, 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
  char buf[1024] = {0};
  DWORD size = sizeof(buf) - 1, type = 0;
  LONG rc = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : std::string();
}

}  // namespace

// A library loaded once for the process.
struct MailClientHost::Library {
  std::string name, path;
  HMODULE module = nullptr;
  LPFNEXCHEXTENTRY entry = nullptr;
  std::string contexts;  // digit n: context n
};

struct MailClientHost::AddIn {
  std::string progId;
  HMODULE module = nullptr;
  _IDTExtensibility2* object = nullptr;
  IDispatch* instance = nullptr;
};

MailClientHost::MailClientHost(std::function<void(const std::string&)> out) : out_(std::move(out)) {}

MailClientHost::~MailClientHost() { Close(); }

bool MailClientHost::Start(const std::string& profile, bool withUi) {
  withUi_ = withUi;
  CoInitialize(nullptr);
  HRESULT hr = MAPIInitialize(nullptr);
  if (FAILED(hr)) {
    Log("MAPIInitialize failed: " + Hex(hr));
    return false;
  }
  mapiUp_ = true;
  // The logon allows others, which publishes it as the client's running session.
  std::string name = profile;
  hr = MAPILogonEx(0, name.empty() ? nullptr : name.data(), nullptr, MAPI_EXTENDED | MAPI_ALLOW_OTHERS, &session_);
  if (FAILED(hr)) {
    Log("Could not log on to the profile '" + profile + "': " + Hex(hr));
    return false;
  }
  threadsBefore_ = RunningThreadCount();
  if (!OpenDefaultStore()) return false;

  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kMainClass;
  RegisterClassA(&wc);
  WNDCLASSA tc{};
  tc.lpfnWndProc = ToolbarProc;
  tc.lpszClassName = kToolbarClass;
  RegisterClassA(&tc);

  HostWindow* main = CreateHostWindow(EECONTEXT_VIEWER, "Inbox - Microsoft Outlook");
  LoadExtensionLibraries();
  InstallExtensions(main);
  application_ = NewApplication(&view_, withUi_);
  LoadAddIns();
  if (withUi_) ShowWindow(main->hwnd, SW_SHOW);
  Print("started");
  return true;
}

bool MailClientHost::OpenDefaultStore() {
  LPMAPITABLE table = nullptr;
  HRESULT hr = session_->GetMsgStoresTable(0, &table);
  if (FAILED(hr)) {
    Log("No message store table: " + Hex(hr));
    return false;
  }
  SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_DEFAULT_STORE}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  LPSRowSet rows = nullptr;
  std::string storeId;
  if (SUCCEEDED(table->QueryRows(100, 0, &rows)) && rows) {
    for (ULONG i = 0; i < rows->cRows; ++i) {
      const SPropValue* v = rows->aRow[i].lpProps;
      bool isDefault = PROP_TYPE(v[1].ulPropTag) == PT_BOOLEAN && v[1].Value.b;
      if (PROP_TYPE(v[0].ulPropTag) == PT_BINARY && (isDefault || storeId.empty()))
        storeId.assign(reinterpret_cast<const char*>(v[0].Value.bin.lpb), v[0].Value.bin.cb);
    }
    FreeProws(rows);
  }
  table->Release();
  if (storeId.empty()) {
    Log("The profile has no message store.");
    return false;
  }
  hr = session_->OpenMsgStore(0, ULONG(storeId.size()), reinterpret_cast<LPENTRYID>(storeId.data()), nullptr,
                              MAPI_BEST_ACCESS, &view_.store);
  if (FAILED(hr)) {
    Log("Could not open the default store: " + Hex(hr));
    return false;
  }
  view_.storeEntryId = storeId;
  return ShowFolder("Inbox");
}

// A folder by its path of display names below the top of the store, or "Inbox".
bool MailClientHost::ShowFolder(const std::string& path) {
  std::string entry;
  if (SameText(path, "Inbox")) {
    ULONG cb = 0;
    LPENTRYID eid = nullptr;
    if (FAILED(view_.store->GetReceiveFolder(nullptr, 0, &cb, &eid, nullptr)) || !eid) return false;
    entry.assign(reinterpret_cast<const char*>(eid), cb);
    MAPIFreeBuffer(eid);
  } else {
    LPSPropValue top = nullptr;
    ULONG count = 0;
    SizedSPropTagArray(1, tag) = {1, {PR_IPM_SUBTREE_ENTRYID}};
    if (FAILED(view_.store->GetProps(reinterpret_cast<LPSPropTagArray>(&tag), 0, &count, &top)) || !top) return false;
    if (PROP_TYPE(top[0].ulPropTag) == PT_BINARY)
      entry.assign(reinterpret_cast<const char*>(top[0].Value.bin.lpb), top[0].Value.bin.cb);
    MAPIFreeBuffer(top);
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '\\');) {
      if (part.empty()) continue;
      ULONG type = 0;
      LPUNKNOWN unk = nullptr;
      if (FAILED(view_.store->OpenEntry(ULONG(entry.size()), reinterpret_cast<LPENTRYID>(entry.data()), nullptr, 0,
                                        &type, &unk)))
        return false;
      auto* parent = static_cast<LPMAPIFOLDER>(unk);
      LPMAPITABLE table = nullptr;
      std::string found;
      if (SUCCEEDED(parent->GetHierarchyTable(0, &table))) {
        SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_DISPLAY_NAME}};
        table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
        LPSRowSet rows = nullptr;
        if (SUCCEEDED(table->QueryRows(1000, 0, &rows)) && rows) {
          for (ULONG i = 0; i < rows->cRows && found.empty(); ++i) {
            const SPropValue* v = rows->aRow[i].lpProps;
            if (PROP_TYPE(v[1].ulPropTag) == PT_STRING8 && SameText(v[1].Value.lpszA, part))
              found.assign(reinterpret_cast<const char*>(v[0].Value.bin.lpb), v[0].Value.bin.cb);
          }
          FreeProws(rows);
        }
        table->Release();
      }
      parent->Release();
      if (found.empty()) return false;
      entry = found;
    }
  }
  ULONG type = 0;
  LPUNKNOWN unk = nullptr;
  if (FAILED(view_.store->OpenEntry(ULONG(entry.size()), reinterpret_cast<LPENTRYID>(entry.data()), nullptr,
                                    MAPI_BEST_ACCESS, &type, &unk)) ||
      type != MAPI_FOLDER) {
    if (unk) unk->Release();
    return false;
  }
  if (view_.folder) view_.folder->Release();
  view_.folder = static_cast<LPMAPIFOLDER>(unk);
  view_.folderEntryId = entry;
  view_.selection.clear();
  return true;
}

bool MailClientHost::ListMessages(std::vector<HostMessage>* out) {
  out->clear();
  if (!view_.folder) return false;
  LPMAPITABLE table = nullptr;
  if (FAILED(view_.folder->GetContentsTable(0, &table))) return false;
  SizedSPropTagArray(4, cols) = {4, {PR_ENTRYID, PR_SUBJECT, PR_MESSAGE_CLASS, PR_MESSAGE_FLAGS}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  for (;;) {
    LPSRowSet rows = nullptr;
    if (FAILED(table->QueryRows(100, 0, &rows)) || !rows) break;
    ULONG n = rows->cRows;
    for (ULONG i = 0; i < n; ++i) {
      const SPropValue* v = rows->aRow[i].lpProps;
      HostMessage m;
      if (PROP_TYPE(v[0].ulPropTag) == PT_BINARY)
        m.entryId.assign(reinterpret_cast<const char*>(v[0].Value.bin.lpb), v[0].Value.bin.cb);
      if (PROP_TYPE(v[1].ulPropTag) == PT_STRING8) m.subject = v[1].Value.lpszA;
      if (PROP_TYPE(v[2].ulPropTag) == PT_STRING8) m.messageClass = v[2].Value.lpszA;
      if (PROP_TYPE(v[3].ulPropTag) == PT_LONG) m.flags = ULONG(v[3].Value.l);
      out->push_back(m);
    }
    FreeProws(rows);
    if (n == 0) break;
  }
  table->Release();
  return true;
}

// Every value of the extensions key: "4.0;" path ";" ordinal ";" context map ";" interfaces.
void MailClientHost::LoadExtensionLibraries() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    char name[256] = {0};
    char data[2048] = {0};
    DWORD nameSize = sizeof(name), dataSize = sizeof(data) - 1, type = 0;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<LPBYTE>(data), &dataSize) !=
        ERROR_SUCCESS)
      break;
    if (type != REG_SZ) continue;
    std::vector<std::string> fields;
    std::stringstream in(data);
    for (std::string f; std::getline(in, f, ';');) fields.push_back(f);
    if (fields.size() < 4 || fields[1].empty()) {
      Log(std::string("Extension '") + name + "' skipped: its registration is incomplete.");
      continue;
    }
    auto lib = std::make_unique<Library>();
    lib->name = name;
    lib->path = fields[1];
    lib->contexts = fields[3];
    for (const auto& other : libraries_)
      if (SameText(other->path, lib->path)) lib->module = other->module;
    if (!lib->module) lib->module = LoadLibraryA(lib->path.c_str());
    if (!lib->module) {
      Log(std::string("Extension '") + name + "' skipped: could not load '" + lib->path + "' (error " +
          std::to_string(GetLastError()) + ").");
      continue;
    }
    int ordinal = std::atoi(fields[2].c_str());
    FARPROC proc = ordinal > 0 ? GetProcAddress(lib->module, MAKEINTRESOURCE(ordinal))
                               : GetProcAddress(lib->module, fields[2].c_str());
    lib->entry = reinterpret_cast<LPFNEXCHEXTENTRY>(proc);
    if (!lib->entry) {
      Log(std::string("Extension '") + name + "' skipped: '" + lib->path + "' has no entry point " + fields[2] + ".");
      continue;
    }
    Log(std::string("Extension '") + name + "' loaded from '" + lib->path + "'.");
    libraries_.push_back(std::move(lib));
  }
  RegCloseKey(key);
}

HostWindow* MailClientHost::CreateHostWindow(ULONG context, const std::string& title) {
  auto w = std::make_unique<HostWindow>();
  w->context = context;
  w->withoutTools = failToolsNextWindow_;
  failToolsNextWindow_ = false;
  w->hwnd = CreateWindowExA(0, kMainClass, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                            nullptr, nullptr);
  w->toolbar = CreateWindowExA(0, kToolbarClass, "Standard", WS_CHILD | WS_VISIBLE, 0, 0, 800, 24, w->hwnd, nullptr,
                               nullptr, nullptr);
  SetWindowLongPtrA(w->toolbar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
  w->menuBar = CreateMenu();
  const char* kPopups[] = {"&File", "&Edit", "&View", "&Tools", "&Help"};
  for (int i = 0; i < 5; ++i) {
    if (i == 3 && w->withoutTools) continue;
    HMENU popup = CreatePopupMenu();
    if (i == 3) AppendMenuA(popup, MF_STRING, kToolsOptions, "&Options...");
    AppendMenuA(w->menuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), kPopups[i]);
  }
  w->callback = new HostCallback(this, w.get());
  windows_.push_back(std::move(w));
  return windows_.back().get();
}

// Entry point, Install, the interfaces, then the commands and buttons, in load order.
void MailClientHost::InstallExtensions(HostWindow* w) {
  for (const auto& lib : libraries_) {
    size_t digit = size_t(w->context) - 1;
    if (digit >= lib->contexts.size() || lib->contexts[digit] != '1') continue;
    IExchExt* ext = lib->entry();
    if (!ext) continue;
    HRESULT hr = ext->Install(w->callback, w->context, 0);
    if (hr != S_OK) {
      ext->Release();
      continue;
    }
    InstalledExtension e;
    e.name = lib->name;
    e.ext = ext;
    ext->QueryInterface(IID_IExchExtCommands, reinterpret_cast<void**>(&e.commands));
    ext->QueryInterface(IID_IExchExtUserEvents, reinterpret_cast<void**>(&e.userEvents));
    ext->QueryInterface(IID_IExchExtMessageEvents, reinterpret_cast<void**>(&e.messageEvents));
    ext->QueryInterface(IID_IExchExtAttachedFileEvents, reinterpret_cast<void**>(&e.fileEvents));
    w->extensions.push_back(e);
  }
  UINT firstId = kFirstExtensionCommand;
  TBENTRY entry{w->toolbar, EETBID_STANDARD, 0, 0};
  for (size_t i = 0; i < w->extensions.size(); ++i) {
    InstalledExtension& e = w->extensions[i];
    if (!e.commands) continue;
    e.firstButton = entry.itbbBase;
    e.commands->InstallCommands(w->callback, w->hwnd, w->menuBar, &firstId, &entry, 1, 0);
    e.buttonCount = entry.itbbBase - e.firstButton;
    for (UINT b = e.firstButton; b < entry.itbbBase; ++b) {
      ExtensionButton button;
      button.extension = i;
      char text[256] = {0};
      if (e.commands->QueryButtonInfo(EETBID_STANDARD, b, &button.info, text, sizeof(text), 0) == S_OK) {
        button.text = text;
        w->buttons.push_back(button);
      }
    }
  }
  for (auto& e : w->extensions)
    if (e.commands) e.commands->ResetToolbar(EETBID_STANDARD, 0);
}

void MailClientHost::LoadAddIns() {
  HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
  std::vector<std::string> seen;
  for (HKEY root : roots) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, kAddInsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    for (DWORD i = 0;; ++i) {
      char progId[256] = {0};
      DWORD size = sizeof(progId);
      if (RegEnumKeyExA(key, i, progId, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SameText(s, progId); })) continue;
      seen.push_back(progId);
      HKEY sub = nullptr;
      DWORD behavior = 0, bsize = sizeof(behavior), type = 0;
      if (RegOpenKeyExA(key, progId, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
        if (RegQueryValueExA(sub, "LoadBehavior", nullptr, &type, reinterpret_cast<LPBYTE>(&behavior), &bsize) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
          behavior = 0;
        RegCloseKey(sub);
      }
      if (behavior != 3) {
        Log(std::string("Add-in '") + progId + "' not loaded at start-up (LoadBehavior " + std::to_string(behavior) +
            ").");
        continue;
      }
      std::string clsidText = ReadString(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), "");
      CLSID clsid{};
      if (!ParseGuid(clsidText, &clsid)) {
        Log(std::string("Add-in '") + progId + "' skipped: its class is not registered.");
        continue;
      }
      std::string path = ReadString(HKEY_CLASSES_ROOT, ("CLSID\\" + clsidText + "\\InprocServer32").c_str(), "");
      auto addIn = std::make_unique<AddIn>();
      addIn->progId = progId;
      addIn->module = path.empty() ? nullptr : LoadLibraryA(path.c_str());
      if (!addIn->module) {
        Log(std::string("Add-in '") + progId + "' skipped: could not load '" + path + "' (error " +
            std::to_string(GetLastError()) + ").");
        continue;
      }
      auto getClass = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(addIn->module, "DllGetClassObject"));
      IClassFactory* factory = nullptr;
      HRESULT hr = getClass ? getClass(clsid, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory)) : E_FAIL;
      if (SUCCEEDED(hr) && factory) {
        hr = factory->CreateInstance(nullptr, IID__IDTExtensibility2, reinterpret_cast<void**>(&addIn->object));
        factory->Release();
      }
      if (FAILED(hr) || !addIn->object) {
        Log(std::string("Add-in '") + progId + "' skipped: no add-in object (" + Hex(hr) + ").");
        FreeLibrary(addIn->module);
        continue;
      }
      addIn->instance = NewAddInInstance();
      SAFEARRAY* custom = nullptr;
      hr = addIn->object->OnConnection(application_, ext_cm_Startup, addIn->instance, &custom);
      Log(std::string("Add-in '") + progId + "' connected: " + Hex(hr));
      addIn->object->OnStartupComplete(&custom);
      addIns_.push_back(std::move(addIn));
    }
    RegCloseKey(key);
  }
}

void MailClientHost::ReleaseExtensions(HostWindow* w) {
  // The context's interfaces first, then the extension object, never the other way round.
  for (auto& e : w->extensions) {
    if (e.commands) e.commands->Release();
    if (e.userEvents) e.userEvents->Release();
    if (e.messageEvents) e.messageEvents->Release();
    if (e.fileEvents) e.fileEvents->Release();
    e.commands = nullptr;
    e.userEvents = nullptr;
    e.messageEvents = nullptr;
    e.fileEvents = nullptr;
  }
  for (auto& e : w->extensions) e.ext->Release();
  w->extensions.clear();
  w->buttons.clear();
}

HRESULT MailClientHost::RunCommand(HostWindow* w, UINT id) {
  HRESULT hr = S_FALSE;
  for (auto& e : w->extensions) {
    if (!e.commands) continue;
    hr = e.commands->DoCommand(w->callback, id);
    if (hr == S_OK || FAILED(hr)) break;
  }
  return hr;
}

void MailClientHost::CloseMessageWindow(HostWindow* w) {
  RunCommand(w, SC_CLOSE);
  ReleaseExtensions(w);
  if (w->message) w->message->Release();
  if (w->store) w->store->Release();
  w->callback->Release();
  DestroyWindow(w->hwnd);
  windows_.erase(std::find_if(windows_.begin(), windows_.end(), [w](const auto& p) { return p.get() == w; }));
}

HostWindow* MailClientHost::MessageWindow() {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if ((*it)->context == EECONTEXT_READNOTEMESSAGE) return it->get();
  return nullptr;
}

bool MailClientHost::ChooseMenu(HostWindow* w, const std::vector<std::string>& path) {
  // The path names popups from the menu bar down to an item; "&Tools" may be left out.
  HMENU menu = w->menuBar;
  std::vector<std::string> names = path;
  if (!names.empty() && !SameText(names[0], "&Tools") && !SameText(names[0], "Tools")) names.insert(names.begin(), "&Tools");
  for (size_t level = 0; level < names.size(); ++level) {
    int count = GetMenuItemCount(menu);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
      char text[256] = {0};
      GetMenuStringA(menu, UINT(i), text, sizeof(text), MF_BYPOSITION);
      std::string plain = text;
      plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());
      std::string wanted = names[level];
      wanted.erase(std::remove(wanted.begin(), wanted.end(), '&'), wanted.end());
      if (!SameText(plain, wanted)) continue;
      found = true;
      if (HMENU sub = GetSubMenu(menu, i)) {
        if (level == 0)
          for (auto& e : w->extensions)
            if (e.commands) e.commands->InitMenu(w->callback);
        menu = sub;
      } else if (level + 1 == names.size()) {
        UINT id = GetMenuItemID(menu, i);
        HRESULT hr = RunCommand(w, id);
        Print("menu " + std::to_string(id) + ": " + Hex(hr));
        return true;
      }
    }
    if (!found) break;
  }
  Print("menu: not found");
  return false;
}

bool MailClientHost::PressButton(HostWindow* w, const std::string& name, bool hoverOnly) {
  for (const ExtensionButton& b : w->buttons) {
    InstalledExtension& e = w->extensions[b.extension];
    char tip[256] = {0};
    bool tipHr = e.commands->QueryHelpText(UINT(b.info.idCommand), EECQHT_TOOLTIP, tip, sizeof(tip)) == S_OK;
    if (!SameText(b.text, name) && !(tipHr && SameText(tip, name))) continue;
    if (hoverOnly) {
      // The client asks each extension in turn until one answers.
      std::string text;
      for (auto& other : w->extensions) {
        char buf[256] = {0};
        if (other.commands && other.commands->QueryHelpText(UINT(b.info.idCommand), EECQHT_TOOLTIP, buf, sizeof(buf)) == S_OK) {
          text = buf;
          break;
        }
      }
      Print("tooltip: " + text);
      return true;
    }
    HRESULT hr = RunCommand(w, UINT(b.info.idCommand));
    Print("button " + std::to_string(b.info.idCommand) + ": " + Hex(hr));
    return true;
  }
  if (w->context == EECONTEXT_VIEWER) {
    for (const auto& c : view_.controls) {
      if (!SameText(c->caption, name) && !SameText(c->tip, name)) continue;
      if (hoverOnly) {
        Print("tooltip: " + c->tip);
        return true;
      }
      // Click(Ctrl, CancelDefault) arrives reversed: CancelDefault by reference, then the control.
      auto sinks = c->sinks;
      for (auto& s : sinks) {
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANTARG args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_BOOL | VT_BYREF;
        args[0].pboolVal = &cancel;
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = static_cast<IDispatch*>(c->object);
        DISPPARAMS params{args, nullptr, 2, 0};
        HRESULT hr = s.sink->Invoke(DISPID_COMMANDBARBUTTON_CLICK, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                    nullptr, nullptr);
        Print("click " + c->caption + ": " + Hex(hr));
      }
      if (sinks.empty()) Print("click " + c->caption + ": no handler");
      return true;
    }
  }
  Print("button: not found");
  return false;
}

void MailClientHost::SelectionChanged() {
  HostWindow* main = windows_.front().get();
  for (auto& e : main->extensions)
    if (e.userEvents) e.userEvents->OnSelectionChange(main->callback);
}

void MailClientHost::Dump(const std::string& what) {
  HostWindow* w = windows_.empty() ? nullptr : windows_.front().get();
  if (what == "menus" && w) {
    for (auto& win : windows_) {
      std::vector<std::pair<HMENU, std::string>> stack{{win->menuBar, ""}};
      Print(std::string("window ") + (win->context == EECONTEXT_VIEWER ? "main" : "message"));
      std::function<void(HMENU, const std::string&)> walk = [&](HMENU m, const std::string& indent) {
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
          char text[256] = {0};
          GetMenuStringA(m, UINT(i), text, sizeof(text), MF_BYPOSITION);
          HMENU sub = GetSubMenu(m, i);
          UINT id = GetMenuItemID(m, i);
          Print(indent + (sub ? std::string("popup ") : std::string(text[0] ? "item " : "separator")) + text +
                (sub || !text[0] ? "" : " " + std::to_string(id)));
          if (sub) walk(sub, indent + "  ");
        }
      };
      walk(win->menuBar, "  ");
    }
  } else if (what == "toolbar" && w) {
    for (const ExtensionButton& b : w->buttons) {
      char tip[256] = {0};
      w->extensions[b.extension].commands->QueryHelpText(UINT(b.info.idCommand), EECQHT_TOOLTIP, tip, sizeof(tip));
      Print("extension " + w->extensions[b.extension].name + " '" + b.text + "' tip '" + tip + "' command " +
            std::to_string(b.info.idCommand) + " image " + std::to_string(b.info.iBitmap));
    }
    for (const auto& c : view_.controls)
      Print("add-in '" + c->caption + "' tip '" + c->tip + "' style " + std::to_string(c->style) + " face " +
            std::to_string(c->face) + (c->group ? " group" : "") + (c->visible ? " visible" : "") +
            (c->enabled ? " enabled" : ""));
  } else if (what == "folder") {
    std::vector<HostMessage> list;
    ListMessages(&list);
    for (const auto& m : list) Print("message '" + m.subject + "' " + HexBytes(m.entryId));
  }
}

std::vector<std::string> MailClientHost::Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

bool MailClientHost::Execute(const std::string& line) {
  std::vector<std::string> w = Words(line);
  if (w.empty() || w[0][0] == '#') return true;
  const std::string& cmd = w[0];
  std::vector<std::string> args(w.begin() + 1, w.end());
  HostWindow* main = windows_.empty() ? nullptr : windows_.front().get();
  if (cmd == "close") {
    Close();
    return false;
  }
  if (!main) return true;
  if (cmd == "folder") {
    Print(std::string("folder: ") + (ShowFolder(args.empty() ? "Inbox" : args[0]) ? "shown" : "not found"));
    SelectionChanged();
  } else if (cmd == "select") {
    std::vector<HostMessage> list;
    ListMessages(&list);
    view_.selection.clear();
    for (const std::string& want : args)
      for (const HostMessage& m : list)
        if (m.subject == want || SameText(HexBytes(m.entryId), want)) {
          view_.selection.push_back(m);
          break;
        }
    Print("selected " + std::to_string(view_.selection.size()));
    for (const HostMessage& m : view_.selection) Print("selected " + HexBytes(m.entryId));
    SelectionChanged();
  } else if (cmd == "fail-item" && !args.empty()) {
    size_t at = size_t(std::atoi(args[0].c_str()));
    if (at < view_.selection.size()) view_.selection[at].unreadable = true;
    Print("fail-item " + args[0]);
  } else if (cmd == "fail-tools") {
    failToolsNextWindow_ = true;
    Print("fail-tools");
  } else if (cmd == "menu") {
    ChooseMenu(main, args);
  } else if (cmd == "msgmenu") {
    if (HostWindow* m = MessageWindow()) ChooseMenu(m, args);
    else Print("msgmenu: no message window");
  } else if (cmd == "button" && !args.empty()) {
    PressButton(main, args[0], false);
  } else if (cmd == "tooltip" && !args.empty()) {
    PressButton(main, args[0], true);
  } else if (cmd == "open" && !args.empty()) {
    std::vector<HostMessage> list;
    ListMessages(&list);
    auto it = std::find_if(list.begin(), list.end(), [&](const HostMessage& m) {
      return m.subject == args[0] || SameText(HexBytes(m.entryId), args[0]);
    });
    ULONG type = 0;
    LPUNKNOWN unk = nullptr;
    if (it == list.end() || FAILED(view_.store->OpenEntry(ULONG(it->entryId.size()),
                                                          reinterpret_cast<LPENTRYID>(it->entryId.data()), nullptr,
                                                          MAPI_BEST_ACCESS, &type, &unk))) {
      Print("open: not found");
      return true;
    }
    auto* message = static_cast<LPMESSAGE>(unk);
    message->SetReadFlag(0);
    HostWindow* win = CreateHostWindow(EECONTEXT_READNOTEMESSAGE, it->subject + " - Message");
    win->message = message;
    win->store = view_.store;
    win->store->AddRef();
    win->shown = *it;
    win->shown.flags |= MSGFLAG_READ;
    InstallExtensions(win);
    if (withUi_) ShowWindow(win->hwnd, SW_SHOW);
    Print("opened '" + it->subject + "'");
  } else if (cmd == "close-message") {
    if (HostWindow* m = MessageWindow()) {
      CloseMessageWindow(m);
      Print("message closed");
    }
  } else if (cmd == "clipboard") {
    if (!args.empty() && args[0] == "set")
      SetClipboardContents(args.size() > 1 ? "TEXT " + args[1] : "");
    Print("clipboard: " + ClipboardContents());
  } else if (cmd == "dump" && !args.empty()) {
    Dump(args[0]);
  } else if (cmd == "wait-window" && !args.empty()) {
    HWND found = nullptr;
    for (int i = 0; i < 1500 && !(found = FindWindowA(nullptr, args[0].c_str())); ++i) Sleep(10);
    Print(std::string("window ") + (found ? "found" : "missing") + ": " + args[0]);
  } else if (cmd == "timed" && !args.empty()) {
    // How long the client's thread was kept by one line (a click, say).
    const DWORD start = GetTickCount();
    std::string rest;
    for (const std::string& a : args) rest += "\"" + a + "\" ";
    Execute(rest);
    Print("took " + std::to_string(GetTickCount() - start) + " ms");
  } else if (cmd == "wait-file" && args.size() >= 2) {
    // A file of the machine (Windows path) that should come to hold the text.
    bool found = false;
    for (int i = 0; i < 1500 && !found; ++i) {
      HANDLE f = CreateFileA(args[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        std::string text;
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(f, buf, sizeof(buf), &got, nullptr) && got > 0) text.append(buf, got);
        CloseHandle(f);
        found = text.find(args[1]) != std::string::npos;
      }
      if (!found) Sleep(10);
    }
    Print(std::string("file ") + (found ? "holds" : "lacks") + ": " + args[1]);
  } else {
    Print("unknown command: " + cmd);
  }
  return true;
}

void MailClientHost::Close() {
  if (closed_) return;
  closed_ = true;
  while (HostWindow* m = MessageWindow()) CloseMessageWindow(m);
  HostWindow* main = windows_.empty() ? nullptr : windows_.front().get();
  if (main) RunCommand(main, SC_CLOSE);
  for (auto& a : addIns_) {
    SAFEARRAY* custom = nullptr;
    a->object->OnBeginShutdown(&custom);
    a->object->OnDisconnection(ext_dm_HostShutdown, &custom);
    a->object->Release();
    a->instance->Release();
  }
  // Temporary controls vanish with the window; the buttons' sinks go with them.
  for (auto& c : view_.controls) {
    for (auto& s : c->sinks) s.sink->Release();
    c->sinks.clear();
  }
  view_.controls.clear();
  if (application_) application_->Release();
  application_ = nullptr;
  if (main) {
    ReleaseExtensions(main);
    main->callback->Release();
    DestroyWindow(main->hwnd);
  }
  windows_.clear();
  if (view_.folder) view_.folder->Release();
  if (view_.store) view_.store->Release();
  view_.folder = nullptr;
  view_.store = nullptr;
  if (session_) {
    session_->Logoff(0, 0, 0);
    session_->Release();
    session_ = nullptr;
  }
  // The extensions' senders run in their libraries' code: wait for them before unloading.
  for (int i = 0; i < 1500 && RunningThreadCount() > threadsBefore_; ++i) Sleep(10);
  for (auto& a : addIns_) {
    auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(a->module, "DllCanUnloadNow"));
    if (canUnload && canUnload() == S_OK) FreeLibrary(a->module);
  }
  addIns_.clear();
  if (RunningThreadCount() <= threadsBefore_)
    for (auto& lib : libraries_) FreeLibrary(lib->module);
  libraries_.clear();
  if (mapiUp_) MAPIUninitialize();
  mapiUp_ = false;
  CoUninitialize();
  Print("closed");
}

}  // namespace platform::host
