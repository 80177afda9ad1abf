// Network enumeration over ROOT/unc and the registry's connected drives. An enumeration
// handle holds the whole list, taken when it was opened, and a position in it.
#include "platform/win/WinNetwork.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinRegistry.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* kNetworkName = "Microsoft Windows Network";

struct Entry {
  DWORD scope, type, display, usage;
  std::string local, remote, comment, provider;
};

struct Enumeration {
  std::vector<Entry> entries;
  size_t next = 0;
};

struct Enumerations {
  std::mutex mu;
  std::set<Enumeration*> open;
};

Enumerations& Open() {
  static Enumerations* e = new Enumerations();
  return *e;
}

std::string Workgroup() { return MachineRoot::Setting("Workgroup", "WORKGROUP"); }

// Sub-folders of a folder, sorted without regard to case.
std::vector<std::string> Folders(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_directory(ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
  });
  return out;
}

// The children of a container of the network tree, or the Win32 error.
DWORD Children(DWORD scope, DWORD type, LPNETRESOURCEA container, std::vector<Entry>* out) {
  const fs::path unc = MachineRoot::Path() / "unc";
  const std::string remote = container && container->lpRemoteName ? container->lpRemoteName : "";
  if (!container) {
    out->push_back({scope, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK, RESOURCEUSAGE_CONTAINER, "", kNetworkName,
                    "", kNetworkName});
    return NO_ERROR;
  }
  if (NamesEqual(remote, kNetworkName) || (remote.empty() && container->dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK)) {
    out->push_back({scope, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN, RESOURCEUSAGE_CONTAINER, "", Workgroup(), "",
                    kNetworkName});
    return NO_ERROR;
  }
  if (NamesEqual(remote, Workgroup())) {
    for (const std::string& server : Folders(unc))
      out->push_back({scope, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER, "", "\\\\" + server,
                      "", kNetworkName});
    return NO_ERROR;
  }
  if (remote.size() > 2 && remote.compare(0, 2, "\\\\") == 0) {
    std::string rest = remote.substr(2);
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (rest.find('\\') != std::string::npos) return ERROR_NOT_CONTAINER;
    for (const std::string& server : Folders(unc)) {
      if (!NamesEqual(server, rest)) continue;
      if (type == RESOURCETYPE_ANY || type == RESOURCETYPE_DISK)
        for (const std::string& share : Folders(unc / server))
          out->push_back({scope, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE, "",
                          "\\\\" + server + "\\" + share, "", kNetworkName});
      return NO_ERROR;
    }
    return ERROR_BAD_NETPATH;
  }
  return ERROR_BAD_NETPATH;
}

size_t TextSize(const std::string& s) { return s.empty() ? 0 : s.size() + 1; }

size_t EntrySize(const Entry& e) {
  return sizeof(NETRESOURCEA) + TextSize(e.local) + TextSize(e.remote) + TextSize(e.comment) + TextSize(e.provider);
}

}  // namespace

std::string NetworkDriveRemotePath(char letter) {
  HKEY key = nullptr;
  std::string path = std::string("Network\\") + static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char buf[MAX_PATH] = {};
  DWORD size = sizeof buf - 1, type = 0;
  LONG rc = RegQueryValueExA(key, "RemotePath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : std::string();
}

void ConnectNetworkDrive(char letter, const std::string& remote_path) {
  std::string path = std::string("Network\\") + static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (remote_path.empty()) {
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
    return;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
    return;
  RegSetValueExA(key, "RemotePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(remote_path.c_str()),
                 static_cast<DWORD>(remote_path.size() + 1));
  RegSetValueExA(key, "ProviderName", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNetworkName),
                 static_cast<DWORD>(std::strlen(kNetworkName) + 1));
  DWORD connection_type = RESOURCETYPE_DISK;
  RegSetValueExA(key, "ConnectionType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&connection_type), 4);
  RegCloseKey(key);
}

}  // namespace platform

DWORD WNetOpenEnumA(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA container, LPHANDLE enumeration) {
  using namespace platform;
  if (!enumeration) return ERROR_INVALID_PARAMETER;
  *enumeration = nullptr;
  auto e = std::make_unique<Enumeration>();
  if (scope == RESOURCE_CONNECTED || scope == RESOURCE_REMEMBERED) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      std::string remote = NetworkDriveRemotePath(letter);
      if (!remote.empty())
        e->entries.push_back({scope, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                              std::string(1, letter) + ":", remote, "", kNetworkName});
    }
  } else if (scope == RESOURCE_GLOBALNET) {
    if (DWORD rc = Children(scope, type, container, &e->entries)) return rc;
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  if (usage & ~static_cast<DWORD>(RESOURCEUSAGE_ALL)) return ERROR_INVALID_PARAMETER;
  if (usage) {
    std::erase_if(e->entries, [usage](const Entry& x) { return !(x.usage & usage); });
  }
  Enumerations& all = Open();
  std::lock_guard<std::mutex> lock(all.mu);
  *enumeration = e.get();
  all.open.insert(e.release());
  return NO_ERROR;
}

DWORD WNetEnumResourceA(HANDLE enumeration, LPDWORD count, LPVOID buffer, LPDWORD buffer_size) {
  using namespace platform;
  Enumerations& all = Open();
  std::lock_guard<std::mutex> lock(all.mu);
  auto* e = static_cast<Enumeration*>(enumeration);
  if (!all.open.count(e)) return ERROR_INVALID_HANDLE;
  if (!count || !buffer_size || (!buffer && *buffer_size)) return ERROR_INVALID_PARAMETER;
  if (e->next >= e->entries.size()) return ERROR_NO_MORE_ITEMS;

  auto* records = static_cast<NETRESOURCEA*>(buffer);
  char* text_end = static_cast<char*>(buffer) + *buffer_size;
  size_t used = 0;  // bytes of records and texts so far
  DWORD returned = 0;
  auto place = [&](const std::string& s) -> LPSTR {
    if (s.empty()) return nullptr;
    text_end -= s.size() + 1;
    std::memcpy(text_end, s.c_str(), s.size() + 1);
    return text_end;
  };
  while (e->next < e->entries.size() && returned < *count) {
    const Entry& x = e->entries[e->next];
    if (used + EntrySize(x) > *buffer_size) break;
    used += EntrySize(x);
    NETRESOURCEA& r = records[returned++];
    r = {x.scope, x.type, x.display, x.usage, place(x.local), place(x.remote), place(x.comment), place(x.provider)};
    ++e->next;
  }
  if (returned == 0) {
    *buffer_size = static_cast<DWORD>(EntrySize(e->entries[e->next]));
    return ERROR_MORE_DATA;
  }
  *count = returned;
  return NO_ERROR;
}

DWORD WNetCloseEnum(HANDLE enumeration) {
  using namespace platform;
  Enumerations& all = Open();
  std::lock_guard<std::mutex> lock(all.mu);
  auto* e = static_cast<Enumeration*>(enumeration);
  if (!all.open.erase(e)) return ERROR_INVALID_HANDLE;
  delete e;
  return NO_ERROR;
}

DWORD WNetGetConnectionA(LPCSTR local_name, LPSTR remote_name, LPDWORD length) {
  if (!local_name || !length) return ERROR_INVALID_PARAMETER;
  std::string local = local_name;
  if (local.size() != 2 || local[1] != ':' || !std::isalpha(static_cast<unsigned char>(local[0])))
    return ERROR_BAD_DEVICE;
  std::string remote = platform::NetworkDriveRemotePath(local[0]);
  if (remote.empty()) return ERROR_NOT_CONNECTED;
  DWORD needed = static_cast<DWORD>(remote.size() + 1);
  if (!remote_name || *length < needed) {
    *length = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(remote_name, remote.c_str(), needed);
  return NO_ERROR;
}
