// Registry values of the profiles, under HKEY_CURRENT_USER of the machine root's registry, so
// that anything reading the registry (the personal folders path of a store) sees what MAPI keeps.
#include "platform/mapi/ProfileKeys.h"

#include "platform/win/WinRegistry.h"

namespace platform {
namespace {

// An open key that closes itself.
class Key {
 public:
  // With `create` the key and its missing parents are made and opened for writing; without it, a
  // missing key is a failed open that creates nothing.
  Key(const std::string& path, bool create) {
    LONG rc = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                       &key_, nullptr)
                     : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key_);
    // Null is the one mark of failure: callers test `get()`, and the destructor then has nothing
    // to close.
    if (rc != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  // Two copies would close the same handle twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool Put(const std::string& path, const std::string& name, const std::string& value, DWORD type) {
  Key key(path, true);
  if (!key.get()) return false;
  std::string data = value;
  // The size given for a REG_SZ counts the terminating zero, so "abc" is written as 4 bytes; Get
  // takes that zero off again.
  if (type == REG_SZ) data.push_back('\0');
  return RegSetValueExA(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

}  // namespace

bool ProfileKeys::PutString(const std::string& key, const std::string& name, const std::string& value) {
  return Put(key, name, value, REG_SZ);
}

bool ProfileKeys::PutBinary(const std::string& key, const std::string& name, const std::string& bytes) {
  return Put(key, name, bytes, REG_BINARY);
}

bool ProfileKeys::PutDword(const std::string& key, const std::string& name, DWORD value) {
  std::string bytes(reinterpret_cast<const char*>(&value), sizeof value);
  return Put(key, name, bytes, REG_DWORD);
}

std::optional<std::string> ProfileKeys::Get(const std::string& path, const std::string& name) {
  Key key(path, false);
  if (!key.get()) return std::nullopt;
  DWORD type = 0, size = 0;
  // The first query has no buffer and fetches just the type and size; the second fills a buffer of
  // that size.
  if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::string data(size, '\0');
  if (size && RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
                  ERROR_SUCCESS)
    return std::nullopt;
  // The second query reports how many bytes it really wrote, which can be fewer than the buffer
  // holds.
  data.resize(size);
  // Strings are stored with their terminating zero.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && !data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

std::optional<DWORD> ProfileKeys::GetDword(const std::string& key, const std::string& name) {
  auto bytes = Get(key, name);
  // The registry type is not looked at: a value of four bytes counts as a number, any other length
  // as missing.
  if (!bytes || bytes->size() != sizeof(DWORD)) return std::nullopt;
  DWORD v = 0;
  std::copy(bytes->begin(), bytes->end(), reinterpret_cast<char*>(&v));
  return v;
}

std::vector<std::string> ProfileKeys::Subkeys(const std::string& path) {
  std::vector<std::string> out;
  Key key(path, false);
  if (!key.get()) return out;
  for (DWORD index = 0;; ++index) {
    char name[256];
    // The call overwrites `size` with the name's length, so it is set back to the full buffer on
    // each round. Key names have at most 255 characters and fit with their zero.
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, size);
  }
  return out;
}

// Subkeys returns a finished list with its handle closed, so deleting does not shift an
// enumeration in progress. The first failure stops the work, and sub-keys deleted before it stay
// deleted.
bool ProfileKeys::DeleteTree(const std::string& path) {
  // The registry deletes only keys without sub-keys: the leaves go first.
  for (const auto& sub : Subkeys(path))
    if (!DeleteTree(path + "\\" + sub)) return false;
  return RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS;
}

}  // namespace platform
