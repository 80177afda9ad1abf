// The profile's data files written with a failure at every file call in turn: one call failing
// (a full disk, a file in use), or every call from there on (the files as a crash at that step
// leaves them). Each file then reads back as the old or the new version, never torn or lost,
// and a write that reported success reads back new.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

#include "corelib/CFileSystem.h"
#include "engine/CConfigZB.h"
#include "platform/mfc/Afx.h"
#include "platform/win/FileFaults.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinErrors.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace {

using platform::FileFaults;

struct DataFileCase {
  const char* name;
  std::function<void(CConfigZB&, bool newer)> set;  // the old or the new version
  std::function<BOOL(CConfigZB&)> write;
  std::function<BOOL(CConfigZB&)> read;
  std::function<std::string(CConfigZB&)> value;  // what the version changes, as read back
};

std::string Joined(const CStringArray& items) {
  std::string out;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) out += std::string(items[i]) + ";";
  return out;
}

std::string Number(int n) { return std::to_string(n); }

std::string LastHistoryLine(CConfigZB& config) {
  CFileSystem files;
  CStringArray lines;
  if (!files.ReadLines(config.GetHistoryFileName(), lines)) return "unreadable";
  return lines.GetSize() ? std::string(lines[lines.GetSize() - 1]) : "";
}

const DataFileCase kCases[] = {
    {"Settings", [](CConfigZB& c, bool newer) { c.m_General.nCpuUsageType = newer ? 4 : 2; },
     [](CConfigZB& c) { return c.WriteSettings(""); }, [](CConfigZB& c) { return c.ReadSettings(""); },
     [](CConfigZB& c) { return Number(c.m_General.nCpuUsageType); }},
    {"SpamRules",
     [](CConfigZB& c, bool newer) {
       c.m_Spam.RejectSenders.Add("old@spam.example");
       if (newer) c.m_Spam.RejectSenders.Add("new@spam.example");
     },
     [](CConfigZB& c) { return c.WriteSpamRules(""); }, [](CConfigZB& c) { return c.ReadSpamRules(""); },
     [](CConfigZB& c) { return Joined(c.m_Spam.RejectSenders); }},
    {"InteractiveClerk", [](CConfigZB& c, bool newer) { c.m_Clerk.nPromptType = newer ? 2 : 3; },
     [](CConfigZB& c) { return c.WriteInteractiveClerk(""); },
     [](CConfigZB& c) { return c.ReadInteractiveClerk(""); },
     [](CConfigZB& c) { return Number(c.m_Clerk.nPromptType); }},
    {"Admin",
     [](CConfigZB& c, bool newer) {
       c.m_Admin.bForceArchive = !newer;
       c.m_Admin.bForceOldMailDays = newer;
       c.m_Admin.bForceSentReceivedNames = TRUE;
     },
     [](CConfigZB& c) { return c.WriteAdmin(""); }, [](CConfigZB& c) { return c.ReadAdmin(""); },
     [](CConfigZB& c) {
       return Number(c.m_Admin.bForceArchive) + Number(c.m_Admin.bForceOldMailDays) +
              Number(c.m_Admin.bForceSentReceivedNames);
     }},
    {"Addresses",
     [](CConfigZB& c, bool newer) {
       c.m_General.EmailAddresses.RemoveAll();
       c.m_General.EmailAddresses.Add(newer ? "jo@new.example" : "jo@old.example");
     },
     [](CConfigZB& c) { return c.WriteAddresses(); }, [](CConfigZB& c) { return c.ReadAddresses(""); },
     [](CConfigZB& c) { return Joined(c.m_General.EmailAddresses); }},
    {"TestExamine", [](CConfigZB& c, bool newer) { c.m_RuleExamineList["00aa"] = newer ? "new" : "old"; },
     [](CConfigZB& c) { return c.WriteTestExamine(); }, [](CConfigZB& c) { return c.ReadTestExamine(); },
     [](CConfigZB& c) {
       CString subject;
       return c.m_RuleExamineList.Lookup("00aa", subject) ? std::string(subject) : std::string("none");
     }},
    // The rules' last-use dates: read, merged with the rules used since and written whole.
    {"RuleExpireInfo",
     [](CConfigZB& c, bool newer) {
       // The dates are merged into the file's: the old version starts from none.
       if (!newer) DeleteFileA(c.GetRuleExpireInfoFileName());
       c.NoteRuleUsed("RULE-A-0123456789012");
       c.NoteRuleUsed("RULE-B-0123456789012");
       if (newer) c.NoteRuleUsed("RULE-C-0123456789012");
     },
     [](CConfigZB& c) {
       CMapStringToString dates;
       return c.UpdateRuleExpireInfo(dates);
     },
     [](CConfigZB&) { return TRUE; },
     [](CConfigZB& c) {
       CMapStringToString dates;
       if (!c.ReadRuleExpireInfo(dates, "")) return std::string("unreadable");
       std::string ids;
       for (const char* id : {"RULE-A-0123456789012", "RULE-B-0123456789012", "RULE-C-0123456789012"}) {
         CString date;
         if (dates.Lookup(id, date) && date.GetLength() == 14) ids += std::string(id) + ";";
       }
       return ids + Number(int(dates.GetCount()));
     }},
    // The clerk's prompt count: one more prompt counted over the count of one. Its writer tells
    // no result.
    {"ClerkPromptCount",
     [](CConfigZB& c, bool newer) {
       c.m_Clerk.nPromptType = 1;
       c.m_Clerk.bPromptLimit = TRUE;
       c.m_Clerk.nPromptLimitAmount = 5;
       if (!newer) c.ResetClerkPromptCount();
     },
     [](CConfigZB& c) {
       c.CheckClerkPromptLimit(TRUE);
       return BOOL(-1);
     },
     [](CConfigZB&) { return TRUE; },
     [](CConfigZB& c) {
       CFileSystem files;
       CString path = c.GetClerkPromptFileName(), pending = CFileSystem::GetPendingCopyName(path);
       BOOL bPending = FALSE;
       CStringArray lines;
       if (!files.FileExists(pending, bPending) || !files.ReadLines(bPending ? pending : path, lines))
         return std::string("unreadable");
       return lines.GetSize() ? std::string(lines[0]) : std::string("empty");
     }},
    // The history is read, cut and written whole; its writer tells no result.
    {"History", [](CConfigZB&, bool) {},
     [](CConfigZB& c) {
       c.AddHistory(c.m_strInstanceTag);
       return BOOL(-1);
     },
     [](CConfigZB&) { return TRUE; }, LastHistoryLine},
};

// Named in test output by the row's name.
void PrintTo(const DataFileCase& row, std::ostream* out) { *out << row.name; }

class DataFileStepTest : public ::testing::TestWithParam<DataFileCase> {
 protected:
  void SetUp() override {
    zbtest::SetDataFolder("C:\\Data");
    platform::MachineRoot::SetSetting("UserName", "jo");
    std::filesystem::create_directories(root_.Path() / "drive_c" / "Data");
  }
  void TearDown() override { FileFaults::Clear(); }

  // A configuration of the profile holding the old or the new version.
  void Prepare(CConfigZB& c, bool newer) {
    c.m_strProfileName = "Main";
    c.m_strInstanceTag = newer ? "new line" : "old line";  // the history's line
    GetParam().set(c, newer);
  }
  // The version as a fresh configuration reads it.
  std::string ReadBack() {
    CConfigZB c;
    c.m_strProfileName = "Main";
    EXPECT_TRUE(GetParam().read(c)) << c.m_Status.GetText();
    return GetParam().value(c);
  }
  void WriteOld() {
    CConfigZB old;
    Prepare(old, false);
    ASSERT_NE(GetParam().write(old), FALSE) << old.m_Status.GetText();
  }

  zbtest::ScopedTestRoot root_;
};

TEST_P(DataFileStepTest, ReadsBackOldOrNewWhateverStepFails) {
  WriteOld();
  const std::string oldValue = ReadBack();
  CConfigZB counted;
  Prepare(counted, true);
  FileFaults::Arm(ERROR_DISK_FULL, /*skip=*/1 << 30, /*times=*/0);  // counts only
  ASSERT_NE(GetParam().write(counted), FALSE) << counted.m_Status.GetText();
  const int steps = FileFaults::Calls();
  FileFaults::Clear();
  const std::string newValue = ReadBack();
  ASSERT_NE(oldValue, newValue);
  ASSERT_GT(steps, 1);

  const struct {
    const char* name;
    DWORD error;
    int times;
  } modes[] = {{"disk full", ERROR_DISK_FULL, 1}, {"in use", ERROR_SHARING_VIOLATION, 1}, {"crash", ERROR_DISK_FULL, -1}};
  for (const auto& mode : modes) {
    for (int n = 0; n < steps; ++n) {
      SCOPED_TRACE(std::string(mode.name) + " at file call " + std::to_string(n + 1) + " of " + std::to_string(steps));
      WriteOld();
      CConfigZB writer;
      Prepare(writer, true);
      FileFaults::Arm(mode.error, n, mode.times);
      const BOOL written = GetParam().write(writer);
      FileFaults::Clear();
      const std::string value = ReadBack();
      EXPECT_TRUE(value == oldValue || value == newValue) << value;
      if (written == TRUE) {
        EXPECT_EQ(value, newValue) << "reported as written";
      } else if (written == FALSE) {
        EXPECT_EQ(value, oldValue) << "reported as failed";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, DataFileStepTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DataFileCase>& info) { return std::string(info.param.name); });

}  // namespace
