/*
 * Implements the clipboard calls over a single string in the machine settings, whose prefix "TEXT
 * " or "BITMAP " tells the format. Opening, closing, emptying and setting share a lock and an open
 * flag that belong to this process, and emptying or setting needs a successful OpenClipboard
 * first. The reading calls go through ClipboardContents, which undoes the hex form, and then match
 * the prefix against the wanted format.
 */
#include "platform/win/WinClipboard.h"

#include <mutex>

#include "platform/win/MachineRoot.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinResources.h"

namespace {

std::mutex g_mu;
bool g_open = false;
// Backs the pointer that GetClipboardData returns for text; the next text read on the same thread
// overwrites it.
thread_local std::string t_text;

// The entry is kept with its kind in the machine settings; text is stored as hex so that
// any character survives the settings file.
const char kKey[] = "Clipboard";

std::string ToHex(const std::string& s) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps bytes above 127 from becoming negative indexes. "A" (0x41) becomes
  // "41".
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string FromHex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out += char(std::stoi(s.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

namespace platform {

std::string ClipboardContents() {
  std::string raw = MachineRoot::Setting(kKey, "");
  // Only the part after the five-character prefix is hex; a bitmap entry or an empty one passes
  // through unchanged.
  if (raw.rfind("TEXT ", 0) == 0) return "TEXT " + FromHex(raw.substr(5));
  return raw;
}

void SetClipboardContents(const std::string& contents) {
  if (contents.rfind("TEXT ", 0) == 0)
    MachineRoot::SetSetting(kKey, "TEXT " + ToHex(contents.substr(5)));
  else
    MachineRoot::SetSetting(kKey, contents);
}

}  // namespace platform

BOOL OpenClipboard(HWND) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_open = true;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  g_open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  platform::SetClipboardContents("");
  return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (uFormat == CF_BITMAP) {
    const char* type = nullptr;
    int id = platform::ResourceIdOf(hMem, &type);
    // The id is tested first, so type is only read when the handle led to a resource.
    if (!id || std::string(type) != "BITMAP") {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // Only the id is stored, not the handle, because a handle would mean nothing to another
    // process.
    platform::SetClipboardContents("BITMAP " + std::to_string(id));
    return hMem;
  }
  if (uFormat == CF_TEXT && hMem) {
    platform::SetClipboardContents(std::string("TEXT ") + static_cast<const char*>(hMem));
    return hMem;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HANDLE GetClipboardData(UINT uFormat) {
  std::string contents = platform::ClipboardContents();
  if (uFormat == CF_BITMAP && contents.rfind("BITMAP ", 0) == 0)
    return LoadBitmapA(nullptr, MAKEINTRESOURCE(std::stoi(contents.substr(7))));
  if (uFormat == CF_TEXT && contents.rfind("TEXT ", 0) == 0) {
    // The text is copied out of the local string, which is gone when the function returns.
    t_text = contents.substr(5);
    return const_cast<char*>(t_text.c_str());
  }
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::string contents = platform::ClipboardContents();
  return (format == CF_BITMAP && contents.rfind("BITMAP ", 0) == 0) ||
         (format == CF_TEXT && contents.rfind("TEXT ", 0) == 0);
}
