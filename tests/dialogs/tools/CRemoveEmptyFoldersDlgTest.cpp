// The removal of empty mail folders: what the scan offers and leaves out, the removal into
// Deleted Items, a folder that receives mail between the scan and "Yes", and a parent offered
// once its only subfolder is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/tools/CRemoveEmptyFoldersDlg.h"
#include "tests/dialogs/tools/ToolsTestSupport.h"

namespace {

const int kWindow = 192;

class RemoveEmptyFoldersTest : public zbtest::ToolsTest {
 protected:
  // The names of the found folders, sorted.
  static std::vector<std::string> FoundNames(CRemoveEmptyFoldersDlg& dlg) {
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < dlg.m_Found.GetSize(); ++i)
      names.push_back(static_cast<CMapiFolder*>(dlg.m_Found[i])->m_strName.GetString());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool HasTopFolder(const char* name) {
    EXPECT_TRUE(store_->LoadFolders(TRUE, FALSE));
    return store_->FindSubfolderByName(name) != nullptr;
  }
};

TEST_F(RemoveEmptyFoldersTest, EmptyMailFoldersAreOfferedAndRemovedIntoDeletedItems) {
  Folder("EmptyA");
  Folder("Parent\\Child");
  Folder("Busy");
  Folder("Deleted Items\\Thrown");
  Deliver("Kept", {{"a@example.org", "test.user@example.com", "Keep me"}});
  CMapiFolder* calendar = Folder("Plans");
  SPropValue kind = {};
  kind.ulPropTag = PR_CONTAINER_CLASS;
  kind.Value.lpszA = const_cast<char*>("IPF.Appointment");
  ASSERT_EQ(calendar->m_pFolder->SetProps(1, &kind, nullptr), S_OK);

  CRemoveEmptyFoldersDlg dlg;
  dlg.m_pConfig = config_.get();
  ASSERT_TRUE(dlg.FindEmptyFolders(&config_->m_Session)) << dlg.m_Status.GetText();
  // Default folders, the junk and old-mail folders, "Drafts", Deleted Items and what lies
  // below it, other kinds of folder and a parent of an empty folder are not offered.
  EXPECT_EQ(FoundNames(dlg), (std::vector<std::string>{"Busy", "Child", "EmptyA"}));

  // Mail arrives in one of them before the user says Yes.
  Deliver("Busy", {{"b@example.org", "test.user@example.com", "Just in"}});
  driver_.Look(kWindow, [](HWND w) { EXPECT_EQ(::SendDlgItemMessageA(w, 1126, LVM_GETITEMCOUNT, 0, 0), 3); });
  driver_.Click(kWindow, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  std::vector<std::string> boxes = driver_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Operation completed successfully.\nThe folder '", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("Busy' was not removed because it is no longer empty."), std::string::npos) << boxes[0];

  EXPECT_FALSE(HasTopFolder("EmptyA"));
  EXPECT_TRUE(HasTopFolder("Busy"));
  EXPECT_EQ(Count("Busy"), 1);
  EXPECT_EQ(Count("Kept"), 1);
  CMapiFolder deleted = Chosen("Deleted Items");
  ASSERT_TRUE(deleted.LoadFolders(TRUE, FALSE));
  EXPECT_NE(deleted.FindSubfolderByName("EmptyA"), nullptr);
  EXPECT_NE(deleted.FindSubfolderByName("Child"), nullptr);

  // The parent's only subfolder is gone: the next scan offers it.
  CRemoveEmptyFoldersDlg again;
  again.m_pConfig = config_.get();
  ASSERT_TRUE(again.FindEmptyFolders(&config_->m_Session));
  EXPECT_EQ(FoundNames(again), std::vector<std::string>{"Parent"});
}

TEST_F(RemoveEmptyFoldersTest, NothingEmptyIsSaidAndUncheckedRowsStay) {
  {
    CRemoveEmptyFoldersDlg dlg;
    dlg.m_pConfig = config_.get();
    EXPECT_FALSE(dlg.FindEmptyFolders(&config_->m_Session));
    EXPECT_EQ(dlg.m_bCancelled, 0);
    EXPECT_EQ(std::string(dlg.m_Status.GetText()), "No empty folders were found.");
  }
  Folder("Spare");
  CRemoveEmptyFoldersDlg dlg;
  dlg.m_pConfig = config_.get();
  ASSERT_TRUE(dlg.FindEmptyFolders(&config_->m_Session));
  driver_.Look(kWindow, [&dlg](HWND) { dlg.m_List.CheckItem(0, FALSE); });
  driver_.Click(kWindow, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(driver_.Boxes(), std::vector<std::string>{"Operation completed successfully."});
  EXPECT_TRUE(HasTopFolder("Spare"));
}

}  // namespace
