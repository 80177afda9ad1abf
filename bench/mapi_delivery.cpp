// Benchmark of mail delivery: an mbox of 10,000 generated messages of every kind the delivery
// tests use (attachments, RTF, other charsets, broken MIME) delivered into the Inbox of a fresh
// profile. Prints the time and the messages per second.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"
#include "tests/platform/mapi/MailFixture.cpp"

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir || n <= 0) return 1;
  platform::MachineRoot::Use(dir);
  platform::Profiles::Create("Bench", "Bench User", "bench@example.com", true);
  const std::filesystem::path mbox = std::filesystem::path(dir) / "bench.mbox";
  std::ofstream(mbox, std::ios::binary) << zbtest::FixtureMbox(n);

  std::unique_ptr<platform::MailDelivery> target;
  std::string error;
  if (FAILED(platform::MailDelivery::OpenTarget("Bench", "", "", target, &error))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  platform::DeliveryResult result;
  const auto start = std::chrono::steady_clock::now();
  HRESULT hr = target->DeliverPath(mbox, result);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("delivered %d of %d messages (%d refused) from an mbox of %.1f MB in %.2f s: %.0f messages per second\n",
              result.delivered, n, result.refused, std::filesystem::file_size(mbox) / 1048576.0, seconds,
              result.delivered / seconds);
  std::error_code ec;
  if (!std::getenv("ZB_KEEP_BENCH_ROOT")) std::filesystem::remove_all(dir, ec);
  return SUCCEEDED(hr) && result.delivered == n ? 0 : 1;
}
