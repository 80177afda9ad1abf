// The address book of a mail profile: containers (the "Global Address List" with its
// sub-containers, the profile's "Contacts"), mail users and distribution lists, kept in one
// SQLite database per profile in the machine root. Tests, the demo and tools fill it through
// AddressBook; the MAPI objects of MapiAddrBook.cpp read it.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/mapi/PropValue.h"

namespace platform {

// A person to add: the address type and address are the primary ones; proxies are further
// "TYPE:address" texts (the primary one is added to them when missing).
struct AbPerson {
  std::string display_name;
  std::string address_type = "SMTP";
  std::string address;
  std::vector<std::string> proxies;
  std::string nt_account_sid;  // binary SID, may be empty
  LONG display_type = 0;       // DT_MAILUSER, DT_REMOTE_MAILUSER
};

struct AbContainer {
  int64_t id = 0;
  int64_t parent = 0;  // 0: a top container
  std::string name;
  LONG depth = 1;      // 1 for top containers, their children 2, ...
};

// Address-book entry IDs: 4 flag bytes, the address book's 16-byte UID, the kind (4 bytes) and
// the row number (8 bytes).
enum class AbKind : uint32_t { kRoot = 0, kContainer = 1, kMailUser = 2, kDistList = 3 };

class AddressBookDb {
 public:
  // The address book of `profile` (created with its containers and the profile's user on first
  // use). nullptr with *error when it cannot be opened.
  static std::shared_ptr<AddressBookDb> Open(const std::string& profile, std::string* error = nullptr);
  ~AddressBookDb();

  static std::string EntryIdOf(AbKind kind, int64_t id);
  static bool ParseEntryId(const std::string& eid, AbKind& kind, int64_t& id);

  // Containers below `parent` in hierarchy order (depth first), all levels or direct children.
  HRESULT Containers(int64_t parent, bool all_levels, std::vector<AbContainer>& out);
  HRESULT Container(int64_t id, AbContainer& out);
  // The container of a path of names ("Global Address List\Sales"), compared ignoring case.
  HRESULT FindContainer(const std::string& path, int64_t& id);
  HRESULT AddContainer(int64_t parent, const std::string& name, int64_t& id);  // the existing one when present

  // Every property of an entry (computed ones included), for its container's rows and GetProps.
  HRESULT Entry(AbKind kind, int64_t id, PropMap& out);
  HRESULT Entries(int64_t container, std::vector<PropMap>& out);
  HRESULT Members(int64_t list, std::vector<PropMap>& out);
  // Mail users whose display name or any address equals `text` ignoring case.
  HRESULT Find(const std::string& text, std::vector<PropMap>& out);

  HRESULT AddMailUser(int64_t container, const AbPerson& person, int64_t& id);
  HRESULT AddDistList(int64_t container, const std::string& name, const std::vector<std::string>& member_ids,
                      int64_t& id);

 private:
  AddressBookDb() = default;
  HRESULT Init(const std::string& profile);
  HRESULT Fail(const char* what);
  HRESULT Exec(const char* sql);
  PropMap RowProps(sqlite3_stmt* st);

  std::recursive_mutex mu_;
  sqlite3* db_ = nullptr;
  std::string last_error_;
};

// Filling a profile's address book (tests, the demo and tools).
class AddressBook {
 public:
  static constexpr const char* kGlobalAddressList = "Global Address List";
  static constexpr const char* kContacts = "Contacts";
  // Creates the container path (each missing part below its parent).
  static HRESULT AddContainer(const std::string& profile, const std::string& path);
  static HRESULT AddMailUser(const std::string& profile, const std::string& container_path, const AbPerson& person,
                             std::string* entry_id = nullptr);
  // A list of entries (entry IDs of mail users or lists of this address book).
  static HRESULT AddDistList(const std::string& profile, const std::string& container_path, const std::string& name,
                             const std::vector<std::string>& member_ids, std::string* entry_id = nullptr);
};

}  // namespace platform
