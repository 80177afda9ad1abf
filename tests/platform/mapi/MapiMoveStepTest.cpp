// Moves stopped at every step, not at a moment: each statement of the store in turn fails, or
// ends the mover's process as a crash would. Afterwards, once the stores are opened again,
// every message is in exactly one folder, and a move that reported success moved them all.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "MapiTestSupport.h"
#include "TwoStoreTest.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/ScopedMapiFault.h"
#include "support/TestRoot.h"

using namespace zbtest;

namespace {

constexpr int kMessages = 2;
constexpr LONG kBatch = 1;  // two batches, so that a step between them is tried too

class MapiMoveStepTest : public TwoStoreTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TwoStoreTest::SetUp());
    a_ = OpenFolderByName(store_, "A");
    b_ = OpenFolderByName(store_, "B");
    archived_ = OpenFolderByName(archive_, "Archive");
    ASSERT_TRUE(a_ && b_ && archived_);
    for (int k = 0; k < kMessages; ++k) AddMessage(a_, "msg " + std::to_string(k));
  }
  void TearDown() override {
    platform::MapiFaults::Clear();
    for (IUnknown* o : std::initializer_list<IUnknown*>{a_, b_, archived_})
      if (o) o->Release();
    TwoStoreTest::TearDown();
  }

  // The statements one whole move from A takes; the messages are moved back after.
  int StepsOfMove(LPMAPIFOLDER to) {
    platform::MapiFaults::Clear();  // counts from here
    EXPECT_EQ(MoveAllMessages(a_, to, kBatch), S_OK);
    const int steps = platform::MapiFaults::Calls("StoreDb::Statement");
    EXPECT_EQ(MoveAllMessages(to, a_, kBatch), S_OK);
    return steps;
  }

  // Subject -> the folders holding it, read through the stores opened anew (which finishes or
  // undoes a move between stores that was left unfinished).
  std::map<std::string, std::vector<std::string>> WhereAfterReopening() {
    std::map<std::string, std::vector<std::string>> where;
    LPMDB store = OpenDefaultStore(session_), archive = OpenStoreAt(session_, 1);
    EXPECT_TRUE(store && archive);
    if (!store || !archive) return where;
    const struct {
      LPMDB store;
      const char* name;
    } folders[] = {{store, "A"}, {store, "B"}, {archive, "Archive"}};
    for (const auto& f : folders) {
      LPMAPIFOLDER folder = OpenFolderByName(f.store, f.name);
      for (const auto& subject : ReadSubjects(folder)) where[subject].push_back(f.name);
      folder->Release();
    }
    store->Release();
    archive->Release();
    return where;
  }

  // Every message in exactly one folder; with `all_in` set, that folder.
  void ExpectEachMessageOnce(const char* all_in) {
    auto where = WhereAfterReopening();
    EXPECT_EQ(where.size(), static_cast<size_t>(kMessages));
    for (const auto& [subject, folders] : where) {
      EXPECT_EQ(folders.size(), 1u) << subject << " is in " << folders.size() << " folders";
      if (all_in && !folders.empty()) {
        EXPECT_EQ(folders[0], all_in) << subject;
      }
    }
  }

  // Whatever is left in `from` goes back to A for the next round.
  void MoveBack(LPMAPIFOLDER from) { ASSERT_EQ(MoveAllMessages(from, a_, kBatch), S_OK); }

  // A mover from A to B (within the store) or to Archive (another store) that kills itself at
  // its statement step + 1.
  pid_t StartCrashingMover(bool other_store, int step) {
    const std::string n = std::to_string(step), batch = std::to_string(kBatch);
    const std::string program = TestProgram(other_store ? "mapi_cross_mover" : "mapi_mover");
    pid_t pid = ::fork();
    if (pid == 0) {
      if (other_store)
        ::execl(program.c_str(), program.c_str(), batch.c_str(), "crashat", n.c_str(), static_cast<char*>(nullptr));
      else
        ::execl(program.c_str(), program.c_str(), "A", "B", batch.c_str(), "0", "crashat", n.c_str(),
                static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  LPMAPIFOLDER a_ = nullptr;
  LPMAPIFOLDER b_ = nullptr;
  LPMAPIFOLDER archived_ = nullptr;
};

TEST_F(MapiMoveStepTest, AFailedStepAtAnyPointLosesAndDoublesNothing) {
  const struct {
    const char* name;
    LPMAPIFOLDER to;
  } moves[] = {{"B", b_}, {"Archive", archived_}};
  for (const auto& move : moves) {
    const int steps = StepsOfMove(move.to);
    ASSERT_GT(steps, 0);
    for (int n = 0; n < steps; ++n) {
      SCOPED_TRACE(std::string("to ") + move.name + ", step " + std::to_string(n + 1) + " of " +
                   std::to_string(steps));
      platform::MapiFault f;
      f.hr = MAPI_E_DISK_ERROR;
      f.skip = n;
      f.times = 1;
      HRESULT hr;
      {
        platform::ScopedMapiFault fault("StoreDb::Statement", f);
        hr = MoveAllMessages(a_, move.to, kBatch);
      }
      ExpectEachMessageOnce(SUCCEEDED(hr) ? move.name : nullptr);
      MoveBack(move.to);
    }
  }
}

TEST_F(MapiMoveStepTest, AMoverKilledAtAnyStepLeavesEveryMessageInExactlyOneFolder) {
  for (bool other_store : {false, true}) {
    LPMAPIFOLDER to = other_store ? archived_ : b_;
    const int steps = StepsOfMove(to);
    ASSERT_GT(steps, 0);
    for (int n = 0; n < steps; ++n) {
      SCOPED_TRACE(std::string(other_store ? "to Archive" : "to B") + ", killed at step " + std::to_string(n + 1) +
                   " of " + std::to_string(steps));
      pid_t pid = StartCrashingMover(other_store, n);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the mover was not stopped at the step";
      ExpectEachMessageOnce(nullptr);
      MoveBack(to);
    }
  }
}

}  // namespace
