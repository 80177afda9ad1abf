// The tray application in the session an Outlook extension opened, logged on to the profile
// "Test" with its role folders open, mail delivered into its folders, and the commands on a
// selection sent as the extension sends them. The user's answers come from a step driver, and
// the reports the commands open in Notepad are read back.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/tray/CProcessorApp.h"
#include "platform/win/WinProcesses.h"
#include "rules/CKLVRule.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"
#include "tests/engine/EngineTestFixture.h"

namespace zbtest {

class CCommandApp : public CProcessorApp {
 public:
  CCommandApp() {
    m_hInstance = ::GetModuleHandleA(NULL);
    m_strMainID = "77";
    m_strProfileName = "Test";
  }
  BOOL OnOutlookOpen() override { return TRUE; }
  void EndSession(BOOL, BOOL) override {}
};

// The step driver that answers message boxes with the given buttons, in order, and with their
// first button once none is left.
class AnsweringDriver : public StepDriver {
 public:
  void OnModalIdle(HWND top) override {
    platform::DesktopWindow window;
    if (!answers.empty() && platform::Desktop::Describe(top, &window) && window.messageBox) {
      boxes.push_back(window.boxText);
      int answer = answers.front();
      answers.pop_front();
      platform::Desktop::Click(top, answer);
      return;
    }
    StepDriver::OnModalIdle(top);
  }
  std::deque<int> answers;
};

// The dialog template of a window; 0 for other windows.
inline int TemplateOf(HWND window) {
  platform::DesktopWindow described;
  return platform::Desktop::Describe(window, &described) ? described.templateId : 0;
}

class CommandAppTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(AfxInitRichEdit());  // as the tray program does at its start
    app_ = std::make_unique<CCommandApp>();
    config_.reset();
    CConfigZB& config = Config();
    config.m_strProfileName = "Test";
    config.SetDefaults();
    ASSERT_TRUE(config.m_Session.LogonProfile("Test"));
    ASSERT_TRUE(config.m_Session.EnumStores());
    store_ = config.m_Session.GetDefaultStore();
    ASSERT_TRUE(store_->LoadFolders(FALSE, TRUE));
    config.m_General.nCpuUsageType = 4;
    config.CompleteOwnAddresses();
    ASSERT_TRUE(config.InitFolders()) << config.m_Status.GetText();
  }
  void TearDown() override {
    app_.reset();
    EngineTest::TearDown();
  }

  CConfigZB& Config() { return *app_->GetConfig(); }

  // A folder at the top of the default store, made when missing.
  CMapiFolder& Folder(const char* name) {
    CMapiFolder* folder = nullptr;
    EXPECT_TRUE(store_->CreateSubfolder(name, &folder, FALSE, nullptr, TRUE));
    return *folder;
  }
  // A folder setting pointed at the folder and opened.
  void PointAt(CMapiFolder& setting, const CMapiFolder& folder) {
    setting.Close();
    setting.m_EntryID.Copy(folder.m_EntryID);
    setting.m_StoreEntryID.Copy(folder.m_StoreEntryID);
    setting.m_strName = folder.m_strName;
    ASSERT_TRUE(Config().OpenFolder(&setting, FALSE, 0)) << Config().m_Status.GetText();
  }
  // A rule moving mail from senders matching the pattern into the named folder, at the
  // default age or, when given, its own age in days; its folder opened.
  void AddRule(const char* target, const char* fromPattern, int ownAgeDays = -1) {
    CKLVRule rule;
    rule.InitConditions();
    rule.m_TargetFolder.m_EntryID.Copy(Folder(target).m_EntryID);
    rule.m_TargetFolder.m_StoreEntryID.Copy(Folder(target).m_StoreEntryID);
    rule.m_TargetFolder.m_strName = target;
    CKLVRuleCondition* from = rule.FindCondition(0);
    from->m_bInUse = TRUE;
    from->m_People.AddUser()->m_strEmailAddress = fromPattern;
    if (ownAgeDays >= 0) {
      rule.m_bOwnAge = TRUE;
      rule.m_nAgeUnit = 1;
      rule.m_nAmount = ownAgeDays;
    }
    CString text;
    ASSERT_TRUE(rule.ToString(text));
    ASSERT_NE(Config().m_RuleList.AddRuleFromString(&Config().m_Session, "ZB", text), nullptr);
    // The engine's cycle opens the rules' folders.
    ASSERT_TRUE(Config().InitFolders());
  }

  // What the message commands' tests act under: a rule moving mail of *@lists.test older than
  // 30 days into "Lists", the junk domain "@junk.example", "Filed" as the default received mail
  // folder and the Inbox as the one folder the rules process.
  void SetUpMessageCommandRules() {
    CConfigZB& config = Config();
    AddRule("Lists", "*@lists.test", 30);
    config.m_Spam.RejectDomains.Add("@junk.example");
    PointAt(config.m_Rules.DefaultInboxLocation, Folder("Filed"));
    config.m_General.ProcessFolders.SetSize(1);
    PointAt(config.m_General.ProcessFolders[0], config.m_InboxFolder);
  }

  // The same for the engine's worker beside the commands: besides, the default rule files
  // received mail older than 60 days, read or not, and the clerk is off.
  void SetUpEngineBesideCommands() {
    SetUpMessageCommandRules();
    CConfigZB& config = Config();
    config.m_Rules.bDefaultInbox = TRUE;
    config.m_Rules.nDefaultInboxType = 1;
    config.m_Rules.nDefaultInboxAmount = 60;
    config.m_Rules.nDefaultInboxRead = 2;
    config.m_Clerk.nPromptType = 0;
  }

  // The entry ID (hex) of the folder's message with the subject.
  static CString IdOf(CMapiFolder& folder, const char* subject) {
    folder.ClearMessages();
    EXPECT_TRUE(folder.UpdateMessages(NULL)) << folder.GetStatusText();
    CString id;
    for (int i = 0; i < folder.GetMessageCount(); ++i)
      if (folder.GetMessage(i)->m_strSubject == subject) id = folder.GetMessage(i)->m_EntryID.ToHex();
    folder.ClearMessages();
    EXPECT_FALSE(id.IsEmpty()) << subject;
    return id;
  }

  // A toolbar command on the messages with these subjects selected in the folder, as the
  // extension of the main window (context 2) or of a message's window (context 7) sends it.
  void Command(int index, CMapiFolder& folder, const std::vector<const char*>& subjects, int context = 2) {
    CString text;
    text.Format("%%%%%%Main ID$$$77%%%%%%Context$$$%d%%%%%%Event ID$$$2%%%%%%Command Index$$$%d", context, index);
    text += "%%%Folder ID$$$" + folder.m_EntryID.ToHex() + "%%%Store ID$$$" + folder.m_StoreEntryID.ToHex();
    CString total;
    total.Format("%%%%%%Total Messages$$$%d", int(subjects.size()));
    text += total;
    for (size_t i = 0; i < subjects.size(); ++i) {
      CString prefix;
      prefix.Format("%%%%%%Message %d ", int(i));
      text += prefix + "Class$$$IPM.Note" + prefix + "Flags$$$1" + prefix + "Type$$$5" + prefix + "ID$$$" +
              IdOf(folder, subjects[i]);
    }
    app_->RouteCommandText(text);
  }

  // The report the last Notepad start shows: the file named by its quoted argument.
  static std::string LastReport() {
    std::vector<platform::ProgramStart> started = platform::StartedPrograms();
    if (started.empty()) return "";
    const std::string& command = started.back().command_line;
    std::string lower = command;
    for (char& c : lower) c = char(tolower(c));
    EXPECT_NE(lower.find("notepad.exe\" \""), std::string::npos) << command;
    size_t open = command.rfind(" \"");
    std::string path = command.substr(open + 2, command.size() - open - 3);
    CStringArray lines;
    CFileSystem files;
    EXPECT_TRUE(files.ReadLines(path.c_str(), lines)) << path;
    std::string report;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) report += std::string(lines[i]) + "\n";
    return report;
  }
  static size_t NotepadStarts() { return platform::StartedPrograms().size(); }

  std::unique_ptr<CCommandApp> app_;
  AnsweringDriver driver_;
};

}  // namespace zbtest
