// zbprofile: mail profiles and their address books in the machine root named by
// ZB_MACHINE_ROOT, for tests, the demo and people setting up a machine.
//   zbprofile list
//   zbprofile create PROFILE "USER NAME" USER-ADDRESS [--default]
//   zbprofile add-pst PROFILE WINDOWS-PATH DISPLAY-NAME
//   zbprofile add-person PROFILE CONTAINER-PATH "DISPLAY NAME" ADDRESS [TYPE:PROXY...]
//   zbprofile add-list PROFILE CONTAINER-PATH "LIST NAME" MEMBER-ADDRESS...
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mapi/AddressBook.h"
#include "platform/mapi/MapiDefs.h"
#include "platform/mapi/Profiles.h"

namespace {

// Dispatches one command line to the profile and address book classes. main copies the arguments
// into strings and picks a branch by the command word and the exact or least argument count. The
// commands that change something hand their HRESULT to Done, which prints a message on failure and
// turns the result into exit code 0 or 1. A command line that fits no branch ends in Usage with
// exit code 2.
int Usage() {
  std::fprintf(stderr,
               "usage: zbprofile list\n"
               "       zbprofile create PROFILE \"USER NAME\" USER-ADDRESS [--default]\n"
               "       zbprofile add-pst PROFILE WINDOWS-PATH DISPLAY-NAME\n"
               "       zbprofile add-person PROFILE CONTAINER-PATH \"DISPLAY NAME\" ADDRESS [TYPE:PROXY...]\n"
               "       zbprofile add-list PROFILE CONTAINER-PATH \"LIST NAME\" MEMBER-ADDRESS...\n");
  return 2;
}

int Done(HRESULT hr, const std::string& what) {
  if (SUCCEEDED(hr)) return 0;
  std::fprintf(stderr, "zbprofile: %s (%x)\n", what.c_str(), static_cast<unsigned>(hr));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) return Usage();
  const std::string& cmd = a[0];
  if (cmd == "list" && a.size() == 1) {
    const std::string def = platform::Profiles::DefaultProfile();
    for (const auto& name : platform::Profiles::List()) {
      platform::ProfileInfo info;
      // A profile that does not load is left out of the listing without a message, and the exit
      // code stays 0.
      if (!platform::Profiles::Load(name, info)) continue;
      std::printf("profile \"%s\"%s user \"%s\" <%s>\n", info.name.c_str(), name == def ? " default" : "",
                  info.user_name.c_str(), info.user_address.c_str());
      for (const auto& s : info.stores)
        std::printf("  store \"%s\" (%s)%s %s\n", s.display_name.c_str(), s.provider_display.c_str(),
                    s.is_default ? " default" : "", s.path.c_str());
    }
    return 0;
  }
  if (cmd == "create" && (a.size() == 4 || (a.size() == 5 && a[4] == "--default"))) {
    std::string error;
    // The condition above admits a fifth string only if it is --default, so the count alone can
    // carry the flag.
    HRESULT hr = platform::Profiles::Create(a[1], a[2], a[3], a.size() == 5, &error);
    return Done(hr, error.empty() ? "the profile could not be created." : error);
  }
  if (cmd == "add-pst" && a.size() == 4)
    return Done(platform::Profiles::AddPersonalFolders(a[1], a[2], a[3]),
                "the personal folders file '" + a[2] + "' could not be added to the profile '" + a[1] + "'.");
  if (cmd == "add-person" && a.size() >= 5) {
    platform::AbPerson p;
    p.display_name = a[3];
    p.address = a[4];
    // Proxies start at a[5]; with exactly five strings the range is empty and the person gets
    // none.
    p.proxies.assign(a.begin() + 5, a.end());
    return Done(platform::AddressBook::AddMailUser(a[1], a[2], p),
                "'" + a[3] + "' could not be added to the address book of '" + a[1] + "'.");
  }
  if (cmd == "add-list" && a.size() >= 4) {
    auto db = platform::AddressBookDb::Open(a[1]);
    if (!db) return Done(MAPI_E_NOT_FOUND, "there is no mail profile '" + a[1] + "'.");
    std::vector<std::string> members;
    // Every member is looked up before AddDistList runs, so one bad address ends the command with
    // no list added. With four strings the loop is skipped and the list is created without
    // members.
    for (size_t k = 4; k < a.size(); ++k) {
      std::vector<platform::PropMap> found;
      db->Find(a[k], found);
      // No match and several matches are both refused, which also guarantees that found[0] exists
      // below.
      if (found.size() != 1) return Done(MAPI_E_NOT_FOUND, "'" + a[k] + "' names no single entry of the address book.");
      members.push_back(found[0][PROP_ID(PR_ENTRYID)].s);
    }
    return Done(platform::AddressBook::AddDistList(a[1], a[2], a[3], members),
                "the list '" + a[3] + "' could not be added to the address book of '" + a[1] + "'.");
  }
  return Usage();
}
