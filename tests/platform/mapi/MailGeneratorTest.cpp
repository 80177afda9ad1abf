// The mailbox generator: the same seed gives the same mailbox, and what it writes is mail that
// delivery takes whole, with the mix of kinds and states the demo relies on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MapiTestSupport.h"
#include "support/TestRoot.h"

namespace fs = std::filesystem;

namespace {

std::string Tool(const std::string& name) { return std::string(ZB_BINARY_DIR) + "/bin/" + name; }

// Runs the command through the shell with its error output mixed into the normal output. Gives the
// exit code, or -1 when it could not be started or did not exit normally. The pipe is read to its
// end even when no output is wanted, so the program is not held up by a full pipe.
int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    if (output) output->append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string, so the exit codes of the generator are
// checked before contents are compared.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts matches that do not overlap; `what` must not be empty, or the search would stay at one
// place for ever.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(MailGeneratorTest, SameSeedSameMailboxAndDeliveryTakesItWhole) {
  zbtest::ScopedTestRoot root;
  const fs::path a = root.Path() / "a.mbox", b = root.Path() / "b.mbox", c = root.Path() / "c.mbox",
                 sent = root.Path() / "sent.mbox";
  // Everything but the seed is shared by the three runs. Only the first also writes sent mail,
  // which must not change the main mailbox.
  const std::string gen = Tool("zbmailgen") + " --count 400 --years 2 --end 2025-06-30 ";
  ASSERT_EQ(RunCommand(gen + "--seed 7 --sent " + sent.string() + " " + a.string()), 0);
  ASSERT_EQ(RunCommand(gen + "--seed 7 " + b.string()), 0);
  ASSERT_EQ(RunCommand(gen + "--seed 8 " + c.string()), 0);
  const std::string mail = Read(a);
  EXPECT_EQ(mail, Read(b));
  EXPECT_NE(mail, Read(c));

  // The colon keeps the mbox separator lines, "From " with a space, out of the count.
  EXPECT_EQ(Count(mail, "\nFrom: "), 400u);
  EXPECT_GT(Count(mail, "Status: RO\n"), 200u);  // mostly read
  EXPECT_GT(Count(mail, "Status: O\n"), 0u);
  EXPECT_GT(Count(mail, "List-Id: "), 0u);
  EXPECT_GT(Count(mail, "Content-Disposition: attachment"), 0u);
  EXPECT_GT(Count(mail, "@cheap-pills.example>") + Count(mail, "@lucky-draw.example>"), 0u);
  EXPECT_EQ(Count(mail, " 2022 "), 0u);  // two years up to the end date
  EXPECT_EQ(Count(mail, " 2026 "), 0u);
  EXPECT_GT(Count(mail, " 2023 "), 0u);
  EXPECT_GT(Count(Read(sent), "\nFrom: Sam Taylor"), 0u);

  // The session is closed again before zbdeliver, a process of its own, opens the profile by name.
  LPMAPISESSION session = zbtest::LogonTestProfile();
  ASSERT_NE(session, nullptr);
  session->Release();
  MAPIUninitialize();
  std::string out;
  EXPECT_EQ(RunCommand(Tool("zbdeliver") + " --profile Test " + a.string(), &out), 0) << out;
  EXPECT_NE(out.find("400 delivered, 0 refused"), std::string::npos) << out;
}

TEST(MailGeneratorTest, BadArgumentsAreRefused) {
  // In order: no output file, a zero count, text after a number, a month 13, an option without its
  // value and an unknown option.
  for (const char* args : {"", "--count 0 x.mbox", "--count 12x x.mbox", "--end 2025-13-01 x.mbox", "--seed", "--bogus x"})
    EXPECT_EQ(RunCommand(Tool("zbmailgen") + " " + args), 2) << args;
}

}  // namespace
