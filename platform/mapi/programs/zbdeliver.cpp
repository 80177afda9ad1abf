// zbdeliver: puts Internet mail (.eml files, mbox files, Maildir folders) into a folder of a mail
// profile's message store in the machine root named by ZB_MACHINE_ROOT.
//   zbdeliver [--profile NAME] [--store NAME] [--folder PATH] SOURCE...
// Exit code 0 when every message was delivered, 1 when some were refused, 2 when nothing could be.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mapi/MailDelivery.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zbdeliver [--profile NAME] [--store NAME] [--folder PATH] SOURCE...\n"
               "  SOURCE: an RFC 5322 message file, an mbox file or a Maildir folder.\n"
               "  Without --profile the default profile, without --store its default store,\n"
               "  without --folder the Inbox.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string profile, store, folder;
  std::vector<std::string> sources;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    auto value = [&](std::string& out) {
      if (k + 1 >= argc) return false;
      out = argv[++k];
      return true;
    };
    if (arg == "--profile" ? !value(profile) : arg == "--store" ? !value(store) : arg == "--folder" ? !value(folder) : false)
      return Usage();
    if (arg == "--help" || arg == "-h") return Usage();
    if (arg != "--profile" && arg != "--store" && arg != "--folder") sources.push_back(arg);
  }
  if (sources.empty()) return Usage();

  std::unique_ptr<platform::MailDelivery> delivery;
  std::string error;
  if (FAILED(platform::MailDelivery::OpenTarget(profile, store, folder, delivery, &error))) {
    std::fprintf(stderr, "zbdeliver: %s\n", error.c_str());
    return 2;
  }
  int delivered = 0, refused = 0;
  bool store_failed = false;
  for (const auto& source : sources) {
    platform::DeliveryResult result;
    HRESULT hr = delivery->DeliverPath(source, result);
    for (const auto& p : result.problems) std::fprintf(stderr, "zbdeliver: %s\n", p.c_str());
    std::printf("%s: %d delivered, %d refused\n", source.c_str(), result.delivered, result.refused);
    delivered += result.delivered;
    refused += result.refused;
    // A store that stops writing ends the run; a bad source only itself.
    if (FAILED(hr) && hr != MAPI_E_NOT_FOUND && hr != MAPI_E_INVALID_PARAMETER) {
      store_failed = true;
      break;
    }
  }
  std::fflush(stdout);
  if (store_failed || delivered == 0) return refused || store_failed ? 2 : 0;
  return refused ? 1 : 0;
}
