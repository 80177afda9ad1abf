// Mail profiles as the platform keeps them, in the registry of the machine root: under the
// current user's key kProfilesKey, one key per profile with one subkey per message store named
// by the store's instance key in lower-case hex. A store's subkey holds its display name
// ("001e3001"), provider ("001e3006"), file path ("001e6700"), provider UID ("0102300c"),
// service UID ("01023d0c"), service name ("001e3d09") and its place in the profile ("Order").
// A personal folders service not yet given its file has a subkey named by its service UID.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace platform {

struct ProfileStoreInfo {
  std::string instance_key;  // 16 bytes
  std::string uid;           // 16 bytes: the store's own UID (PR_PROVIDER_UID)
  std::string service_uid;   // 16 bytes
  std::string display_name;
  std::string provider_display;  // "Personal Folders" for a personal folders file
  std::string path;              // as given: a Windows path ("C:\...\x.pst") or a path of this machine
  bool is_default = false;
};

// A message service of a profile: every store's service, and personal folders services created
// but not yet given their file.
struct ServiceInfo {
  std::string uid;  // 16 bytes (PR_SERVICE_UID)
  std::string service_name;  // "MSPST MS" or "MSEMS"
  std::string display_name;
  bool configured = false;  // has its store
};

struct ProfileInfo {
  std::string name;
  std::string user_name;
  std::string user_address;
  std::vector<ProfileStoreInfo> stores;
};

class Profiles {
 public:
  static constexpr const char* kProfilesKey =
      "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
  static constexpr const char* kPstProvider = "Personal Folders";
  static constexpr const char* kMailboxProvider = "Microsoft Exchange Message Store";
  static constexpr const char* kPstService = "MSPST MS";
  static constexpr const char* kMailboxService = "MSEMS";

  // Creates a profile with its mailbox store ("Mailbox - " + user name), made the default
  // profile when `make_default` or when it is the first. MAPI_E_COLLISION when it exists.
  static HRESULT Create(const std::string& name, const std::string& user_name, const std::string& user_address,
                        bool make_default, std::string* error = nullptr);
  // Adds a personal folders file (created when missing) to a profile.
  static HRESULT AddPersonalFolders(const std::string& profile, const std::string& path,
                                    const std::string& display_name, ProfileStoreInfo* out = nullptr);
  static HRESULT Delete(const std::string& name);

  // Message services of a profile in the order they were added.
  static std::vector<ServiceInfo> Services(const std::string& profile);
  // Adds a personal folders service ("MSPST MS", the only one that can be added) without a file.
  static HRESULT CreateService(const std::string& profile, const std::string& service_name,
                               const std::string& display_name, std::string* uid);
  // Gives a new personal folders service its file (created when missing; a copy of another
  // store's file gets an identity of its own): it becomes a store of the profile.
  static HRESULT ConfigurePersonalFolders(const std::string& profile, const std::string& service_uid,
                                          const std::string& path, const std::string& display_name,
                                          ProfileStoreInfo* out, std::string* error);
  // Removes a service and its store from the profile (not the default store; the file stays).
  static HRESULT DeleteService(const std::string& profile, const std::string& service_uid);
  static bool Load(const std::string& name, ProfileInfo& out);  // name compared ignoring case
  static std::vector<std::string> List();
  static std::string DefaultProfile();
  static void SetDefaultProfile(const std::string& name);

  // Where the database of a store path lives on this machine: a Windows path through the
  // machine's path map (letter case ignored, confined to the machine root), or the Linux path of
  // a mailbox file inside the root. Empty when the path is not valid here.
  static std::filesystem::path StoreFile(const std::string& path);

  // The session the running mail client shares with MAPI_ALLOW_OTHERS: its profile while the
  // publishing process lives.
  static void PublishSharedSession(const std::string& profile);
  static void WithdrawSharedSession();
  static std::string SharedSessionProfile();

  // Chooses a profile for MAPI_LOGON_UI. Without an installed chooser the "Choose Profile"
  // dialog asks the desktop driver when one is present, else the default profile is taken.
  // An empty answer means the user cancelled.
  using Chooser = std::function<std::string(ULONG_PTR parent, const std::vector<std::string>& profiles)>;
  static void SetChooser(Chooser chooser);
  static std::string Choose(ULONG_PTR parent);
};

}  // namespace platform
