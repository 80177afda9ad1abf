// The registry primitives behind the profiles: values under HKEY_CURRENT_USER paths of the
// machine root's registry. Strings are REG_SZ, bytes REG_BINARY, numbers REG_DWORD.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace platform {

class ProfileKeys {
 public:
  static bool PutString(const std::string& key, const std::string& name, const std::string& value);
  static bool PutBinary(const std::string& key, const std::string& name, const std::string& bytes);
  static bool PutDword(const std::string& key, const std::string& name, DWORD value);
  // The value's bytes (a string without its terminating zero); nullopt when key or value is missing.
  static std::optional<std::string> Get(const std::string& key, const std::string& name);
  static std::optional<DWORD> GetDword(const std::string& key, const std::string& name);
  // Sub-key names in the registry's enumeration order (upper-cased name order).
  static std::vector<std::string> Subkeys(const std::string& key);
  static bool DeleteTree(const std::string& key);
};

}  // namespace platform
