// Benchmark of mail delivery into the Inbox of a fresh profile: mboxes of 10,000 and 100,000
// ordinary messages, each beside the floor of GMime alone parsing the same file, with the
// resident memory the delivery reached (it stays flat as the mbox grows); then an mbox of
// 10,000 messages of every kind the delivery tests use (attachments, RTF, other charsets,
// broken MIME). Prints wall and CPU times, messages per second and the CPU-time ratio to GMime.
#include <fcntl.h>
#include <gmime/gmime.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"
#include "tests/platform/mapi/MailFixture.cpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// CPU seconds of this process so far: on a machine busy with other work the wall time of a
// run says little, its CPU time still does.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Resident memory now, in MB.
double ResidentMb() {
  std::ifstream status("/proc/self/statm");
  long pages = 0, resident = 0;
  status >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The floor: GMime reading every message of the mbox and nothing else.
int ParseOnly(const fs::path& mbox) {
  const int fd = ::open(mbox.c_str(), O_RDONLY);
  GMimeStream* stream = g_mime_stream_fs_new(fd);
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
  int n = 0;
  while (!g_mime_parser_eos(parser)) {
    GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
    if (!m) break;
    ++n;
    g_object_unref(m);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return n;
}

struct Run {
  int delivered = 0;
  double seconds = 0, cpu = 0, peak_mb = 0;
};

Run Deliver(const fs::path& mbox, const std::string& folder) {
  std::unique_ptr<platform::MailDelivery> target;
  std::string error;
  Run run;
  if (FAILED(platform::MailDelivery::OpenTarget("Bench", "", folder, target, &error))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  target->SetProgress([&](uint64_t, uint64_t, int) { run.peak_mb = std::max(run.peak_mb, ResidentMb()); });
  platform::DeliveryResult result;
  const auto start = Clock::now();
  const double cpu = CpuSeconds();
  if (FAILED(target->DeliverPath(mbox, result))) std::exit(1);
  run.seconds = Seconds(start);
  run.cpu = CpuSeconds() - cpu;
  run.delivered = result.delivered;
  run.peak_mb = std::max(run.peak_mb, ResidentMb());
  return run;
}

// The floor and the ratio are in CPU time: GMime alone against our delivery.
void Print(const std::string& what, const Run& run, double floor_cpu) {
  std::printf("%-28s %9.2f %9.0f %9.2f %11.0f %9.2f %7.2f %10.1f\n", what.c_str(), run.seconds, run.delivered / run.seconds,
              run.cpu, run.delivered / run.cpu, floor_cpu, run.cpu / floor_cpu, run.peak_mb);
}

}  // namespace

int main(int argc, char** argv) {
  const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;  // 1: 10,000 and 100,000 messages
  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return 1;
  platform::MachineRoot::Use(dir);
  platform::Profiles::Create("Bench", "Bench User", "bench@example.com", true);
  g_mime_init();
  bool ok = true;

  std::printf("%-28s %9s %9s %9s %11s %9s %7s %10s\n", "mbox", "ours (s)", "msg/s", "CPU (s)", "msg/CPU s",
              "GMime (s)", "ratio", "memory MB");
  int folder_number = 0;
  for (int n : {10000 * scale, 100000 * scale}) {
    const fs::path mbox = fs::path(dir) / ("ordinary-" + std::to_string(n) + ".mbox");
    {
      std::ofstream out(mbox, std::ios::binary);
      zbtest::WriteOrdinaryMbox(out, n);
    }
    // Each run into a folder of its own, so neither finds the other's messages.
    const std::string folder = "Bench " + std::to_string(++folder_number);
    {
      std::unique_ptr<platform::MailDelivery> inbox;
      platform::MailDelivery::OpenTarget("Bench", "", "", inbox, nullptr);
      int64_t id = 0;
      inbox->Db()->CreateFolder(platform::kIpmSubtree, folder, "", true, id);
    }
    const Run run = Deliver(mbox, folder);
    const double start = CpuSeconds();
    const int parsed = ParseOnly(mbox);
    const double floor = CpuSeconds() - start;
    Print(std::to_string(n) + " ordinary messages", run, floor);
    ok = ok && run.delivered == n && parsed == n;
    fs::remove(mbox);
  }

  const int varied = 10000 * scale;
  const fs::path mbox = fs::path(dir) / "varied.mbox";
  std::ofstream(mbox, std::ios::binary) << zbtest::FixtureMbox(varied);
  const Run run = Deliver(mbox, "");
  const double start = CpuSeconds();
  ParseOnly(mbox);
  Print(std::to_string(varied) + " varied messages", run, CpuSeconds() - start);
  ok = ok && run.delivered == varied;

  std::error_code ec;
  if (!std::getenv("ZB_KEEP_BENCH_ROOT")) fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
