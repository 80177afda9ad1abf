// The demo end to end on a small mailbox given on the command line: the product is installed by
// its setup, the client runs with the windows answered as a user does while the engine lives
// through some days, every message is delivered or named as refused, the tables agree with the
// stores, and the report page shows its charts and links the window pictures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& command, int* code) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  *code = ::pclose(pipe);
  return out;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Depth and name of each folder with mail -> messages, added up over the stores: from the
// demo's "after" column, and from zbdump.
std::map<std::string, long> AfterCounts(const std::string& table) {
  std::map<std::string, long> counts;
  std::stringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    // Folder rows: the after column holds a number.
    if (line.size() < 74 || line[0] != ' ' || !std::isdigit(static_cast<unsigned char>(line[73]))) continue;
    const size_t name = line.find_first_not_of(' ');
    std::string folder = line.substr(name, 44 - name);
    folder.erase(folder.find_last_not_of(' ') + 1);
    if (const long n = std::stol(line.substr(66, 8))) counts[std::to_string(name / 2) + folder] += n;
  }
  return counts;
}

std::map<std::string, long> DumpCounts(const std::string& dump) {
  std::map<std::string, long> counts;
  std::regex row(R"re(^( +)folder "([^"]*)" \((\d+) messages)re");
  std::stringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row) && std::stol(m[3]))
      counts[std::to_string(m[1].length() / 2) + m[2].str()] += std::stol(m[3]);
  }
  return counts;
}

TEST(DemoTest, GivenMailboxIsDeliveredKeptInOrderAndReported) {
  zbtest::ScopedTestRoot root;
  const fs::path dir = root.Path() / "demo";
  const fs::path mail = root.Path() / "mail";
  fs::create_directories(mail / "maildir" / "new");
  fs::create_directories(mail / "maildir" / "cur");
  fs::create_directories(mail / "maildir" / "tmp");
  const std::string bin = std::string(ZB_BINARY_DIR) + "/bin/";
  int code = -1;
  RunCommand(bin + "zbmailgen --seed 7 --count 240 --years 3 --end 2026-12-01 --user jo@kelvanta.example '" +
          (mail / "inbox.mbox").string() + "'",
      &code);
  ASSERT_EQ(code, 0);
  std::ofstream(mail / "maildir" / "new" / "1.eml")
      << "From: Ann <ann@north.example>\r\nSubject: From the Maildir\r\nMessage-ID: <m1@north>\r\n"
         "Date: Mon, 2 Nov 2026 10:00:00 +0000\r\n\r\nHello\r\n";
  std::ofstream(mail / "one.eml") << "From: Bob <bob@south.example>\r\nSubject: One file\r\nMessage-ID: <e1@south>\r\n"
                                     "Date: Tue, 3 Nov 2026 10:00:00 +0000\r\n\r\nHi\r\n";
  std::ofstream(mail / "broken.eml") << std::string("\0\1not mail", 10);

  const std::string env = "ZB_DEMO_PREBUILT=1 ZB_BUILD_DIR='" + std::string(ZB_BINARY_DIR) + "' ZB_DEMO_DIR='" +
                          dir.string() + "' ZB_DEMO_DAYS=3 ZB_DEMO_SECONDS=3 ";
  const std::string out =
      RunCommand(env + "bash '" + std::string(ZB_SOURCE_DIR) + "/scripts/demo.sh' '" + (mail / "inbox.mbox").string() +
              "' '" + (mail / "maildir").string() + "' '" + (mail / "one.eml").string() + "' '" +
              (mail / "broken.eml").string() + "'",
          &code);
  ASSERT_EQ(code, 0) << out;

  // Every message delivered or named as refused.
  EXPECT_NE(out.find("inbox.mbox: 240 delivered, 0 refused"), std::string::npos) << out;
  EXPECT_NE(out.find("maildir: 1 delivered, 0 refused"), std::string::npos) << out;
  EXPECT_NE(out.find("broken.eml: 0 delivered, 1 refused"), std::string::npos) << out;

  // The user's answers took, and the engine moved old mail by the default rules and archived it.
  EXPECT_NE(out.find("default rules for the Inbox on, for Sent Items on, yearly archive files on"), std::string::npos)
      << out;
  EXPECT_NE(out.find("monthly sub-folders on"), std::string::npos) << out;
  std::smatch moved;
  ASSERT_TRUE(std::regex_search(out, moved, std::regex(R"(moved by default rules +(\d+))"))) << out;
  EXPECT_GT(std::stol(moved[1]), 0);
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(archived by year \(20\d\d\) +\d+)"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(all stores +242 +242)"))) << out;

  // The after column is what the stores hold.
  const std::string dump = RunCommand("ZB_MACHINE_ROOT='" + (dir / "machine").string() + "' " + bin + "zbdump --profile Demo", &code);
  ASSERT_EQ(code, 0) << dump;
  const auto table = out.substr(out.find("\nFolders"), out.find("all stores") - out.find("\nFolders"));
  const auto shown = AfterCounts(table), held = DumpCounts(dump);
  EXPECT_EQ(shown, held) << table << dump;

  // The page: charts before and after, the window pictures linked and present; its path last.
  const std::string last = out.substr(out.rfind("Report: "));
  EXPECT_EQ(last, "Report: " + (dir / "report.html").string() + "\n");
  const std::string html = Read(dir / "report.html");
  EXPECT_NE(html.find("<svg"), html.rfind("<svg"));
  std::smatch png;
  ASSERT_TRUE(std::regex_search(html, png, std::regex("href='(window-[^']*wizard[^']*\\.png)'"))) << html;
  EXPECT_TRUE(fs::exists(dir / png[1].str()));
}

TEST(DemoTest, GeneratedMailboxTakesTheMainRoadToARuleThatMovesTheSendersMail) {
  zbtest::ScopedTestRoot root;
  const fs::path dir = root.Path() / "demo";
  int code = -1;
  const std::string out = RunCommand("ZB_DEMO_PREBUILT=1 ZB_BUILD_DIR='" + std::string(ZB_BINARY_DIR) + "' ZB_DEMO_DIR='" +
                                         dir.string() + "' ZB_DEMO_COUNT=600 ZB_DEMO_DAYS=2 ZB_DEMO_SECONDS=2 bash '" +
                                         std::string(ZB_SOURCE_DIR) + "/scripts/demo.sh'",
                                     &code);
  ASSERT_EQ(code, 0) << out;
  // A message selected, the button pressed, the clerk prompt and the rule window answered...
  EXPECT_NE(out.find("\"Morning briefing\": Create Management Rule answered"), std::string::npos) << out;
  bool prompt = false, creation = false;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    prompt = prompt || name.find("interactive-clerk") != std::string::npos;
    creation = creation || name.find("management-rule-creation") != std::string::npos;
  }
  EXPECT_TRUE(prompt && creation) << out;
  // ... and the next pass moved the sender's mail under the new rule.
  const std::string history = Read(dir / "machine/drive_c/Program Files/Kelvanta/ZB - User - Demo - History.dat");
  EXPECT_NE(history.find("$$$City Gazette$$$"), std::string::npos) << history << out;
}

}  // namespace
