// Tests of the tree control helper: nodes filled lazily on their first expansion through the
// window's tree hook, nodes found and renamed by their object, images by exact class, checked
// objects with descendants first, and the placeholder recognised only as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/framework/CKLVTreeCtrl.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"
#include "tests/support/TestResources.h"

namespace {

class CTestFolder : public CObject {
  DECLARE_DYNAMIC(CTestFolder)

 public:
  explicit CTestFolder(const char* name = "") : m_Name(name) {}
  CString m_Name;
  std::vector<CTestFolder*> m_Children;
};
IMPLEMENT_DYNAMIC(CTestFolder, CObject)

class CTestStore : public CTestFolder {
  DECLARE_DYNAMIC(CTestStore)

 public:
  explicit CTestStore(const char* name) : CTestFolder(name) {}
};
IMPLEMENT_DYNAMIC(CTestStore, CTestFolder)

// A folder tree that adds a node's children when the node is first expanded.
class CTestFolderTree : public CKLVTreeCtrl {
 public:
  void OnItemExpanding(HTREEITEM hItem) override {
    CKLVTreeCtrl::OnItemExpanding(hItem);
    CTestFolder* pFolder = static_cast<CTestFolder*>(GetItemData(hItem));
    fills.push_back(std::string(pFolder->m_Name));
    if (m_Tree.GetChildItem(hItem)) return;
    for (CTestFolder* pChild : pFolder->m_Children) AddItem(pChild, pChild->m_Name, NULL, -1, FALSE, TRUE, NULL, hItem);
  }
  std::vector<std::string> fills;
};

// The window hands its tree's notifications to its own tree, as the tree windows do.
class CTreeWindow : public CKLVDialog {
 public:
  CTreeWindow() : CKLVDialog(10004, NULL) {}
  void OnTreeCtrlNotify(int nTreeId, CKLVTreeCtrl*, NMHDR* pNotify) override {
    if (nTreeId == 1031) tree.HandleNotify(pNotify);
  }
  CTestFolderTree tree;
};

class CKLVTreeCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::AddFrameworkTestTemplates();
    zbtest::AddTestResources("BITMAP 10211 16 16\nBITMAP 10212 16 16\n");
    ASSERT_TRUE(m_window.CreateModeless());
    ASSERT_TRUE(m_window.tree.Attach(m_window.GetDlgItem(1031)));
    m_pTree = m_window.tree.GetTreeCtrl();
  }
  void TearDown() override {
    if (m_window.m_hWnd) m_window.DestroyWindow();
  }
  std::vector<std::string> ChildTexts(HTREEITEM hItem) {
    std::vector<std::string> out;
    for (HTREEITEM h = m_pTree->GetChildItem(hItem); h; h = m_pTree->GetNextSiblingItem(h))
      out.push_back(std::string(m_pTree->GetItemText(h)));
    return out;
  }

  zbtest::ScopedTestRoot m_root;
  CTreeWindow m_window;
  CTreeCtrl* m_pTree = nullptr;
};

TEST_F(CKLVTreeCtrlTest, NodesAreFilledOnTheirFirstExpansionOnly) {
  CTestStore mailbox("Mailbox");
  CTestFolder inbox("Inbox"), sent("Sent Items"), old("Old");
  mailbox.m_Children = {&inbox, &sent};
  inbox.m_Children = {&old};
  CTestFolderTree& tree = m_window.tree;
  HTREEITEM hRoot = NULL;
  ASSERT_TRUE(tree.AddItem(&mailbox, "Mailbox", NULL, -1, FALSE, FALSE, &hRoot, NULL));
  EXPECT_EQ((std::vector<std::string>{"~~~~~"}), ChildTexts(hRoot));

  tree.Expand(hRoot, TVE_EXPAND);
  EXPECT_EQ((std::vector<std::string>{"Inbox", "Sent Items"}), ChildTexts(hRoot));
  HTREEITEM hSent = tree.FindItem(&sent, NULL);
  ASSERT_TRUE(hSent);
  EXPECT_TRUE(m_pTree->ItemHasChildren(hSent));  // still looks expandable
  tree.Expand(hSent, TVE_EXPAND);
  EXPECT_FALSE(m_pTree->ItemHasChildren(hSent));  // nothing found: no button any more

  tree.Expand(hRoot, TVE_COLLAPSE);
  tree.Expand(hRoot, TVE_EXPAND);
  EXPECT_EQ((std::vector<std::string>{"Mailbox", "Sent Items"}), tree.fills);

  // The grandchild is found below its parent, and its ancestor of a class.
  tree.ExpandItemByData(&inbox, TVE_EXPAND);
  HTREEITEM hOld = tree.FindItem(&old, NULL);
  ASSERT_TRUE(hOld);
  EXPECT_EQ(&mailbox, tree.GetAncestorDataOfItem(hOld, RUNTIME_CLASS(CTestStore)));
  EXPECT_EQ(&inbox, tree.GetAncestorData(&old, RUNTIME_CLASS(CTestFolder)));
  tree.SelectAndExpand(&old);
  EXPECT_EQ(&old, tree.GetSelectedData());
}

TEST_F(CKLVTreeCtrlTest, AnObjectKeepsOneNodeAndItsClassGivesTheImage) {
  CKLVTreeCtrl& tree = m_window.tree;
  tree.m_bLazyExpand = 0;
  ASSERT_TRUE(tree.AddClassImage(10211, RUNTIME_CLASS(CTestFolder)));
  ASSERT_TRUE(tree.AddClassImage(10212, RUNTIME_CLASS(CTestStore)));
  EXPECT_FALSE(tree.AddClassImage(10299, RUNTIME_CLASS(CTestFolder)));
  EXPECT_EQ(0, tree.m_Status.GetText().Find("Could not load a bitmap from the resources."));

  CTestStore store("Store");
  CTestFolder folder("Folder");
  HTREEITEM hStore = NULL, hFolder = NULL;
  ASSERT_TRUE(tree.AddItem(&store, "Store", NULL, -1, FALSE, FALSE, &hStore, NULL));
  ASSERT_TRUE(tree.AddItem(&folder, "Folder", &store, -1, FALSE, FALSE, &hFolder, NULL));
  ASSERT_TRUE(tree.AddItem(&folder, "Renamed", &store, -1, FALSE, FALSE, NULL, NULL));
  EXPECT_EQ((std::vector<std::string>{"Renamed"}), ChildTexts(hStore));
  CTestFolder stranger("Stranger");
  EXPECT_FALSE(tree.AddItem(&folder, "Elsewhere", &stranger, -1, FALSE, TRUE, NULL, NULL));

  auto image = [&](HTREEITEM h) {
    TVITEMA item = {};
    item.mask = TVIF_HANDLE | TVIF_IMAGE;
    item.hItem = h;
    m_pTree->SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
  };
  EXPECT_EQ(1, image(hStore));
  EXPECT_EQ(0, image(hFolder));
  // A class derived from a registered one has no image of its own.
  tree.m_ClassImages.RemoveAt(1);
  EXPECT_EQ(NULL, tree.FindClassImage(&store));
}

TEST_F(CKLVTreeCtrlTest, CheckedObjectsComeDescendantsFirst) {
  m_pTree->ModifyStyle(0, TVS_CHECKBOXES);
  CKLVTreeCtrl& tree = m_window.tree;
  tree.m_bLazyExpand = 0;
  CTestFolder root("Root"), child("Child"), grandchild("Grandchild"), other("Other");
  HTREEITEM hRoot = NULL;
  tree.AddItem(&root, "Root", NULL, -1, FALSE, FALSE, &hRoot, NULL);
  tree.AddItem(&child, "Child", &root, -1, FALSE, FALSE, NULL, NULL);
  tree.AddItem(&grandchild, "Grandchild", &child, -1, FALSE, FALSE, NULL, NULL);
  tree.AddItem(&other, "Other", NULL, -1, FALSE, FALSE, NULL, NULL);
  tree.CheckItem(&root);
  tree.CheckItem(&grandchild);
  CPtrArray checked;
  tree.GetCheckedData(checked, NULL);
  ASSERT_EQ(2, checked.GetSize());
  EXPECT_EQ(&grandchild, checked[0]);
  EXPECT_EQ(&root, checked[1]);

  tree.SetChildrenCheck(hRoot, TRUE);
  checked.RemoveAll();
  tree.GetCheckedData(checked, NULL);
  EXPECT_EQ(3, checked.GetSize());
  tree.SetChildrenCheck(hRoot, FALSE);
  checked.RemoveAll();
  tree.GetCheckedData(checked, NULL);
  EXPECT_EQ(1, checked.GetSize());
}

TEST_F(CKLVTreeCtrlTest, OnlyTheExactPlaceholderIsRemoved) {
  CKLVTreeCtrl& tree = m_window.tree;
  tree.m_bLazyExpand = 0;
  for (const char* first : {"~~~~", "~~~~~~", "Inbox"}) {
    HTREEITEM hParent = m_pTree->InsertItem("Parent");
    m_pTree->InsertItem(first, hParent);
    tree.RemovePlaceholder(hParent);
    EXPECT_EQ((std::vector<std::string>{first}), ChildTexts(hParent));
  }
  HTREEITEM hParent = m_pTree->InsertItem("Parent");
  m_pTree->InsertItem("~~~~~", hParent);
  tree.RemovePlaceholder(hParent);
  EXPECT_TRUE(ChildTexts(hParent).empty());
}

}  // namespace
