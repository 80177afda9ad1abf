// The archive pass: old mail into the personal folders file of its local year, made from the
// template, added to the profile and reused; a missing template logged and nothing moved; the
// move location's store, refused when it is the default store; the stores it opened let go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/mapi/StoreDb.h"
#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

time_t Utc(int year, int month, int day, int hour = 12, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return timegm(&tm);
}

class ArchiveTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    // Local time is an hour ahead of UTC at the turn of the year.
    platform::MachineRoot::SetSetting("TimeZone", "Europe/Berlin");
    platform::MachineRoot::ApplyTimeZone();
    platform::Clock::MakeVirtual(int64_t(Utc(2026, 12, 17)) * 1000000);
    std::filesystem::create_directories(root_.Path() / "drive_c/Archive");
    Open();
    CMapiFolder* inbox = store_->FindSubfolderByName("Inbox");
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(inbox->CreateSubfolder("Projects", &projects_, FALSE, nullptr, TRUE));
    ASSERT_TRUE(inbox->OpenSubfolder(projects_));
    config_->m_Rules.nArchiveType = 2;
    config_->m_Rules.strArchiveCreatePath = "C:\\Archive";
  }

  void PutTemplate() { std::ofstream(root_.Path() / "drive_c/Data/NewPST.dat").flush(); }
  std::filesystem::path LinuxPath(const std::string& relative) { return root_.Path() / "drive_c" / relative; }

  // The subjects of a folder (a path of names below the top) of the profile's store made from
  // that file; "-" when the profile has no such store or folder.
  std::string ArchivedSubjects(const char* path, const std::vector<const char*>& folders) {
    CBinaryValue id;
    EXPECT_TRUE(config_->m_Session.FindPstStoreID(path, id)) << config_->m_Session.GetStatusText();
    return id.IsEmpty() ? "-" : StoreSubjects(id, folders);
  }
  // The same of the store with that entry ID, opened afresh (which settles a move cut short).
  std::string StoreSubjects(const CBinaryValue& id, const std::vector<const char*>& folders) {
    CMsgStore store;
    store.m_StoreEntryID.Copy(id);
    if (!config_->m_Session.OpenStore(&store) || !store.LoadFolders(FALSE, TRUE)) return "-";
    CMapiFolder* folder = &store;
    for (const char* name : folders) {
      folder = folder->FindSubfolderByName(name);
      if (folder == nullptr) return "-";
    }
    return zbtest::SubjectsOf(*folder);
  }
  size_t StoreCount() {
    platform::ProfileInfo info;
    EXPECT_TRUE(platform::Profiles::Load("Test", info));
    return info.stores.size();
  }

  CMapiFolder* projects_ = nullptr;
};

TEST_F(ArchiveTest, OldMailGoesIntoTheFileOfItsLocalYearWhichIsAddedOnceAndNeverReplaced) {
  PutTemplate();
  // A file of 2023 already on disk, outside the profile, with a folder of its own.
  {
    auto kept = platform::StoreDb::Open(LinuxPath("Archive/2023.pst"), true, "Kept");
    ASSERT_NE(kept, nullptr);
    int64_t folder = 0;
    ASSERT_EQ(kept->CreateFolder(platform::kIpmSubtree, "Kept", "", false, folder), S_OK);
  }
  DeliverAt("Inbox\\Projects", "a@example.org", "Old 2023", Utc(2023, 5, 5));
  DeliverAt("Inbox\\Projects", "a@example.org", "Late 2024", Utc(2024, 12, 31, 22, 30));
  DeliverAt("Inbox\\Projects", "a@example.org", "New Year 2025", Utc(2024, 12, 31, 23, 30));
  DeliverAt("Inbox\\Projects", "a@example.org", "Mid 2025", Utc(2025, 6, 1));
  Deliver("Inbox\\Projects", "a@example.org", "Recent", 100);
  DeliverAt("", "a@example.org", "Inbox 2025", Utc(2025, 3, 1));

  ASSERT_TRUE(config_->ProcessArchive()) << config_->m_Status.GetText();
  EXPECT_EQ(Subjects(*projects_), "Recent");
  EXPECT_EQ(Subjects(config_->m_InboxFolder), "");
  EXPECT_EQ(ArchivedSubjects("C:\\Archive\\2023.pst", {"Inbox", "Projects"}), "Old 2023");
  EXPECT_EQ(ArchivedSubjects("C:\\Archive\\2023.pst", {"Kept"}), "");
  EXPECT_EQ(ArchivedSubjects("C:\\Archive\\2024.pst", {"Inbox", "Projects"}), "Late 2024");
  EXPECT_EQ(ArchivedSubjects("C:\\Archive\\2025.pst", {"Inbox", "Projects"}), "Mid 2025,New Year 2025");
  EXPECT_EQ(ArchivedSubjects("C:\\Archive\\2025.pst", {"Inbox"}), "Inbox 2025");
  EXPECT_EQ(StoreCount(), 4u);
  std::string names;
  for (int i = 1; i < config_->m_Session.GetStoreCount(); ++i)
    names += std::string(config_->m_Session.GetStore(i)->m_strName) + ",";
  EXPECT_EQ(names, "2023,2024,2025,");
  EXPECT_FALSE(std::filesystem::exists(LinuxPath("Archive/2025.pst.part")));

  // Found in the profile by the next object of the profile: neither made nor added again.
  DeliverAt("Inbox\\Projects", "a@example.org", "Late 2025", Utc(2025, 12, 1));
  config_->ReleaseArchiveStores();
  ASSERT_TRUE(config_->ProcessArchive());
  EXPECT_EQ(ArchivedSubjects("C:\\Archive\\2025.pst", {"Inbox", "Projects"}), "Late 2025,Mid 2025,New Year 2025");
  EXPECT_EQ(StoreCount(), 4u);
  EXPECT_EQ(Occurrences(Log(), "Archive"), 0) << Log();
}

TEST_F(ArchiveTest, WithoutTheTemplateTheFailureIsLoggedOnceAndNothingMoves) {
  DeliverAt("Inbox\\Projects", "a@example.org", "Mid 2025", Utc(2025, 6, 1));
  for (int cycle = 0; cycle < 2; ++cycle) ASSERT_TRUE(config_->ProcessArchive());
  EXPECT_EQ(Subjects(*projects_), "Mid 2025");
  EXPECT_EQ(StoreCount(), 1u);
  EXPECT_FALSE(std::filesystem::exists(LinuxPath("Archive/2025.pst")));
  std::string log = Log();
  EXPECT_EQ(Occurrences(log, "Archive year '2025': Could not copy the file: C:\\Data\\NewPST.dat to: "
                             "C:\\Archive\\2025.pst"),
            1)
      << log;
  // The next cycle after the template came back archives the mail.
  PutTemplate();
  ASSERT_TRUE(config_->ProcessArchive());
  EXPECT_EQ(Subjects(*projects_), "");
  EXPECT_EQ(ArchivedSubjects("C:\\Archive\\2025.pst", {"Inbox", "Projects"}), "Mid 2025");
}

TEST_F(ArchiveTest, TypeOneMovesIntoTheLocationsStoreAndRefusesTheDefaultStore) {
  PutTemplate();
  ASSERT_EQ(platform::Profiles::AddPersonalFolders("Test", "C:\\Mail\\Move.pst", "Move"), S_OK);
  ASSERT_TRUE(config_->m_Session.EnumStores());
  CBinaryValue moveStore;
  ASSERT_TRUE(config_->m_Session.FindPstStoreID("C:\\Mail\\Move.pst", moveStore));
  CBinaryValue nowhere;
  nowhere.FromHex("00112233445566778899AABBCCDDEEFF");
  // A yearly store kept from type 2, let go when type 1 takes over.
  DeliverAt("Inbox\\Projects", "a@example.org", "Early 2025", Utc(2025, 2, 1));
  ASSERT_TRUE(config_->ProcessArchive());
  ASSERT_NE(config_->FindArchiveStore("2025"), nullptr);
  DeliverAt("Inbox\\Projects", "a@example.org", "Mid 2025", Utc(2025, 6, 1));
  config_->m_Rules.nArchiveType = 1;
  config_->m_Rules.nArchiveMoveAmount = 182;

  struct Case {
    const CBinaryValue* store;
    BOOL result;
    const char* status;
    const char* left;
  } cases[] = {
      {&store_->m_StoreEntryID, FALSE, "The archive move location lies in the default message store; nothing is archived.",
       "Mid 2025"},
      {&nowhere, FALSE, "Could not locate the message store for the archive year ''.", "Mid 2025"},
      {&moveStore, TRUE, "", ""},
  };
  for (const Case& c : cases) {
    config_->m_Rules.ArchiveMoveLocation.m_StoreEntryID.Copy(*c.store);
    config_->m_Status.SetText("");
    for (int cycle = 0; cycle < 2; ++cycle) EXPECT_EQ(config_->ProcessArchive(), c.result) << c.status;
    EXPECT_EQ(std::string(config_->m_Status.GetText()), c.status);
    EXPECT_EQ(Subjects(*projects_), c.left) << c.status;
  }
  EXPECT_EQ(ArchivedSubjects("C:\\Mail\\Move.pst", {"Inbox", "Projects"}), "Mid 2025");
  EXPECT_EQ(config_->m_ArchiveStores.GetCount(), 1);
  EXPECT_NE(config_->FindArchiveStore(""), nullptr);
  // The refusal is logged at each cycle.
  EXPECT_EQ(Occurrences(Log(), "Archive: The archive move location lies in the default message store"), 2) << Log();
}

TEST_F(ArchiveTest, TheStoresThePassOpenedAreLetGoWithTheObject) {
  PutTemplate();
  DeliverAt("Inbox\\Projects", "a@example.org", "Mid 2025", Utc(2025, 6, 1));
  ASSERT_TRUE(config_->ProcessArchive());
  ASSERT_EQ(ArchivedSubjects("C:\\Archive\\2025.pst", {"Inbox", "Projects"}), "Mid 2025");
  EXPECT_TRUE(platform::StoreDb::IsOpen(LinuxPath("Archive/2025.pst")));
  projects_ = nullptr;
  delivery_.reset();
  config_.reset();
  EXPECT_FALSE(platform::StoreDb::IsOpen(LinuxPath("Archive/2025.pst")));
}

TEST_F(ArchiveTest, PassKilledAtManyMomentsLeavesEachMessageInOneStoreAndTheNextFinishes) {
  PutTemplate();
  const int kMessages = 40;
  for (int i = 0; i < kMessages; ++i)
    DeliverAt("Inbox\\Projects", "a@example.org", "Mail " + std::to_string(i), Utc(2024 + i % 2, 3, 1 + i % 28));
  ASSERT_TRUE(config_->WriteAll());
  // The children archive at the same moment as this process.
  ::setenv("ZB_VIRTUAL_CLOCK", std::to_string(platform::Clock::NowUnixMicros() / 1000000).c_str(), 1);
  // Each subject with the number of stores that hold it; archived counts those in the files.
  auto expectEachOnce = [&](const std::string& when, int* archived) {
    std::map<std::string, int> seen;
    *archived = 0;
    for (const char* file : {"", "C:\\Archive\\2024.pst", "C:\\Archive\\2025.pst"}) {
      std::string subjects = *file ? ArchivedSubjects(file, {"Inbox", "Projects"})
                                   : StoreSubjects(store_->m_StoreEntryID, {"Inbox", "Projects"});
      std::stringstream list(subjects == "-" ? "" : subjects);
      for (std::string subject; std::getline(list, subject, ',');) {
        ++seen[subject];
        if (*file) ++*archived;
      }
    }
    EXPECT_EQ(seen.size(), size_t(kMessages)) << when;
    for (const auto& [subject, count] : seen) EXPECT_EQ(count, 1) << subject << " " << when;
  };
  int archived = 0;
  int kills = zbtest::KillPassAtManyMoments("archive", [&](const std::string& when) { expectEachOnce(when, &archived); });
  EXPECT_GE(kills, 5);
  int status = zbtest::RunPassChild("archive", -1);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expectEachOnce("at the end", &archived);
  EXPECT_EQ(archived, kMessages);
  ::unsetenv("ZB_VIRTUAL_CLOCK");
}

}  // namespace
