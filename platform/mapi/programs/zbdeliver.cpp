// zbdeliver: puts Internet mail (.eml files, mbox files, Maildir folders) into a folder of a mail
// profile's message store in the machine root named by ZB_MACHINE_ROOT.
//   zbdeliver [--profile NAME] [--store NAME] [--folder PATH] [--keep-duplicates] SOURCE...
// Each source's line is printed as soon as it is done; on a terminal a large mbox shows its
// progress. Exit code 0 when every message was delivered (or was there already), 1 when some
// were refused, 2 when nothing could be or the store failed (the messages after its failure are
// counted as not reached).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mapi/MailDelivery.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zbdeliver [--profile NAME] [--store NAME] [--folder PATH] [--keep-duplicates] SOURCE...\n"
               "  SOURCE: an RFC 5322 message file, an mbox file or a Maildir folder.\n"
               "  Without --profile the default profile, without --store its default store,\n"
               "  without --folder the Inbox. A message already in the folder (same Message-ID\n"
               "  and size) is skipped unless --keep-duplicates is given.\n");
  return 2;
}

// Files from this size on show their progress on a terminal.
constexpr uint64_t kLargeFile = 8u << 20;

}  // namespace

int main(int argc, char** argv) {
  std::string profile, store, folder;
  bool keep_duplicates = false;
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
    if (arg == "--keep-duplicates") {
      keep_duplicates = true;
      continue;
    }
    if (arg != "--profile" && arg != "--store" && arg != "--folder") sources.push_back(arg);
  }
  if (sources.empty()) return Usage();

  std::unique_ptr<platform::MailDelivery> delivery;
  std::string error;
  if (FAILED(platform::MailDelivery::OpenTarget(profile, store, folder, delivery, &error))) {
    std::fprintf(stderr, "zbdeliver: %s\n", error.c_str());
    return 2;
  }
  delivery->SetKeepDuplicates(keep_duplicates);
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  std::string current;
  bool progress_shown = false;
  auto last_shown = std::chrono::steady_clock::now();
  if (terminal) {
    delivery->SetProgress([&](uint64_t done, uint64_t total, int delivered) {
      const auto now = std::chrono::steady_clock::now();
      if (total < kLargeFile || now - last_shown < std::chrono::milliseconds(200)) return;
      last_shown = now;
      progress_shown = true;
      std::fprintf(stderr, "\r%s: %3d%%, %d delivered", current.c_str(), static_cast<int>(done * 100 / total), delivered);
      std::fflush(stderr);
    });
  }

  int delivered = 0, refused = 0;
  bool store_failed = false;
  for (const auto& source : sources) {
    current = source;
    platform::DeliveryResult result;
    HRESULT hr = delivery->DeliverPath(source, result);
    if (progress_shown) std::fprintf(stderr, "\r\033[K");
    progress_shown = false;
    for (const auto& p : result.problems) std::fprintf(stderr, "zbdeliver: %s\n", p.c_str());
    std::string line = source + ": " + std::to_string(result.delivered) + " delivered, " + std::to_string(result.refused) +
                       " refused";
    if (result.skipped) line += ", " + std::to_string(result.skipped) + " skipped (already in the folder)";
    if (result.truncated) line += ", " + std::to_string(result.truncated) + " cut short";
    if (result.not_reached) line += ", " + std::to_string(result.not_reached) + " not reached (the message store failed)";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);  // each line as its source is done, also into a pipe or file
    delivered += result.delivered;
    refused += result.refused;
    // A store that stops writing fails the run, but the sources after it are still read so that
    // their messages are counted as not reached; a bad source fails only itself.
    if (FAILED(hr) && hr != MAPI_E_NOT_FOUND && hr != MAPI_E_INVALID_PARAMETER) store_failed = true;
  }
  if (store_failed || delivered == 0) return refused || store_failed ? 2 : 0;
  return refused ? 1 : 0;
}
