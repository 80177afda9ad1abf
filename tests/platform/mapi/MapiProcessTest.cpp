// Several processes on one message store: a mover killed mid-move, and a reader beside a mover.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MapiTestSupport.h"
#include "platform/mapi/Profiles.h"
#include "support/TestRoot.h"

using namespace zbtest;

namespace {

pid_t StartMover(const char* from, const char* to, const char* batch, const char* rounds) {
  const std::string program = TestProgram("mapi_mover");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(program.c_str(), program.c_str(), from, to, batch, rounds, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

class MapiProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = LogonTestProfile();
    ASSERT_NE(session_, nullptr);
    store_ = OpenDefaultStore(session_);
    a_ = OpenFolderByName(store_, "A");
    b_ = OpenFolderByName(store_, "B");
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    for (IUnknown* o : std::initializer_list<IUnknown*>{a_, b_, store_, session_})
      if (o) o->Release();
    MAPIUninitialize();
  }
  void Fill(int n) {
    for (int k = 0; k < n; ++k) AddMessage(a_, "msg " + std::to_string(k));
  }

  ScopedTestRoot root_;
  LPMAPISESSION session_ = nullptr;
  LPMDB store_ = nullptr;
  LPMAPIFOLDER a_ = nullptr;
  LPMAPIFOLDER b_ = nullptr;
};

TEST_F(MapiProcessTest, KilledMoverLeavesEveryMessageInExactlyOneFolder) {
  const int n = 3000;
  Fill(n);
  for (int delay_ms : {150, 400}) {
    pid_t pid = StartMover("A", "B", "1000", "0");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the mover ended before it was killed";
    auto in_a = ReadSubjects(a_), in_b = ReadSubjects(b_);
    EXPECT_EQ(in_a.size() + in_b.size(), static_cast<size_t>(n));
    std::set<std::string> all(in_a.begin(), in_a.end());
    all.insert(in_b.begin(), in_b.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(n));
  }
}

TEST_F(MapiProcessTest, ReaderBesideMoverCountsNoMessageTwice) {
  const int n = 2000;
  Fill(n);
  pid_t pid = StartMover("A", "B", "50", "1");
  std::set<std::string> seen;
  size_t rows_read = 0;
  LPMAPITABLE t = nullptr;
  ASSERT_EQ(a_->GetContentsTable(0, &t), S_OK);
  SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_SUBJECT}};
  ASSERT_EQ(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
  for (;;) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(t->QueryRows(100, 0, &rows), S_OK);
    const ULONG got = rows->cRows;
    for (ULONG r = 0; r < got; ++r) seen.insert(rows->aRow[r].lpProps[1].Value.lpszA);
    rows_read += got;
    FreeProws(rows);
    if (got == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  t->Release();
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(rows_read, seen.size());
  EXPECT_LE(seen.size(), static_cast<size_t>(n));
  EXPECT_EQ(ReadSubjects(b_).size(), static_cast<size_t>(n));
}

// A mover of messages between two stores, killed between the two stores' commits or at any
// moment: once the stores are opened again, every message is in exactly one of the folders.
class CrossStoreMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = LogonTestProfile();
    ASSERT_NE(session_, nullptr);
    ASSERT_EQ(platform::Profiles::AddPersonalFolders("Test", "C:\\Data\\Archive.pst", "Archive"), S_OK);
    LPMDB store = OpenDefaultStore(session_), archive = OpenStoreAt(session_, 1);
    ASSERT_TRUE(store && archive);
    LPMAPIFOLDER a = OpenFolderByName(store, "A"), b = OpenFolderByName(archive, "Archive");
    for (int k = 0; k < kMessages; ++k) AddMessage(a, "msg " + std::to_string(k));
    for (IUnknown* o : std::initializer_list<IUnknown*>{a, b, store, archive}) o->Release();
  }
  void TearDown() override {
    if (session_) session_->Release();
    MAPIUninitialize();
  }
  pid_t Start(std::vector<std::string> args) {
    const std::string program = TestProgram("mapi_cross_mover");
    pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    return pid;
  }
  // Subjects of both folders, read through stores opened anew (which settles unfinished moves).
  void ExpectEachMessageOnce() {
    LPMDB store = OpenDefaultStore(session_), archive = OpenStoreAt(session_, 1);
    ASSERT_TRUE(store && archive);
    LPMAPIFOLDER a = OpenFolderByName(store, "A"), b = OpenFolderByName(archive, "Archive");
    auto in_a = ReadSubjects(a), in_b = ReadSubjects(b);
    EXPECT_EQ(in_a.size() + in_b.size(), static_cast<size_t>(kMessages));
    std::set<std::string> all(in_a.begin(), in_a.end());
    all.insert(in_b.begin(), in_b.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kMessages));
    for (IUnknown* o : std::initializer_list<IUnknown*>{a, b, store, archive}) o->Release();
  }
  static constexpr int kMessages = 3000;
  ScopedTestRoot root_;
  LPMAPISESSION session_ = nullptr;
};

TEST_F(CrossStoreMoveTest, KilledBetweenTheTwoCommits) {
  pid_t pid = Start({"1000", "kill", "1"});
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the mover was not stopped between the commits";
  ExpectEachMessageOnce();
}

TEST_F(CrossStoreMoveTest, KilledAtAnyMoment) {
  for (int delay_ms : {120, 350, 700}) {
    pid_t pid = Start({"500"});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the mover ended before it was killed";
    ExpectEachMessageOnce();
  }
}

}  // namespace
