// Profiles in the registry of the machine root, their stores' files, the shared session of the
// mail client and the profile chooser.
#include "platform/mapi/Profiles.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <random>

#include "platform/mapi/MapiDefs.h"
#include "platform/mapi/MapiDialogs.h"
#include "platform/mapi/ProfileKeys.h"
#include "platform/mapi/StoreDb.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/RuntimeDialog.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Two lower-case digits per byte, high half first: the byte 0xAF gives "af", and a 16-byte UID
// gives 32 characters. The bytes are read as unsigned because a negative char would index outside
// the digits.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Makes the 16-byte identifiers of stores and services from two 64-bit draws. The generator is
// shared by all threads, hence the lock; the process id in the seed keeps two processes apart even
// if their random devices gave the same number.
std::string Random16() {
  static std::mutex mu;
  static std::mt19937_64 gen{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  std::lock_guard<std::mutex> lock(mu);
  std::string out;
  for (int k = 0; k < 2; ++k) {
    uint64_t v = gen();
    for (int b = 0; b < 8; ++b) out += static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  return out;
}

// The name goes into the key path unchecked, so a backslash in it would address a deeper key.
// Create refuses such names for this reason.
std::string ProfileKey(const std::string& name) { return std::string(Profiles::kProfilesKey) + "\\" + name; }

// Changes ASCII letters and nothing else, so two names that differ in the case of an accented
// letter count as different.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The profile's own spelling of a name given in any case; empty when there is none.
std::string FindProfile(const std::string& name) {
  for (const auto& p : ProfileKeys::Subkeys(Profiles::kProfilesKey))
    if (Upper(p) == Upper(name)) return p;
  return "";
}

// Stores keep the order they were added in (the registry lists keys by name).
constexpr const char* kOrderValue = "Order";

// One more than the highest place in use, starting at 1: places 1, 2 and 5 give 6. Gaps are not
// filled, so a store added later sorts behind the ones already there. A subkey without a place
// counts as 0.
DWORD NextOrder(const std::string& profile) {
  DWORD next = 1;
  for (const auto& sub : ProfileKeys::Subkeys(ProfileKey(profile)))
    next = std::max<DWORD>(next, ProfileKeys::GetDword(ProfileKey(profile) + "\\" + sub, kOrderValue).value_or(0) + 1);
  return next;
}

// The registry value names of a store's or service's key.
constexpr const char* kServiceNameValue = "001e3d09";
constexpr const char* kServiceUidValue = "01023d0c";
constexpr const char* kDisplayNameValue = "001e3001";

std::string ServiceNameOf(const std::string& provider) {
  return provider == Profiles::kPstProvider ? Profiles::kPstService : Profiles::kMailboxService;
}

// Opens or creates the store file first and writes the registry afterwards, so a file that cannot
// be opened leaves no subkey behind. `profile` must be in the profile's own spelling, and an empty
// `service_uid` asks for a new one. `out` is filled on success alone.
HRESULT AddStore(const std::string& profile, const std::string& path, const std::string& display_name,
                 const std::string& provider, bool is_default, const std::string& service_uid,
                 ProfileStoreInfo* out) {
  std::string error;
  const fs::path file = Profiles::StoreFile(path);
  if (file.empty()) return MAPI_E_INVALID_PARAMETER;
  auto db = StoreDb::Open(file, true, display_name, &error);
  if (!db) return MAPI_E_DISK_ERROR;
  // A file copied from another store (a template) would share its identity: it gets its own.
  ProfileInfo current;
  // While Create runs, the profile's key already exists with its user values, so this loads a
  // profile with no stores and the loop finds no clash.
  if (Profiles::Load(profile, current)) {
    for (const auto& s : current.stores) {
      // An equal UID means one of two things: the profile already holds this very file, which is
      // refused, or the file is a copy of a store it holds, which is given a new UID.
      if (s.uid != db->Uid()) continue;
      if (Profiles::StoreFile(s.path) == file) return MAPI_E_COLLISION;  // the same file twice
      if (FAILED(db->Rekey())) return MAPI_E_DISK_ERROR;
      break;
    }
  }
  ProfileStoreInfo info;
  info.instance_key = Random16();
  // Read after the possible Rekey, so that the profile records the UID the file now has.
  info.uid = db->Uid();
  info.service_uid = service_uid.empty() ? Random16() : service_uid;
  info.display_name = display_name;
  info.provider_display = provider;
  info.path = path;
  info.is_default = is_default;
  const std::string key = ProfileKey(profile) + "\\" + Hex(info.instance_key);
  // The chain stops at the first failed write. NextOrder runs last, when the new subkey exists but
  // has no place yet; it counts as 0 and does not disturb the result, so next to a mailbox at
  // place 1 the new store gets 2.
  bool ok = ProfileKeys::PutString(key, kDisplayNameValue, display_name) &&
            ProfileKeys::PutString(key, "001e3006", provider) && ProfileKeys::PutString(key, "001e6700", path) &&
            ProfileKeys::PutBinary(key, "0102300c", info.uid) &&
            ProfileKeys::PutBinary(key, kServiceUidValue, info.service_uid) &&
            ProfileKeys::PutString(key, kServiceNameValue, ServiceNameOf(provider)) &&
            ProfileKeys::PutBinary(key, "01020ff6", info.instance_key) &&
            ProfileKeys::PutDword(key, kOrderValue, NextOrder(profile));
  // The default store is recorded by the name of its subkey, the instance key in hex. Load and
  // DeleteService recognise it by comparing that name.
  if (ok && is_default) ok = ProfileKeys::PutString(ProfileKey(profile), "DefaultStore", Hex(info.instance_key));
  if (!ok) return MAPI_E_CALL_FAILED;
  if (out) *out = info;
  return S_OK;
}

std::mutex& ChooserLock() {
  static std::mutex mu;
  return mu;
}
// Allocated once and not destroyed, so the chooser stays usable while other static objects are
// torn down at exit. Read and write it under ChooserLock.
Profiles::Chooser& ChooserSlot() {
  static Profiles::Chooser* c = new Profiles::Chooser();
  return *c;
}

fs::path SharedSessionFile() { return MachineRoot::Path() / "mapi" / "shared_session"; }

}  // namespace

fs::path Profiles::StoreFile(const std::string& path) {
  // The profile's own mailbox files lie in the machine root under their Linux path; every other
  // path is a Windows path of the machine, confined to it.
  std::error_code ec;
  // Resolves symbolic links in the part of the root that exists and accepts a tail that does not
  // exist yet.
  const fs::path root = fs::weakly_canonical(MachineRoot::Path(), ec);
  // Dots are folded before the containment test. With the root "/r", the path "/r/mapi/../../x"
  // becomes "/x", which is "../x" relative to the root and so is not taken as a mailbox file.
  const fs::path direct = fs::path(path).lexically_normal();
  if (!path.empty() && path[0] == '/') {
    // A relative path starting with ".." lies outside the root, and "." is the root directory
    // itself; neither can be a store file, so both go on to the Windows path map.
    auto rel = direct.lexically_relative(root);
    if (!rel.empty() && *rel.begin() != ".." && rel.string() != ".") return direct;
  }
  fs::path out;
  // An empty result is how callers learn that the path is invalid; AddStore turns it into
  // MAPI_E_INVALID_PARAMETER.
  if (MapPath(path, &out) != ERROR_SUCCESS) return fs::path();
  return out;
}

// The order matters: the user values are written first, which brings the profile's key into being,
// then AddStore puts the mailbox beneath it. If the mailbox fails, the whole key is removed again.
HRESULT Profiles::Create(const std::string& name, const std::string& user_name, const std::string& user_address,
                         bool make_default, std::string* error) {
  if (name.empty() || name.find('\\') != std::string::npos) {
    if (error) *error = "A profile name must not be empty or hold a backslash.";
    return MAPI_E_INVALID_PARAMETER;
  }
  if (!FindProfile(name).empty()) {
    if (error) *error = "The profile '" + name + "' already exists.";
    return MAPI_E_COLLISION;
  }
  // Asked before the new key is written; afterwards the list would hold the new profile and could
  // not be empty.
  const bool first = List().empty();
  const std::string key = ProfileKey(name);
  if (!ProfileKeys::PutString(key, "UserName", user_name) || !ProfileKeys::PutString(key, "UserAddress", user_address))
    return MAPI_E_CALL_FAILED;
  // The random name keeps mailboxes of different profiles apart. The full Linux path is what the
  // registry stores, and StoreFile accepts it because it lies inside the root.
  const fs::path file = MachineRoot::Path() / "mapi" / "stores" / (Hex(Random16()) + ".zbstore");
  HRESULT hr = AddStore(name, file.string(), "Mailbox - " + user_name, kMailboxProvider, true, "", nullptr);
  if (FAILED(hr)) {
    if (error) *error = "The mailbox store of the profile could not be created.";
    // Without this a half-made profile would stay listed, and a second attempt with the same name
    // would end in MAPI_E_COLLISION.
    ProfileKeys::DeleteTree(key);
    return hr;
  }
  if (make_default || first) SetDefaultProfile(name);
  return S_OK;
}

// The name is first turned into the profile's own spelling. The empty service UID makes AddStore
// create a service together with the store, already configured.
HRESULT Profiles::AddPersonalFolders(const std::string& profile, const std::string& path,
                                     const std::string& display_name, ProfileStoreInfo* out) {
  const std::string name = FindProfile(profile);
  if (name.empty()) return MAPI_E_NOT_FOUND;
  return AddStore(name, path, display_name, kPstProvider, false, "", out);
}

// Unlike Load, this also lists services that have no file yet, since a subkey needs just a 16-byte
// service UID to appear here.
std::vector<ServiceInfo> Profiles::Services(const std::string& profile) {
  std::vector<ServiceInfo> out;
  const std::string name = FindProfile(profile);
  if (name.empty()) return out;
  std::vector<std::pair<DWORD, ServiceInfo>> found;
  for (const auto& sub : ProfileKeys::Subkeys(ProfileKey(name))) {
    const std::string key = ProfileKey(name) + "\\" + sub;
    ServiceInfo s;
    s.uid = ProfileKeys::Get(key, kServiceUidValue).value_or("");
    if (s.uid.size() != 16) continue;
    // A subkey that names no service is taken as the mailbox service.
    s.service_name = ProfileKeys::Get(key, kServiceNameValue).value_or(kMailboxService);
    s.display_name = ProfileKeys::Get(key, kDisplayNameValue).value_or("");
    // The instance key tells the two kinds of subkey apart: AddStore writes one, CreateService
    // does not.
    s.configured = ProfileKeys::Get(key, "01020ff6").has_value();
    found.emplace_back(ProfileKeys::GetDword(key, kOrderValue).value_or(0), std::move(s));
  }
  // The registry lists subkeys by name, so they are put back in the order of their places;
  // services with equal places keep the registry's order.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

HRESULT Profiles::CreateService(const std::string& profile, const std::string& service_name,
                                const std::string& display_name, std::string* uid) {
  const std::string name = FindProfile(profile);
  if (name.empty()) return MAPI_E_NOT_FOUND;
  if (Upper(service_name) != Upper(kPstService)) return MAPI_E_NOT_FOUND;  // the one service that can be added
  const std::string service_uid = Random16();
  // Not configured yet: a key of its own, named by the service UID, until it has a file.
  const std::string key = ProfileKey(name) + "\\" + Hex(service_uid);
  // No instance key and no provider UID are written. That makes Services report the service as not
  // configured and Load leave it out of the stores.
  bool ok = ProfileKeys::PutBinary(key, kServiceUidValue, service_uid) &&
            ProfileKeys::PutString(key, kServiceNameValue, kPstService) &&
            ProfileKeys::PutString(key, kDisplayNameValue, display_name) &&
            ProfileKeys::PutDword(key, kOrderValue, NextOrder(name));
  if (!ok) return MAPI_E_CALL_FAILED;
  if (uid) *uid = service_uid;
  return S_OK;
}

// Configuring replaces one subkey by another: AddStore writes a store subkey, named by a new
// instance key, that carries the same service UID, and then the placeholder named by the service
// UID is deleted. Callers can go on using the UID they got from CreateService.
HRESULT Profiles::ConfigurePersonalFolders(const std::string& profile, const std::string& service_uid,
                                           const std::string& path, const std::string& display_name,
                                           ProfileStoreInfo* out, std::string* error) {
  const std::string name = FindProfile(profile);
  if (name.empty()) return MAPI_E_NOT_FOUND;
  auto fail = [&](HRESULT hr, const std::string& text) {
    if (error) *error = text;
    return hr;
  };
  for (const auto& s : Services(name)) {
    if (s.uid != service_uid) continue;
    if (s.service_name != kPstService) return fail(MAPI_E_NO_SUPPORT, "Only a personal folders service can be configured.");
    if (s.configured) return fail(MAPI_E_NO_SUPPORT, "The personal folders service already has its file.");
    if (path.empty()) return fail(MAPI_E_INVALID_PARAMETER, "A personal folders file needs a path.");
    if (StoreFile(path).empty()) return fail(MAPI_E_INVALID_PARAMETER, "The path '" + path + "' is not valid.");
    // The placeholder still exists here and its place counts: with the mailbox at 1 and the
    // placeholder at 2, the store gets 3. An empty display name falls back to the one given when
    // the service was created.
    HRESULT hr = AddStore(name, path, display_name.empty() ? s.display_name : display_name, kPstProvider, false,
                          service_uid, out);
    if (hr == MAPI_E_COLLISION) return fail(hr, "The file '" + path + "' is already in the profile.");
    if (FAILED(hr)) return fail(hr, "The personal folders file '" + path + "' could not be created or opened.");
    // Deleted once the store is in the profile; after a failure the placeholder remains and the
    // service can be configured again.
    ProfileKeys::DeleteTree(ProfileKey(name) + "\\" + Hex(service_uid));
    return S_OK;
  }
  return fail(MAPI_E_NOT_FOUND, "The profile has no such message service.");
}

// Works for configured and unconfigured services alike, because both kinds of subkey hold the
// service UID. The subkey of the default store is refused with MAPI_E_NO_ACCESS.
HRESULT Profiles::DeleteService(const std::string& profile, const std::string& service_uid) {
  const std::string name = FindProfile(profile);
  if (name.empty()) return MAPI_E_NOT_FOUND;
  const std::string default_store = ProfileKeys::Get(ProfileKey(name), "DefaultStore").value_or("");
  for (const auto& sub : ProfileKeys::Subkeys(ProfileKey(name))) {
    const std::string key = ProfileKey(name) + "\\" + sub;
    if (ProfileKeys::Get(key, kServiceUidValue).value_or("") != service_uid) continue;
    if (Upper(sub) == Upper(default_store)) return MAPI_E_NO_ACCESS;  // the mailbox stays
    // The file stays on disk, as when a personal folders service is removed from a profile.
    return ProfileKeys::DeleteTree(key) ? S_OK : MAPI_E_CALL_FAILED;
  }
  return MAPI_E_NOT_FOUND;
}

// Removes the registry keys and leaves the store files on disk. The recorded default name is not
// cleared here; DefaultProfile checks that the name still exists.
HRESULT Profiles::Delete(const std::string& name) {
  const std::string found = FindProfile(name);
  if (found.empty()) return MAPI_E_NOT_FOUND;
  return ProfileKeys::DeleteTree(ProfileKey(found)) ? S_OK : MAPI_E_CALL_FAILED;
}

// `out` is left untouched when there is no such profile, and is otherwise reset first, so nothing
// from an earlier load remains.
bool Profiles::Load(const std::string& name, ProfileInfo& out) {
  const std::string found = FindProfile(name);
  if (found.empty()) return false;
  const std::string key = ProfileKey(found);
  out = ProfileInfo();
  out.name = found;
  out.user_name = ProfileKeys::Get(key, "UserName").value_or("");
  out.user_address = ProfileKeys::Get(key, "UserAddress").value_or("");
  const std::string default_store = ProfileKeys::Get(key, "DefaultStore").value_or("");
  // Runs parallel to `out.stores`: entry k is the place of store k, so both must grow together and
  // a skipped subkey must add to neither.
  std::vector<DWORD> order;
  for (const auto& sub : ProfileKeys::Subkeys(key)) {
    const std::string skey = key + "\\" + sub;
    ProfileStoreInfo s;
    s.instance_key = ProfileKeys::Get(skey, "01020ff6").value_or("");
    s.uid = ProfileKeys::Get(skey, "0102300c").value_or("");
    // Services that have no file yet are dropped here, as they have neither identifier.
    if (s.uid.size() != 16 || s.instance_key.size() != 16) continue;
    s.service_uid = ProfileKeys::Get(skey, "01023d0c").value_or("");
    s.display_name = ProfileKeys::Get(skey, "001e3001").value_or("");
    s.provider_display = ProfileKeys::Get(skey, "001e3006").value_or("");
    s.path = ProfileKeys::Get(skey, "001e6700").value_or("");
    s.is_default = Upper(sub) == Upper(default_store);
    order.push_back(ProfileKeys::GetDword(skey, kOrderValue).value_or(0));
    out.stores.push_back(std::move(s));
  }
  // Indexes are sorted instead of the stores, because moving the stores would break their match
  // with `order`. Places 3, 1, 2 give the index list 1, 2, 0.
  std::vector<size_t> index(out.stores.size());
  for (size_t k = 0; k < index.size(); ++k) index[k] = k;
  std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) { return order[a] < order[b]; });
  std::vector<ProfileStoreInfo> sorted;
  for (size_t k : index) sorted.push_back(std::move(out.stores[k]));
  out.stores = std::move(sorted);
  return true;
}

std::vector<std::string> Profiles::List() { return ProfileKeys::Subkeys(kProfilesKey); }

// The recorded name may belong to a profile that was deleted since; it then counts as no default.
// Otherwise the result has the profile's own spelling.
std::string Profiles::DefaultProfile() {
  std::string name = ProfileKeys::Get(kProfilesKey, "DefaultProfile").value_or("");
  return FindProfile(name).empty() ? "" : FindProfile(name);
}

void Profiles::SetDefaultProfile(const std::string& name) { ProfileKeys::PutString(kProfilesKey, "DefaultProfile", name); }

// The session is written to a temporary file and renamed over the shared one, so a reader in
// another process sees the old content or the new, not half of it.
void Profiles::PublishSharedSession(const std::string& profile) {
  std::error_code ec;
  fs::create_directories(SharedSessionFile().parent_path(), ec);
  // Kept in the same directory, since a rename cannot cross file systems; the process id keeps two
  // publishing processes from writing the same file.
  const fs::path tmp = SharedSessionFile().string() + "." + std::to_string(::getpid());
  {
    // The surrounding block closes the stream, which flushes it, before the rename makes the file
    // visible.
    std::ofstream out(tmp, std::ios::trunc);
    out << ::getpid() << '\n' << profile << '\n';
  }
  fs::rename(tmp, SharedSessionFile(), ec);
}

// Removes the file just when it holds this process's id, so a session published later by another
// client survives. A missing or unreadable file leaves `pid` at 0, which matches no process here.
void Profiles::WithdrawSharedSession() {
  std::ifstream in(SharedSessionFile());
  long pid = 0;
  in >> pid;
  in.close();
  std::error_code ec;
  if (pid == ::getpid()) fs::remove(SharedSessionFile(), ec);
}

// Signal 0 delivers nothing and just tests whether the process exists; EPERM means that it exists
// under another user, so it counts as alive. Ids of zero or below are refused first because kill
// would take them as process groups.
std::string Profiles::SharedSessionProfile() {
  std::ifstream in(SharedSessionFile());
  long pid = 0;
  std::string profile;
  if (!(in >> pid)) return "";
  // Reading the number stops in front of the line break; without skipping it, getline would return
  // an empty profile name.
  in.ignore(1);
  std::getline(in, profile);
  // A client that ended without withdrawing shares nothing any more.
  if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return "";
  return profile;
}

void Profiles::SetChooser(Chooser chooser) {
  std::lock_guard<std::mutex> lock(ChooserLock());
  ChooserSlot() = std::move(chooser);
}

std::string Profiles::Choose(ULONG_PTR parent) {
  Chooser chooser;
  {
    // The chooser is copied under the lock and called outside it, so it may take its time with the
    // user, or call SetChooser itself, without a deadlock.
    std::lock_guard<std::mutex> lock(ChooserLock());
    chooser = ChooserSlot();
  }
  if (chooser) return chooser(parent, List());
  // No chooser installed: the chooser dialog when a driver answers dialogs, else the default.
  if (AnyDesktopDriver()) return RunProfileDialog(reinterpret_cast<HWND>(parent), List(), DefaultProfile());
  return DefaultProfile();
}

}  // namespace platform
