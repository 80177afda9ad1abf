// The folder walker the passes share: every message once in batches (last first when asked),
// messages moved out meanwhile shifting nothing, also over thousands of messages and while mail
// arrives, the pass's own stop and the engine's stop, the throttle by CPU usage in virtual time,
// and a batch that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "engine/CFolderWalker.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/StoreDb.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

class CRecordingWalker : public CFolderWalker {
 public:
  using CFolderWalker::CFolderWalker;
  std::vector<std::string> seen;
  CMapiFolder* moveTo = nullptr;
  int stopAfter = -1;

 protected:
  BOOL IsPassStopped() override { return stopAfter >= 0 && int(seen.size()) >= stopAfter; }
  BOOL OnMessage(CMapiFolder& working, CMapiMessage& message) override {
    seen.push_back(std::string(message.m_strSubject));
    if (moveTo) {
      EXPECT_TRUE(working.MoveMessage(&message, moveTo, 0, TRUE, FALSE, FALSE));
    }
    return TRUE;
  }
};

class FolderWalkerTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    platform::Clock::MakeVirtual();
    Open();
    for (int i = 0; i < 25; ++i) Deliver("", "a@example.org", Name(i), 1);
  }
  static std::string Name(int i) { return "M" + std::string(i < 10 ? "0" : "") + std::to_string(i); }
};

TEST_F(FolderWalkerTest, EveryMessageOnceInBatchesAlsoWhileMovingThemOut) {
  struct Case {
    bool reverse;
    bool move;
  } cases[] = {{false, false}, {true, false}, {false, true}};
  for (const Case& c : cases) {
    CRecordingWalker walker(*config_);
    walker.m_bReverse = c.reverse;
    if (c.move) walker.moveTo = &config_->m_Spam.SpamLocation;
    ASSERT_TRUE(walker.Walk(config_->m_InboxFolder));
    ASSERT_EQ(walker.seen.size(), 25u);
    EXPECT_EQ(walker.m_nSeen, 25);
    EXPECT_FALSE(walker.m_bStopped);
    // Batches of ten, each from its last message when reversed.
    EXPECT_EQ(walker.seen[0], c.reverse ? "M09" : "M00");
    EXPECT_EQ(walker.seen[10], c.reverse ? "M19" : "M10");
    EXPECT_EQ(walker.seen[24], c.reverse ? "M20" : "M24");
  }
  EXPECT_EQ(Count(config_->m_InboxFolder), 0);
  EXPECT_EQ(Count(config_->m_Spam.SpamLocation), 25);
}

// Counts every message it is handed, moves those whose subject ends in one of `moving` out and, every
// `arriveEvery` messages, has one new message delivered into the walked folder. At the first
// message of each batch it checks the row count read with the batch against the messages the
// folder held then.
class CMovingWalker : public CFolderWalker {
 public:
  CMovingWalker(CConfigZB& config, CMapiFolder& target, const char* moving, int held)
      : CFolderWalker(config), m_Target(target), m_pszMoving(moving), m_nHeld(held) {}
  std::function<void(int)> arrive;
  int arriveEvery = 0;
  std::map<std::string, int> seen;
  int moved = 0;
  int arrived = 0;
  int wrongCounts = 0;

 protected:
  BOOL OnMessage(CMapiFolder& working, CMapiMessage& message) override {
    if (m_bFirstOfBatch && m_nRows != m_nHeld) ++wrongCounts;
    m_bFirstOfBatch = FALSE;
    const std::string subject(message.m_strSubject);
    ++seen[subject];
    if (std::strchr(m_pszMoving, subject.back())) {
      EXPECT_TRUE(working.MoveMessage(&message, &m_Target, 0, TRUE, FALSE, FALSE)) << working.GetStatusText();
      ++moved;
      --m_nHeld;
    }
    if (arriveEvery > 0 && m_nSeen % arriveEvery == 0) {
      arrive(arrived++);
      ++m_nHeld;
    }
    return TRUE;
  }
  BOOL AfterBatch(CMapiFolder&) override {
    m_bFirstOfBatch = TRUE;
    return TRUE;
  }

 private:
  CMapiFolder& m_Target;
  const char* m_pszMoving;
  int m_nHeld;
  BOOL m_bFirstOfBatch = TRUE;
};

class LargeFolderWalkerTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    Open();
  }
  // n messages "L0000"... into the Inbox in one transaction, straight into the store.
  void Fill(int n) {
    platform::ProfileInfo info;
    ASSERT_TRUE(platform::Profiles::Load("Test", info));
    auto db = platform::StoreDb::Open(platform::Profiles::StoreFile(info.stores[0].path), false, "");
    ASSERT_NE(db, nullptr);
    std::lock_guard<std::recursive_mutex> lock(db->Mutex());
    ASSERT_EQ(db->Begin(), S_OK);
    for (int k = 0; k < n; ++k) {
      char subject[16];
      std::snprintf(subject, sizeof subject, "L%04d", k);
      platform::MessageRecord m;
      m.folder = db->DefaultFolder("inbox");
      m.props[PROP_ID(PR_SUBJECT)] = platform::Prop::String(PR_SUBJECT, subject);
      m.props[PROP_ID(PR_MESSAGE_CLASS)] = platform::Prop::String(PR_MESSAGE_CLASS, "IPM.Note");
      ASSERT_EQ(db->SaveMessage(m), S_OK) << db->LastError();
    }
    ASSERT_EQ(db->Commit(), S_OK);
  }
};

TEST_F(LargeFolderWalkerTest, ThousandsAreEachSeenOnceWhileEveryBatchMovesSomeOut) {
  Fill(3000);
  // The second walk goes over what the first left, each batch from its last message.
  const struct {
    BOOL reverse;
    const char* moving;
  } walks[] = {{FALSE, "047"}, {TRUE, "1589"}};
  for (const auto& w : walks) {
    const int held = Count(config_->m_InboxFolder);
    CMovingWalker walker(*config_, config_->m_Spam.SpamLocation, w.moving, held);
    walker.m_bReverse = w.reverse;
    ASSERT_TRUE(walker.Walk(config_->m_InboxFolder)) << config_->m_InboxFolder.GetStatusText();
    EXPECT_EQ(int(walker.seen.size()), held);
    EXPECT_EQ(walker.m_nSeen, held);
    EXPECT_EQ(walker.wrongCounts, 0);
    EXPECT_EQ(Count(config_->m_InboxFolder), held - walker.moved);
    EXPECT_GT(walker.moved, held / 4);
  }
  EXPECT_EQ(Count(config_->m_InboxFolder) + Count(config_->m_Spam.SpamLocation), 3000);
}

TEST_F(LargeFolderWalkerTest, MailArrivingDuringTheWalkIsSeenOnceAndSkipsNothing) {
  Fill(2000);
  CMovingWalker walker(*config_, config_->m_Spam.SpamLocation, "047", 2000);
  walker.arrive = [this](int k) { Deliver("", "new@example.org", "N" + std::to_string(1000 + k), 0); };
  walker.arriveEvery = 25;
  ASSERT_TRUE(walker.Walk(config_->m_InboxFolder)) << config_->m_InboxFolder.GetStatusText();
  // Mail that came in while the walk went on lies behind its place and is met in turn.
  EXPECT_GT(walker.arrived, 80);
  EXPECT_EQ(int(walker.seen.size()), 2000 + walker.arrived);
  for (const auto& [subject, times] : walker.seen) EXPECT_EQ(times, 1) << subject;
  EXPECT_EQ(walker.wrongCounts, 0);
  EXPECT_EQ(Count(config_->m_InboxFolder), 2000 + walker.arrived - walker.moved);
}

TEST_F(FolderWalkerTest, StopsForThePassOrTheEngineAndThrottlesByCpuUsage) {
  CRecordingWalker own(*config_);
  own.stopAfter = 12;
  ASSERT_TRUE(own.Walk(config_->m_InboxFolder));
  EXPECT_EQ(own.seen.size(), 12u);
  EXPECT_TRUE(own.m_bStopped);

  ::InterlockedExchange(&config_->m_bStopRequested, TRUE);
  CRecordingWalker engine(*config_);
  ASSERT_TRUE(engine.Walk(config_->m_InboxFolder));
  EXPECT_TRUE(engine.seen.empty());
  EXPECT_TRUE(engine.m_bStopped);
  // A walk that does not check (a progress window's) goes on.
  engine.m_bCheck = FALSE;
  ASSERT_TRUE(engine.Walk(config_->m_InboxFolder));
  EXPECT_EQ(engine.seen.size(), 25u);
  ::InterlockedExchange(&config_->m_bStopRequested, FALSE);

  // A check before each of the 3 batches and 25 messages, plus the empty batch: 29 checks.
  struct Case {
    int cpuType;
    int64_t millis;
  } cases[] = {{0, 29 * 200}, {3, 29 * 50}, {4, 0}};
  for (const Case& c : cases) {
    config_->m_General.nCpuUsageType = c.cpuType;
    CRecordingWalker walker(*config_);
    int64_t start = platform::Clock::NowUnixMicros();
    ASSERT_TRUE(walker.Walk(config_->m_InboxFolder));
    EXPECT_EQ((platform::Clock::NowUnixMicros() - start) / 1000, c.millis) << c.cpuType;
  }
}

TEST_F(FolderWalkerTest, UnreadableBatchEndsTheWalkWithTheReason) {
  platform::MapiFault fault;
  fault.hr = MAPI_E_CALL_FAILED;
  fault.skip = 1;
  platform::MapiFaults::Arm("IMAPITable::QueryRows", fault);
  CRecordingWalker walker(*config_);
  EXPECT_FALSE(walker.Walk(config_->m_InboxFolder));
  platform::MapiFaults::Clear();
  EXPECT_EQ(walker.seen.size(), 10u);
  EXPECT_FALSE(config_->m_InboxFolder.GetStatusText().IsEmpty());
}

}  // namespace
