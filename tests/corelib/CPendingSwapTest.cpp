// The copies a swap leaves beside a program: those of a writer whose process has ended go, those
// of a process that still runs (this one's included) and names of any other form stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "corelib/CPendingSwap.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinThreads.h"
#include "support/TestRoot.h"
#include "tests/corelib/StartedProgram.h"

namespace {

namespace fs = std::filesystem;

const char kFolder[] = "C:\\Zorbel\\";

TEST(CPendingSwapTest, OnlyTheCopiesOfEndedWritersAreRemoved) {
  zbtest::ScopedTestRoot root;
  fs::path folder;
  ASSERT_EQ(platform::MapPath(kFolder, &folder), DWORD(ERROR_SUCCESS));
  fs::create_directories(folder);
  auto ended = std::make_unique<zbtest::StartedProgram>("idle_program", "C:\\Other\\Ended.exe");
  const std::string gone = std::to_string(ended->ProcessId());
  ended.reset();  // killed, as a crash ends a writer
  zbtest::StartedProgram running("idle_program", "C:\\Other\\Running.exe");
  const std::string live = std::to_string(running.ProcessId());
  const std::string self = std::to_string(::GetCurrentProcessId());

  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"KLVSZB." + gone + "-17.tmp", true},
      {"klvszb." + gone + "-17.TMP", true},
      {"KLVSZB." + live + "-17.tmp", false},
      {"KLVSZB." + self + "-17.tmp", false},
      {"KLVSZB." + gone + ".tmp", false},
      {"KLVSZB." + gone + "-x.tmp", false},
      {"KLVSZB.-" + gone + ".tmp", false},
      {"KLVSZB." + gone + "-17.tmp.txt", false},
      {"KLVSZB.99999999999-17.tmp", false},
      {"ZBExt." + gone + "-17.tmp", false},  // another program's copy
      {"KLVSZB.exe", false},
  };
  for (const auto& c : cases) std::ofstream(folder / c.name) << "copy";
  CPendingSwap swap(kFolder, "KLVSZB.exe");
  swap.RemoveLeftovers();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;

  CPendingSwap library(kFolder, "ZBExt.dll");
  library.RemoveLeftovers();
  EXPECT_FALSE(fs::exists(folder / ("ZBExt." + gone + "-17.tmp")));
}

}  // namespace
