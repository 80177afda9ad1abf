// The state the mail client host shares between its extension callbacks and its automation
// objects: the selected folder and messages, the standard toolbar with the buttons of both
// kinds, and the host's output (results of driver commands and its own log lines).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/OutlookModel.h"
#include "platform/exchext/ExchExt.h"

namespace platform::host {

// One message of a folder as the host lists it.
struct HostMessage {
  std::string entryId;  // bytes
  std::string subject;
  std::string messageClass;
  ULONG flags = 0;
  bool unreadable = false;  // a failure switch: it was deleted elsewhere after being selected
};

// A command-bar button an add-in added.
struct AddInControl {
  std::string caption, tip;
  LONG style = 0;
  int face = 0;  // bitmap id pasted from the clipboard, 0 without picture
  bool group = false, visible = false, enabled = false, temporary = false;
  struct Sink {
    DWORD cookie;
    IDispatch* sink;
  };
  std::vector<Sink> sinks;
  DWORD nextCookie = 1;
  IDispatch* object = nullptr;  // the button object (not counted)
};

// What the main window shows; the automation objects read it when asked.
struct HostView {
  LPMDB store = nullptr;
  LPMAPIFOLDER folder = nullptr;
  std::string storeEntryId, folderEntryId;
  std::vector<HostMessage> selection;
  std::vector<std::shared_ptr<AddInControl>> controls;
};

// Hex of bytes, upper case as the object model returns entry IDs.
std::string UpperHex(const std::string& bytes);

// The automation objects over a view; `hasExplorer` false plays a client without a window.
IDispatch* NewApplication(HostView* view, bool hasExplorer);
IDispatch* NewAddInInstance();

}  // namespace platform::host
