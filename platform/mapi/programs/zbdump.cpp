// zbdump: lists the message stores of a mail profile with their folders and, on request, the
// messages in them, for tests, the demo and people looking into a machine root.
//   zbdump [--profile NAME] [--store NAME] [--messages]
// Texts are printed in UTF-8. Exit code 0 when everything was read, 1 when a store or a part of
// one could not be (each shown where it belongs), 2 for a wrong command.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/mapi/MapiObjects.h"

namespace {

using platform::FolderRecord;
using platform::PropMap;
using platform::StoreDb;

// A text as UTF-8, whichever width the store keeps it in.
std::string Text(const PropMap& p, ULONG tag) {
  auto it = p.find(PROP_ID(tag));
  return it == p.end() ? "" : platform::ConvertText(it->second, PT_UNICODE).s;
}

long long Number(const PropMap& p, ULONG tag) {
  auto it = p.find(PROP_ID(tag));
  return it == p.end() ? 0 : it->second.i;
}

std::string Date(const PropMap& p, ULONG tag) {
  auto it = p.find(PROP_ID(tag));
  if (it == p.end()) return "-";
  const time_t t = static_cast<time_t>(it->second.i / 10000000LL - 11644473600LL);
  char buf[32];
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// A part of a damaged store that does not read is shown in its place with the store's text,
// never as an empty or zero one; the result says whether everything was read.
bool DumpFolder(StoreDb& db, int64_t id, int depth, bool messages) {
  std::vector<FolderRecord> kids;
  if (FAILED(db.ListChildren(id, kids))) {
    std::printf("%*s(the folders here cannot be listed: %s)\n", depth * 2, "", db.LastError().c_str());
    return false;
  }
  bool whole = true;
  for (const auto& f : kids) {
    const std::string name = Text(f.props, PR_DISPLAY_NAME);
    int64_t total = 0, unread = 0;
    if (FAILED(db.CountMessages(f.id, total, unread))) {
      std::printf("%*sfolder \"%s\" (its messages cannot be counted: %s)\n", depth * 2, "", name.c_str(),
                  db.LastError().c_str());
      whole = false;
    } else {
      std::printf("%*sfolder \"%s\" (%lld messages, %lld unread)\n", depth * 2, "", name.c_str(),
                  static_cast<long long>(total), static_cast<long long>(unread));
    }
    if (messages) {
      std::vector<int64_t> ids;
      if (FAILED(db.AllMessageIds(f.id, ids))) {
        std::printf("%*s(its messages cannot be listed: %s)\n", depth * 2 + 2, "", db.LastError().c_str());
        whole = false;
      }
      for (int64_t m : ids) {
        PropMap p;
        if (FAILED(db.ReadAllMessageProps(m, p))) {
          std::printf("%*smessage (cannot be read: %s)\n", depth * 2 + 2, "", db.LastError().c_str());
          whole = false;
          continue;
        }
        std::printf("%*smessage %s | from \"%s\" <%s> | to \"%s\" | subject \"%s\" | size %lld | flags 0x%llx | attach %s\n",
                    depth * 2 + 2, "", Date(p, PR_MESSAGE_DELIVERY_TIME).c_str(), Text(p, PR_SENDER_NAME).c_str(),
                    Text(p, PR_SENDER_EMAIL_ADDRESS).c_str(), Text(p, PR_DISPLAY_TO).c_str(), Text(p, PR_SUBJECT).c_str(),
                    Number(p, PR_MESSAGE_SIZE), Number(p, PR_MESSAGE_FLAGS), Number(p, PR_HASATTACH) ? "yes" : "no");
      }
    }
    whole = DumpFolder(db, f.id, depth + 1, messages) && whole;
  }
  return whole;
}

}  // namespace

int main(int argc, char** argv) {
  std::string profile, store;
  bool messages = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--profile" && k + 1 < argc) {
      profile = argv[++k];
    } else if (arg == "--store" && k + 1 < argc) {
      store = argv[++k];
    } else if (arg == "--messages") {
      messages = true;
    } else {
      std::fprintf(stderr, "usage: zbdump [--profile NAME] [--store NAME] [--messages]\n");
      return 2;
    }
  }
  const std::string name = profile.empty() ? platform::Profiles::DefaultProfile() : profile;
  platform::ProfileInfo info;
  if (name.empty() || !platform::Profiles::Load(name, info)) {
    std::fprintf(stderr, "zbdump: there is no mail profile '%s'.\n", name.c_str());
    return 2;
  }
  std::printf("profile \"%s\"\n", info.name.c_str());
  int shown = 0;
  bool whole = true;
  for (const auto& s : info.stores) {
    if (!store.empty() && s.display_name != store) continue;
    ++shown;
    std::printf("store \"%s\" (%s)%s path %s\n", s.display_name.c_str(), s.provider_display.c_str(),
                s.is_default ? " default" : "", s.path.c_str());
    platform::StoreObj* obj = nullptr;
    std::string error;
    if (FAILED(platform::OpenProfileStore(s, false, &obj, &error))) {
      std::printf("  (cannot be opened: %s)\n", error.c_str());
      whole = false;
      continue;
    }
    whole = DumpFolder(*obj->Db(), platform::kIpmSubtree, 1, messages) && whole;
    obj->Release();
  }
  if (!store.empty() && shown == 0) {
    std::fprintf(stderr, "zbdump: the profile has no message store '%s'.\n", store.c_str());
    return 2;
  }
  return whole ? 0 : 1;
}
