// Several processes on one message store: a mover killed mid-move, and a reader beside a mover.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "MapiTestSupport.h"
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

}  // namespace
