// The demo end to end on a small mailbox given on the command line: the product is installed by
// its setup, the client runs with the windows answered as a user does while the engine lives
// through some days, every message is delivered or named as refused, the tables agree with the
// stores, and the report page shows its charts, each day's operations log and the window
// pictures. The default demo gives the same tables on every run, each virtual day's log holds
// every program's lines of that day and each pass's lines, and its page loads in a real browser
// with its charts drawn.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// The progress lines' dates, in order.
std::vector<std::string> ProgressDates(const std::string& out) {
  std::vector<std::string> dates;
  std::regex line(R"(\n  day +\d+  (\d{4}-\d\d-\d\d) )");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) dates.push_back((*it)[1]);
  return dates;
}

// Whether the dates follow each other day by day, each once.
bool DayByDay(const std::vector<std::string>& dates) {
  for (size_t k = 1; k < dates.size(); ++k) {
    std::tm a{}, b{};
    if (!strptime(dates[k - 1].c_str(), "%Y-%m-%d", &a) || !strptime(dates[k].c_str(), "%Y-%m-%d", &b)) return false;
    if (timegm(&b) - timegm(&a) != 86400) return false;
  }
  return !dates.empty();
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
                          dir.string() + "' ZB_DEMO_DAYS=3 ";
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

  // A progress line for each day reached, each day once; the page keeps each day's log.
  const auto dates = ProgressDates(out);
  EXPECT_EQ(dates.size(), 4u) << out;
  EXPECT_TRUE(DayByDay(dates)) << out;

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
  for (const auto& date : dates) EXPECT_NE(html.find("<summary>" + date + ": "), std::string::npos) << date;
}

TEST(DemoTest, GeneratedMailboxTakesTheMainRoadToARuleThatMovesTheSendersMail) {
  zbtest::ScopedTestRoot root;
  const fs::path dir = root.Path() / "demo";
  int code = -1;
  const std::string out = RunCommand("ZB_DEMO_PREBUILT=1 ZB_BUILD_DIR='" + std::string(ZB_BINARY_DIR) + "' ZB_DEMO_DIR='" +
                                         dir.string() + "' ZB_DEMO_COUNT=600 ZB_DEMO_DAYS=2 bash '" +
                                         std::string(ZB_SOURCE_DIR) + "/scripts/demo.sh'",
                                     &code);
  ASSERT_EQ(code, 0) << out;
  // A message selected, the button pressed, the clerk prompt and the rule window answered...
  EXPECT_NE(out.find("\"Morning briefing\": Create Management Rule answered, into the new folder \"City Gazette\""),
            std::string::npos)
      << out;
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

// What a run printed that must be the same on every run: the progress, the tables, the history
// and what the user did, with the real times taken out; and the number of window pictures.
std::string Comparable(const std::string& out) {
  const size_t from = out.find("Letting the engine run"), to = out.find("\nLogs\n");
  if (from == std::string::npos || to == std::string::npos) return out;
  std::smatch pictures;
  std::regex_search(out, pictures, std::regex(R"(window pictures +(\d+))"));
  return std::regex_replace(out.substr(from, to - from), std::regex(R"(\( *[0-9.]+s\))"), "") + "\npictures " +
         pictures[1].str();
}

// The runs of at least 40 screenshot rows that hold the charts' bar colours, by how many such
// pixels each holds: the charts' bodies (their legends' swatches are lower).
std::vector<long> ChartBands(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  const unsigned colours[] = {0x4e79a7, 0xf28e2b, 0xe15759, 0x76b7b2, 0x59a14f, 0xedc948, 0xb07aa1, 0x9c755f, 0xbab0ac};
  auto isBar = [&](const unsigned char* p) {
    for (unsigned c : colours)
      if (std::abs(int(p[0]) - int(c >> 16)) <= 2 && std::abs(int(p[1]) - int((c >> 8) & 0xff)) <= 2 &&
          std::abs(int(p[2]) - int(c & 0xff)) <= 2)
        return true;
    return false;
  };
  std::vector<long> bands;
  long rows = 0, pixels = 0;
  for (unsigned y = 0; y <= image.height; ++y) {
    long n = 0;
    for (unsigned x = 0; y < image.height && x < image.width; ++x) n += isBar(&rgb[(size_t(y) * image.width + x) * 3]);
    if (n) {
      ++rows;
      pixels += n;
      continue;
    }
    if (rows >= 40) bands.push_back(pixels);
    rows = pixels = 0;
  }
  return bands;
}

// The page in headless Chromium: no script or load error on its console, and a screenshot
// with both charts drawn.
void CheckInBrowser(const fs::path& page, const fs::path& work) {
  const std::string browser = "/usr/bin/chromium";
  ASSERT_TRUE(fs::exists(browser)) << "Chromium is missing: scripts/install-deps.sh installs it";
  const fs::path shot = work / "page.png";
  int code = -1;
  const std::string log = RunCommand(
      "timeout 120 " + browser +
          " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking"
          " --disable-component-update --disable-sync --disable-dev-shm-usage --user-data-dir='" +
          (work / "browser").string() + "' --enable-logging=stderr --v=0 --window-size=1000,1400 --screenshot='" +
          shot.string() + "' 'file://" + page.string() + "' </dev/null",
      &code);
  ASSERT_EQ(code, 0) << log;
  // The page itself says on the console what it could not load; a script error shows there too.
  EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;
  const auto bands = ChartBands(shot);
  ASSERT_GE(bands.size(), 2u) << log;
  EXPECT_GT(bands[0], 5000);
  EXPECT_GT(bands[1], 5000);
}

TEST(DemoTest, DefaultRunGivesTheSameTablesEveryTimeAndItsPageLoadsInABrowser) {
  zbtest::ScopedTestRoot root;
  // Two runs side by side, each on a machine busy with the other, of a smaller mailbox for
  // fewer days than the demo's own: the engine's days take their time in CPU, and the whole
  // month of 20,000 messages outlasts any timeout on a machine loaded by other work.
  const std::string size = "ZB_DEMO_COUNT=2000 ZB_DEMO_DAYS=8 ";
  std::string out[2];
  int code[2] = {-1, -1};
  std::thread runs[2];
  for (int k = 0; k < 2; ++k)
    runs[k] = std::thread([&, k] {
      out[k] = RunCommand("ZB_DEMO_PREBUILT=1 ZB_BUILD_DIR='" + std::string(ZB_BINARY_DIR) + "' ZB_DEMO_DIR='" +
                              (root.Path() / ("demo" + std::to_string(k))).string() + "' " + size + "bash '" +
                              std::string(ZB_SOURCE_DIR) + "/scripts/demo.sh'",
                          &code[k]);
    });
  for (auto& run : runs) run.join();
  ASSERT_EQ(code[0], 0) << out[0];
  ASSERT_EQ(code[1], 0) << out[1];
  EXPECT_EQ(Comparable(out[0]), Comparable(out[1]));

  // Each day reached once. The client and what it loads write the log on the machine's one
  // clock: the first day's log holds their start-up lines beside the tray program's.
  const auto dates = ProgressDates(out[0]);
  EXPECT_EQ(dates.front(), "2026-12-01") << out[0];
  EXPECT_TRUE(DayByDay(dates)) << out[0];
  const fs::path logs = root.Path() / "demo0" / "logs";
  const std::string first = Read(logs / (dates[0] + ".log"));
  for (const char* line : {R"(^12/1/2026 [0-9:]+ PM: Ext \d+: Starting up$)", R"(^12/1/2026 [0-9:]+ PM: MAPI Initialized$)"})
    EXPECT_TRUE(std::regex_search(first, std::regex(line, std::regex::multiline))) << line << "\n" << first.substr(0, 2000);

  // A day's log, on the page and whole in its file, holds every pass of the engine's rounds,
  // with lines of those that had mail to look at, however often the file started afresh.
  const std::string html = Read(root.Path() / "demo0" / "report.html");
  std::smatch log;
  ASSERT_TRUE(std::regex_search(html, log, std::regex("<summary>" + dates[1] + ": (\\d+) lines; passes: ([^;<]*)")))
      << html.substr(html.find("Operations log"), 3000);
  const std::string passes = log[2];
  for (const char* pass : {"Junk E-mail", "Rules", "Default Rules", "Clerk", "Monthly Folders", "Archive", "Expired Rules"})
    EXPECT_TRUE(std::regex_search(passes, std::regex(std::string("(^|, )") + pass + " \\d+"))) << pass << ": " << passes;
  for (const char* pass : {"Junk E-mail", "Rules", "Monthly Folders"})
    EXPECT_TRUE(std::regex_search(passes, std::regex(std::string("(^|, )") + pass + " [1-9]"))) << pass << ": " << passes;
  const std::string day = Read(logs / (dates[1] + ".log"));
  EXPECT_EQ(std::count(day.begin(), day.end(), '\n'), std::stol(log[1]));
  for (const char* line : {": JM: --- Message is not spam...\n", "PASSED: Moving message to mail folder: ", "   Using subfolder: "})
    EXPECT_NE(day.find(line), std::string::npos) << line;
  // One kind of thing the user did on one line, however often.
  EXPECT_TRUE(std::regex_search(out[0], std::regex(R"(\n  Interactive Clerk prompts answered with a rule that files the )"
                                                   R"(correspondent's mail into a new folder of their own: \d+ times\n)")))
      << out[0];

  CheckInBrowser(root.Path() / "demo0" / "report.html", root.Path());
}

}  // namespace
