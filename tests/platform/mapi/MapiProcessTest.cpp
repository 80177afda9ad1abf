// Several processes on one message store: a mover killed mid-move, and a reader beside a mover.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MapiTestSupport.h"
#include "TwoStoreTest.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/ScopedMapiFault.h"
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

pid_t StartProgram(const char* name, std::vector<std::string> args) {
  const std::string program = TestProgram(name);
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
  // The walk starts once the mover has moved its first batch, so that the two race however
  // slowly the mover starts on a loaded machine.
  int status = 0;
  bool ended = false;
  for (ULONG moved = 0; moved == 0 && !(ended = ::waitpid(pid, &status, WNOHANG) == pid);) {
    LPMAPITABLE b = nullptr;
    ASSERT_EQ(b_->GetContentsTable(0, &b), S_OK);
    ASSERT_EQ(b->GetRowCount(0, &moved), S_OK);
    b->Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
  if (!ended) ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(rows_read, seen.size());
  EXPECT_LE(seen.size(), static_cast<size_t>(n));
  EXPECT_EQ(ReadSubjects(b_).size(), static_cast<size_t>(n));
}

// The mail client saves changes to messages of a folder and adds new ones there, while a reader
// walks the folder in batches of 10 again and again: no row shows a message as it was before a
// save that had ended when the read began, no count misses a message added before it, and each
// walk sees every message once.
TEST_F(MapiProcessTest, ReaderBesideAnEditorSeesEverySaveEndedBeforeItsRead) {
  const int n = 300;
  Fill(n);
  // Shared with the editor: the messages it added, then each message's last mark.
  const std::string shared = (root_.Path() / "marks").string();
  const size_t bytes = sizeof(uint32_t) * (n + 1);
  std::ofstream(shared, std::ios::binary) << std::string(bytes, '\0');
  const int fd = ::open(shared.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  const auto* words = static_cast<const uint32_t*>(mapped);
  const std::string program = TestProgram("mapi_marker");
  const std::string count = std::to_string(n);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(program.c_str(), program.c_str(), shared.c_str(), "3000", count.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const ULONG kMark = PROP_TAG(PT_LONG, 0x6710);
  std::vector<uint32_t> before(n + 1);
  int walks = 0, reads = 0, stale_rows = 0, short_counts = 0, bad_walks = 0, status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    LPMAPITABLE t = nullptr;
    ASSERT_EQ(a_->GetContentsTable(0, &t), S_OK);
    SizedSPropTagArray(2, cols) = {2, {PR_SUBJECT, kMark}};
    ASSERT_EQ(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
    std::vector<int> seen(n);
    for (ULONG got = 1; got > 0; ++reads) {
      for (int k = 0; k <= n; ++k) before[k] = __atomic_load_n(&words[k], __ATOMIC_ACQUIRE);
      ULONG total = 0;
      ASSERT_EQ(t->GetRowCount(0, &total), S_OK);
      short_counts += total < n + before[0];
      LPSRowSet rows = nullptr;
      ASSERT_EQ(t->QueryRows(10, 0, &rows), S_OK);
      got = rows->cRows;
      for (ULONG r = 0; r < got; ++r) {
        const SPropValue* props = rows->aRow[r].lpProps;
        const std::string subject = props[0].Value.lpszA;
        if (subject.rfind("msg ", 0) != 0) continue;
        const int k = std::stoi(subject.substr(4));
        ++seen[k];
        const uint32_t mark = props[1].ulPropTag == kMark ? static_cast<uint32_t>(props[1].Value.l) : 0;
        stale_rows += mark < before[1 + k];
      }
      FreeProws(rows);
    }
    t->Release();
    bad_walks += std::count(seen.begin(), seen.end(), 1) != n;
    ++walks;
  }
  ::munmap(mapped, bytes);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(stale_rows, 0) << "in " << reads << " reads";
  EXPECT_EQ(short_counts, 0) << "in " << reads << " reads";
  EXPECT_EQ(bad_walks, 0) << "of " << walks;
  EXPECT_GT(walks, 10);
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
  pid_t Start(std::vector<std::string> args, const char* name = "mapi_cross_mover") {
    return StartProgram(name, std::move(args));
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
  // Moves the first `n` messages of `a` to `b`, stopped after the copies were made as if its
  // process had ended there; gives their entry IDs and subjects.
  static void StartStoppedMove(LPMAPIFOLDER a, LPMAPIFOLDER b, ULONG n, std::vector<std::string>& ids,
                               std::vector<std::string>& subjects) {
    LPMAPITABLE t = nullptr;
    ASSERT_EQ(a->GetContentsTable(0, &t), S_OK);
    SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_SUBJECT}};
    t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(t->QueryRows(static_cast<LONG>(n), 0, &rows), S_OK);
    t->Release();
    for (ULONG r = 0; r < rows->cRows; ++r) {
      ids.emplace_back(reinterpret_cast<char*>(rows->aRow[r].lpProps[0].Value.bin.lpb),
                       rows->aRow[r].lpProps[0].Value.bin.cb);
      subjects.emplace_back(rows->aRow[r].lpProps[1].Value.lpszA);
    }
    FreeProws(rows);
    ASSERT_EQ(ids.size(), n);
    std::vector<SBinary> bins;
    ENTRYLIST all = MakeEntryList(ids, bins);
    platform::ScopedMapiFault stop("CrossStoreMove:BeforeSettling", MAPI_E_CALL_FAILED);
    ASSERT_EQ(a->CopyMessages(&all, nullptr, b, 0, nullptr, MESSAGE_MOVE), MAPI_E_CALL_FAILED);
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

// Another program (the mail client, say) takes messages out of the folder one at a time while
// they are moved to another store in batches: whatever happens to a message it took while its
// batch was on the way, each message ends in exactly one place, and one it deleted stays deleted.
TEST_F(CrossStoreMoveTest, AnotherProgramTakingMessagesMeanwhileLeavesEachInOnePlace) {
  int round = 0;
  for (const char* how : {"move", "delete", "move", "delete"}) {
    SCOPED_TRACE(how);
    // A list of its own each round: the mover waits for this round's first line.
    const std::string list = (root_.Path() / ("taken-" + std::to_string(++round))).string();
    {
      LPMDB store = OpenDefaultStore(session_), archive = OpenStoreAt(session_, 1);
      ASSERT_TRUE(store && archive);
      LPMAPIFOLDER a = OpenFolderByName(store, "A"), taken = OpenFolderByName(store, "Taken");
      LPMAPIFOLDER b = OpenFolderByName(archive, "Archive");
      // Each round starts from every message in A.
      ASSERT_EQ(MoveAllMessages(b, a, 500), S_OK);
      ASSERT_EQ(MoveAllMessages(taken, a, 500), S_OK);
      const std::string program = TestProgram("mapi_taker");
      pid_t pid = ::fork();
      if (pid == 0) {
        ::execl(program.c_str(), program.c_str(), how, "150", list.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      // The mover starts once the other program has taken its first message, so that the two
      // race however slowly the other program starts on a loaded machine.
      int status = 0;
      for (std::error_code ec; std::filesystem::file_size(list, ec) == 0 || ec;) {
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the other program ended before it took a message";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // The mover: the first 50 of A at a time; a batch that lost a message before it began is
      // read again.
      for (int guard = 0; guard < 10000; ++guard) {
        LPMAPITABLE t = nullptr;
        ASSERT_EQ(a->GetContentsTable(0, &t), S_OK);
        SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
        t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
        LPSRowSet rows = nullptr;
        ASSERT_EQ(t->QueryRows(50, 0, &rows), S_OK);
        t->Release();
        std::vector<std::string> ids;
        for (ULONG r = 0; r < rows->cRows; ++r)
          ids.emplace_back(reinterpret_cast<char*>(rows->aRow[r].lpProps[0].Value.bin.lpb),
                           rows->aRow[r].lpProps[0].Value.bin.cb);
        FreeProws(rows);
        if (ids.empty()) break;
        std::vector<SBinary> bins;
        ENTRYLIST entries = MakeEntryList(ids, bins);
        const HRESULT hr = a->CopyMessages(&entries, nullptr, b, 0, nullptr, MESSAGE_MOVE);
        ASSERT_TRUE(SUCCEEDED(hr) || hr == MAPI_E_NOT_FOUND) << std::hex << hr;
      }
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      for (IUnknown* o : std::initializer_list<IUnknown*>{a, taken, b, store, archive}) o->Release();
    }
    // Read through stores opened anew, which settles any move left unfinished.
    LPMDB store = OpenDefaultStore(session_), archive = OpenStoreAt(session_, 1);
    ASSERT_TRUE(store && archive);
    LPMAPIFOLDER a = OpenFolderByName(store, "A"), taken = OpenFolderByName(store, "Taken");
    LPMAPIFOLDER b = OpenFolderByName(archive, "Archive");
    std::multiset<std::string> everywhere;
    for (LPMAPIFOLDER f : {a, taken, b})
      for (const std::string& subject : ReadSubjects(f)) everywhere.insert(subject);
    std::set<std::string> took;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) took.insert(line);
    EXPECT_FALSE(took.empty());
    const bool deleted = std::string(how) == "delete";
    for (int k = 0; k < kMessages; ++k) {
      const std::string subject = "msg " + std::to_string(k);
      const size_t expected = deleted && took.count(subject) ? 0 : 1;
      EXPECT_EQ(everywhere.count(subject), expected) << subject;
    }
    if (deleted) {
      // The next round starts from every message: the deleted ones come anew.
      for (const std::string& subject : took) AddMessage(a, subject);
    }
    for (IUnknown* o : std::initializer_list<IUnknown*>{a, taken, b, store, archive}) o->Release();
  }
}

// A move stopped after its copies were made, while another program deleted one original and
// moved another; its recovery stopped again after the originals were settled: the recovery that
// follows still leaves each message in one place and the deleted one nowhere.
TEST_F(CrossStoreMoveTest, RecoveryOfAMoveRacedByAnotherProgramKeepsThatProgramsDoing) {
  auto open = [&](LPMDB& store, LPMDB& archive, LPMAPIFOLDER& a, LPMAPIFOLDER& taken, LPMAPIFOLDER& b) {
    store = OpenDefaultStore(session_);
    archive = OpenStoreAt(session_, 1);
    a = OpenFolderByName(store, "A");
    taken = OpenFolderByName(store, "Taken");
    b = OpenFolderByName(archive, "Archive");
  };
  auto release = [](std::initializer_list<IUnknown*> objects) {
    for (IUnknown* o : objects) o->Release();
  };
  LPMDB store, archive;
  LPMAPIFOLDER a, taken, b;
  open(store, archive, a, taken, b);
  std::vector<std::string> ids, subjects;
  ASSERT_NO_FATAL_FAILURE(StartStoppedMove(a, b, 10, ids, subjects));
  std::vector<std::string> deleted{ids[3]}, moved{ids[4]};
  std::vector<SBinary> one;
  ENTRYLIST list = MakeEntryList(deleted, one);
  ASSERT_EQ(a->DeleteMessages(&list, 0, nullptr, 0), S_OK);
  list = MakeEntryList(moved, one);
  ASSERT_EQ(a->CopyMessages(&list, nullptr, taken, 0, nullptr, MESSAGE_MOVE), S_OK);
  release({a, taken, b, store, archive});
  {
    platform::ScopedMapiFault stop("CrossStoreMove:BeforeCleanup", MAPI_E_CALL_FAILED);
    const int calls = platform::MapiFaults::Calls("CrossStoreMove:BeforeCleanup");
    open(store, archive, a, taken, b);  // the recovery, stopped again
    EXPECT_EQ(platform::MapiFaults::Calls("CrossStoreMove:BeforeCleanup") - calls, 1);
    release({a, taken, b, store, archive});
  }
  open(store, archive, a, taken, b);
  std::multiset<std::string> in_a, in_taken, in_b;
  for (const auto& x : ReadSubjects(a)) in_a.insert(x);
  for (const auto& x : ReadSubjects(taken)) in_taken.insert(x);
  for (const auto& x : ReadSubjects(b)) in_b.insert(x);
  for (size_t k = 0; k < subjects.size(); ++k) {
    SCOPED_TRACE(subjects[k]);
    EXPECT_EQ(in_a.count(subjects[k]), 0u);
    EXPECT_EQ(in_taken.count(subjects[k]), k == 4 ? 1u : 0u);
    EXPECT_EQ(in_b.count(subjects[k]), k == 3 || k == 4 ? 0u : 1u);
  }
  EXPECT_EQ(in_a.size() + in_taken.size() + in_b.size(), static_cast<size_t>(kMessages - 1));
  release({a, taken, b, store, archive});
}

// Two recoveries of one move side by side, as when the tray program and the mail client open the
// store after a crash: the first is held between its reading of the moves and the move's lock
// while the second settles the originals and ends before it tidies the target (stopped there, or
// killed). However far the first saw the move, every message ends in one place, and one another
// program deleted before the recoveries stays deleted.
TEST_F(CrossStoreMoveTest, TwoRecoveriesOfOneMoveSideBySideLeaveEachMessageInOnePlace) {
  struct Case {
    const char* name;
    bool delete_one;
    const char* second_ends_at;
  };
  const Case cases[] = {{"none deleted, second stopped", false, "CrossStoreMove:BeforeCleanup"},
                        {"none deleted, second killed", false, "CrossStoreMove:AfterSettling"},
                        {"one deleted, second stopped", true, "CrossStoreMove:BeforeCleanup"},
                        {"one deleted, second killed", true, "CrossStoreMove:AfterSettling"}};
  int deleted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> subjects;
    {
      // A move of the first 10 messages of A, stopped after its copies.
      LPMDB store = OpenDefaultStore(session_), archive = OpenStoreAt(session_, 1);
      ASSERT_TRUE(store && archive);
      LPMAPIFOLDER a = OpenFolderByName(store, "A"), b = OpenFolderByName(archive, "Archive");
      std::vector<std::string> ids;
      ASSERT_NO_FATAL_FAILURE(StartStoppedMove(a, b, 10, ids, subjects));
      if (c.delete_one) {
        std::vector<std::string> one{ids[3]};
        std::vector<SBinary> bins;
        ENTRYLIST list = MakeEntryList(one, bins);
        ASSERT_EQ(a->DeleteMessages(&list, 0, nullptr, 0), S_OK);
      }
      for (IUnknown* o : std::initializer_list<IUnknown*>{a, b, store, archive}) o->Release();
    }
    pid_t first = Start({"CrossStoreMove:RecoveryBeforeLock"}, "mapi_recoverer");
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first recovery was not held: " << status;
    pid_t second = Start({c.second_ends_at}, "mapi_recoverer");
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    ::kill(first, SIGCONT);
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Read through stores opened anew, which settles what is left.
    LPMDB store = OpenDefaultStore(session_), archive = OpenStoreAt(session_, 1);
    ASSERT_TRUE(store && archive);
    LPMAPIFOLDER a = OpenFolderByName(store, "A"), b = OpenFolderByName(archive, "Archive");
    std::multiset<std::string> in_a, in_b;
    for (const auto& x : ReadSubjects(a)) in_a.insert(x);
    for (const auto& x : ReadSubjects(b)) in_b.insert(x);
    for (size_t k = 0; k < subjects.size(); ++k) {
      SCOPED_TRACE(subjects[k]);
      EXPECT_EQ(in_a.count(subjects[k]), 0u);
      EXPECT_EQ(in_b.count(subjects[k]), c.delete_one && k == 3 ? 0u : 1u);
    }
    deleted += c.delete_one ? 1 : 0;
    EXPECT_EQ(in_a.size() + in_b.size(), static_cast<size_t>(kMessages - deleted));
    for (IUnknown* o : std::initializer_list<IUnknown*>{a, b, store, archive}) o->Release();
  }
}

// Two programs on the stores at once: the first is held right after the checks its change rests
// on, while the second makes a change those checks concern. Whichever of them goes first, what
// each was told it did is what the stores hold afterwards.
class StoreRaceTest : public TwoStoreTest {
 protected:
  // Whether another connection holds the write lock of one of the profile's stores.
  static bool AStoreIsWriteLocked() {
    platform::ProfileInfo info;
    if (!platform::Profiles::Load("Test", info)) return false;
    bool locked = false;
    for (const auto& s : info.stores) {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(platform::Profiles::StoreFile(s.path).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
          SQLITE_OK) {
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        locked = locked || rc == SQLITE_BUSY;
        if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      sqlite3_close(db);
    }
    return locked;
  }
  // Runs the two programs as above; whether each succeeded.
  void Race(const std::vector<std::string>& first, const std::vector<std::string>& second, bool& first_ok,
            bool& second_ok) {
    std::vector<std::string> held{"--fault", "StoreDb::Checked"};
    held.insert(held.end(), first.begin(), first.end());
    const pid_t one = StartProgram("mapi_store_op", held);
    int status = 0;
    ASSERT_EQ(::waitpid(one, &status, WUNTRACED), one);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first program was not held: " << status;
    // Held inside its transaction, the first program keeps the second waiting for it: it goes
    // on first. Otherwise the second ends before the first goes on.
    const bool first_goes_on = AStoreIsWriteLocked();
    const pid_t two = StartProgram("mapi_store_op", second);
    int status_two = 0;
    if (!first_goes_on) {
      ASSERT_EQ(::waitpid(two, &status_two, 0), two);
    }
    ::kill(one, SIGCONT);
    ASSERT_EQ(::waitpid(one, &status, 0), one);
    if (first_goes_on) {
      ASSERT_EQ(::waitpid(two, &status_two, 0), two);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
    ASSERT_TRUE(WIFEXITED(status_two) && WEXITSTATUS(status_two) <= 1) << status_two;
    first_ok = WEXITSTATUS(status) == 0;
    second_ok = WEXITSTATUS(status_two) == 0;
  }
  // How many times each of `subjects` is in the folders of `names` (those still there).
  std::multiset<std::string> Count(LPMDB store, std::initializer_list<const char*> names) {
    std::multiset<std::string> seen;
    for (const char* name : names) {
      if (LPMAPIFOLDER f = FindFolderByName(store, name)) {
        for (const auto& s : ReadSubjects(f)) seen.insert(s);
        f->Release();
      }
    }
    return seen;
  }
  bool Exists(LPMDB store, const char* name) {
    LPMAPIFOLDER f = FindFolderByName(store, name);
    if (f) f->Release();
    return f != nullptr;
  }
  void AddMessages(LPMDB store, const char* folder, const char* prefix, int n) {
    LPMAPIFOLDER f = OpenFolderByName(store, folder);
    for (int k = 0; k < n; ++k) AddMessage(f, prefix + std::to_string(k));
    f->Release();
  }
};

TEST_F(StoreRaceTest, MessagesMovedIntoAFolderBeingDeletedWithoutItsMessagesStay) {
  AddMessages(store_, "From", "m", 5);
  OpenFolderByName(store_, "Doomed")->Release();
  bool deleted = false, moved = false;
  ASSERT_NO_FATAL_FAILURE(Race({"deletefolder", "Doomed", "0"}, {"move", "From", "Doomed"}, deleted, moved));
  EXPECT_NE(deleted, moved);
  EXPECT_EQ(Exists(store_, "Doomed"), !deleted);
  const auto seen = Count(store_, {"From", "Doomed"});
  for (int k = 0; k < 5; ++k) EXPECT_EQ(seen.count("m" + std::to_string(k)), 1u) << k;
}

TEST_F(StoreRaceTest, AFolderCreatedInAFolderBeingDeletedWithoutItsFoldersStays) {
  OpenFolderByName(store_, "Doomed")->Release();
  bool deleted = false, created = false;
  ASSERT_NO_FATAL_FAILURE(Race({"deletefolder", "Doomed", "8"}, {"createfolder", "Doomed", "Child"}, deleted, created));
  EXPECT_NE(deleted, created);
  EXPECT_EQ(Exists(store_, "Doomed"), !deleted);
}

TEST_F(StoreRaceTest, MessagesMovedToAnotherStoresFolderDeletedMeanwhileStay) {
  AddMessages(store_, "From", "m", 5);
  OpenFolderByName(archive_, "Dest")->Release();
  bool moved = false, deleted = false;
  ASSERT_NO_FATAL_FAILURE(Race({"move", "From", "@Dest"}, {"deletefolder", "@Dest", "0"}, moved, deleted));
  EXPECT_NE(moved, deleted);
  auto seen = Count(store_, {"From"});
  for (const auto& s : Count(archive_, {"Dest"})) seen.insert(s);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(seen.count("m" + std::to_string(k)), 1u) << k;
}

TEST_F(StoreRaceTest, MessagesMovedAwayAndBackMeanwhileAreNotDeletedByTheirOldEntryIds) {
  AddMessages(store_, "From", "m", 5);
  OpenFolderByName(store_, "Away")->Release();
  bool deleted = false, bounced = false;
  ASSERT_NO_FATAL_FAILURE(Race({"deletemessages", "From"}, {"bounce", "From", "Away"}, deleted, bounced));
  EXPECT_NE(deleted, bounced);
  const auto seen = Count(store_, {"From", "Away"});
  for (int k = 0; k < 5; ++k) EXPECT_EQ(seen.count("m" + std::to_string(k)), deleted ? 0u : 1u) << k;
}

TEST_F(StoreRaceTest, OneMessageDeliveredByTwoProgramsAtOnceArrivesOnce) {
  const std::string file = (root_.Path() / "one.eml").string();
  std::ofstream(file) << "From: a@example.com\r\nTo: b@example.com\r\nSubject: once\r\n"
                         "Message-ID: <once@example.com>\r\n\r\nbody\r\n";
  bool first = false, second = false;
  ASSERT_NO_FATAL_FAILURE(Race({"deliver", file}, {"deliver", file}, first, second));
  EXPECT_TRUE(first && second);
  const auto seen = Count(store_, {"Inbox"});
  EXPECT_EQ(seen.count("once"), 1u);
}

// Another program changes messages while they are on their way to another store, copied but not
// yet taken from their folder: a read flag set at once and a saved change. Whether the mover goes
// on or a recovery finishes its move, each message ends in one place, and that program's change
// is kept there; an unchanged message is moved.
TEST_F(StoreRaceTest, ChangesMadeWhileMessagesAreMovedToAnotherStoreAreKept) {
  const ULONG kMark = PROP_TAG(PT_LONG, 0x6710);
  struct Seen {
    const char* folder;
    bool read;
    LONG mark;
  };
  auto read_rows = [&](LPMAPIFOLDER f, const char* name, std::multimap<std::string, Seen>& out) {
    LPMAPITABLE t = nullptr;
    ASSERT_EQ(f->GetContentsTable(0, &t), S_OK);
    SizedSPropTagArray(3, cols) = {3, {PR_SUBJECT, PR_MESSAGE_FLAGS, kMark}};
    ASSERT_EQ(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(t->QueryRows(1000, 0, &rows), S_OK);
    for (ULONG r = 0; r < rows->cRows; ++r) {
      const SPropValue* v = rows->aRow[r].lpProps;
      out.emplace(v[0].Value.lpszA, Seen{name, (v[1].Value.l & MSGFLAG_READ) != 0,
                                         v[2].ulPropTag == kMark ? v[2].Value.l : 0});
    }
    FreeProws(rows);
    t->Release();
  };
  for (bool by_recovery : {false, true}) {
    SCOPED_TRACE(by_recovery ? "finished by a recovery" : "finished by the mover");
    const std::string prefix = by_recovery ? "r" : "m";
    LPMAPIFOLDER from = OpenFolderByName(store_, "From"), dest = OpenFolderByName(archive_, "Dest");
    ASSERT_TRUE(from && dest);
    std::vector<std::string> ids;
    for (int k = 0; k < 4; ++k) ids.push_back(AddMessage(from, prefix + std::to_string(k)));
    pid_t mover = 0;
    if (by_recovery) {
      // A move stopped after its copies, as if its process had ended there.
      std::vector<SBinary> bins;
      ENTRYLIST all = MakeEntryList(ids, bins);
      platform::ScopedMapiFault stop("CrossStoreMove:BeforeSettling", MAPI_E_CALL_FAILED);
      ASSERT_EQ(from->CopyMessages(&all, nullptr, dest, 0, nullptr, MESSAGE_MOVE), MAPI_E_CALL_FAILED);
    } else {
      mover = StartProgram("mapi_store_op", {"--fault", "CrossStoreMove:Copied", "move", "From", "@Dest"});
      int status = 0;
      ASSERT_EQ(::waitpid(mover, &status, WUNTRACED), mover);
      ASSERT_TRUE(WIFSTOPPED(status)) << "the mover was not held: " << status;
    }
    // The other program: message 1 read, message 2 changed and saved.
    auto open = [&](const std::string& id) {
      ULONG type = 0;
      LPUNKNOWN unk = nullptr;
      EXPECT_EQ(from->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(const_cast<char*>(id.data())),
                                nullptr, MAPI_MODIFY, &type, &unk),
                S_OK);
      return static_cast<LPMESSAGE>(unk);
    };
    LPMESSAGE read = open(ids[1]), saved = open(ids[2]);
    ASSERT_TRUE(read && saved);
    EXPECT_EQ(read->SetReadFlag(SUPPRESS_RECEIPT), S_OK);
    SPropValue mark{kMark, 0, {}};
    mark.Value.l = 7;
    EXPECT_EQ(saved->SetProps(1, &mark, nullptr), S_OK);
    EXPECT_EQ(saved->SaveChanges(0), S_OK);
    read->Release();
    saved->Release();
    if (by_recovery) {
      LPMDB again = OpenDefaultStore(session_);  // its opening recovers the move
      ASSERT_NE(again, nullptr);
      again->Release();
    } else {
      ::kill(mover, SIGCONT);
      int status = 0;
      ASSERT_EQ(::waitpid(mover, &status, 0), mover);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::multimap<std::string, Seen> seen;
    read_rows(from, "From", seen);
    read_rows(dest, "Dest", seen);
    for (int k = 0; k < 4; ++k) {
      const std::string subject = prefix + std::to_string(k);
      SCOPED_TRACE(subject);
      ASSERT_EQ(seen.count(subject), 1u);
      const Seen& s = seen.find(subject)->second;
      EXPECT_EQ(s.read, k == 1) << "in " << s.folder;
      EXPECT_EQ(s.mark, k == 2 ? 7 : 0) << "in " << s.folder;
      if (k == 0 || k == 3) {
        EXPECT_STREQ(s.folder, "Dest");
      }
    }
    from->Release();
    dest->Release();
  }
}

// Two stores each with a move to the other left unfinished, opened by a program whose disk is
// full, so that neither move can finish: its recovery gives up on both and the program goes on.
// The next opening with room on the disk finishes both.
TEST_F(StoreRaceTest, MovesLeftUnfinishedBothWaysBetweenTwoStoresAreRecoveredOnAFullDisk) {
  LPMAPIFOLDER a = OpenFolderByName(store_, "A"), in = OpenFolderByName(store_, "In");
  LPMAPIFOLDER out = OpenFolderByName(archive_, "Out"), archived = OpenFolderByName(archive_, "Archive");
  ASSERT_TRUE(a && in && out && archived);
  for (int k = 0; k < 3; ++k) {
    AddMessage(a, "a" + std::to_string(k));
    AddMessage(out, "b" + std::to_string(k));
  }
  {
    platform::ScopedMapiFault stop("CrossStoreMove:BeforeSettling", MAPI_E_CALL_FAILED);
    EXPECT_EQ(MoveAllMessages(a, archived, 100), MAPI_E_CALL_FAILED);
    EXPECT_EQ(MoveAllMessages(out, in, 100), MAPI_E_CALL_FAILED);
  }
  const pid_t pid = StartProgram("mapi_recoverer", {"--full-disk"});
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : std::to_string(status));

  LPMDB store = OpenDefaultStore(session_), archive = OpenStoreAt(session_, 1);
  ASSERT_TRUE(store && archive);
  std::multiset<std::string> in_a, in_in, in_out, in_archived;
  for (const auto& x : ReadSubjects(a)) in_a.insert(x);
  for (const auto& x : ReadSubjects(in)) in_in.insert(x);
  for (const auto& x : ReadSubjects(out)) in_out.insert(x);
  for (const auto& x : ReadSubjects(archived)) in_archived.insert(x);
  EXPECT_TRUE(in_a.empty());
  EXPECT_TRUE(in_out.empty());
  EXPECT_EQ(in_archived, (std::multiset<std::string>{"a0", "a1", "a2"}));
  EXPECT_EQ(in_in, (std::multiset<std::string>{"b0", "b1", "b2"}));
  for (IUnknown* o : std::initializer_list<IUnknown*>{a, in, out, archived, store, archive}) o->Release();
}

}  // namespace
