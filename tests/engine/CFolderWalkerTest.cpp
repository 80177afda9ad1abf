// The folder walker the passes share: every message once in batches (last first when asked),
// messages moved out meanwhile shifting nothing, the pass's own stop and the engine's stop, the
// throttle by CPU usage in virtual time, and a batch that cannot be read.
#include <gtest/gtest.h>

#include <vector>

#include "engine/CFolderWalker.h"
#include "platform/mapi/MapiFaults.h"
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
