// The registry primitives behind the profiles: values under HKEY_CURRENT_USER paths. Kept in one
// small unit so that the profiles follow wherever the registry of the machine root lives.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

class ProfileKeys {
 public:
  static bool PutString(const std::string& key, const std::string& name, const std::string& value);
  static bool PutBinary(const std::string& key, const std::string& name, const std::string& bytes);
  static std::optional<std::string> Get(const std::string& key, const std::string& name);
  static std::vector<std::string> Subkeys(const std::string& key);
  static bool DeleteTree(const std::string& key);
};

}  // namespace platform
