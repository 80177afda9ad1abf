// Helper for the registry tests: writes <count> REG_DWORD values named <prefix><n> under
// HKEY_CURRENT_USER\<key>, creating the key, one RegSetValueExA each. Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/WinRegistry.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    // Open afresh each time so that key creation races with the other writer too.
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, argv[1], 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
      return 3;
    std::string name = std::string(argv[2]) + std::to_string(i);
    DWORD value = static_cast<DWORD>(i);
    LONG rc = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "RegSetValueExA failed: %d\n", static_cast<int>(rc));
      return 4;
    }
  }
  return 0;
}
