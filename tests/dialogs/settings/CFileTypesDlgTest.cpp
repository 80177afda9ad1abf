// The file types chooser: the condition's extensions shown as their types, types found by a
// typed extension and moved between the lists, and the extensions of every selected type on OK.
#include <gtest/gtest.h>

#include <algorithm>

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "dialogs/settings/CFileTypesDlg.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace {

using platform::Desktop;

// Creates the key if it is missing and writes its default value, the one with no name. An ASSERT
// that fails in here leaves just this helper, and the calling test goes on.
void Register(const char* key, const char* value) {
  CRegistryKey registry;
  ASSERT_TRUE(registry.Open(HKEY_CLASSES_ROOT, key, KEY_ALL_ACCESS, TRUE));
  ASSERT_TRUE(registry.SetStringValue("", value));
}

std::vector<std::string> ListTexts(HWND w, int id) {
  std::vector<std::string> texts;
  const int count = int(SendDlgItemMessageA(w, id, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT is given no buffer size, so each entry read here must fit in 255 characters and
    // its closing null.
    char text[256] = {};
    SendDlgItemMessageA(w, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(CFileTypesDlgTest, TypesFoundByExtensionMovedAndTurnedBackIntoExtensions) {
  zbtest::ScopedTestRoot root;
  Register(".zbr", "Zorbel.Rules");
  // Both extensions lead to one type. The condition starts with ZBR alone, yet OK returns ZBR and
  // ZBX, because the whole type is turned back into its extensions.
  Register(".zbx", "Zorbel.Rules");
  Register("Zorbel.Rules", "Zorbel Rules File");
  CFileSystem types;
  CStringArray extensions;
  extensions.Add("ZBR");
  extensions.Add("GONE");  // no longer registered: dropped on OK
  CFileTypesDlg dlg(262, 1126, 1127, 1118, 9, 1119, 1066, NULL);
  dlg.m_pFileTypes = &types;
  dlg.m_pExtensions = &extensions;
  zbtest::StepDriver driver;
  driver.Look([](HWND w) {
    char caption[64] = {};
    GetWindowTextA(w, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), "File Types");
    EXPECT_EQ(ListTexts(w, 1126), std::vector<std::string>{"Zorbel Rules File"});
    EXPECT_TRUE(Contains(ListTexts(w, 1127), "HTML Document"));
    EXPECT_FALSE(Contains(ListTexts(w, 1127), "Zorbel Rules File"));
  });
  // An extension may be typed with or without its dot and in either case: ".htm" is found here,
  // and "zbx" below is reported as 'ZBX'. Button 1119 looks the type up and 1118 moves it to the
  // selected list.
  driver.Type(1066, ".htm");
  driver.Click(1119);
  driver.Click(1118);
  // This type is already in the selected list through ZBR, so the search ends in the first message
  // box. The unknown "qqq" then brings up the second, which asks a question.
  driver.Type(1066, "zbx");
  driver.Click(1119);
  driver.Type(1066, "qqq");
  driver.Click(1119);
  // Entry 1 is the Zorbel type, as HTML Document comes before it. Button 9 moves it out again,
  // which the next look confirms.
  driver.Select(1126, 1);
  driver.Click(9);
  driver.Select(1127, 0);
  driver.Look([](HWND w) { EXPECT_EQ(ListTexts(w, 1126), std::vector<std::string>{"HTML Document"}); });
  driver.Then([](HWND w) {
    // The position depends on which other types are listed, so the entry is found by its whole
    // text; starting at -1 searches from the top.
    const int at = int(SendDlgItemMessageA(w, 1127, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Zorbel Rules File")));
    // The selection is made either way; the step itself then returns false whatever Select gave.
    return Desktop::Select(w, 1127, at) && false;
  });
  driver.Click(1118);
  driver.Click(IDOK);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(driver.boxes.size(), 2u);
  EXPECT_EQ(driver.boxes[0], "The extension 'ZBX' belongs to the file type 'Zorbel Rules File' which is already selected.");
  EXPECT_EQ(driver.boxes[1], "Could not locate the file type for the file extension 'QQQ'.\n\nDo you want to add it anyway?");
  std::vector<std::string> result;
  // Copied into a vector so that one comparison covers the number, the content and the order of
  // the extensions.
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i) result.push_back(std::string(extensions[i]));
  EXPECT_EQ(result, (std::vector<std::string>{"HTM", "HTML", "ZBR", "ZBX", "QQQ"}));
}

TEST(CFileTypesDlgTest, CancelKeepsTheExtensions) {
  zbtest::ScopedTestRoot root;
  CStringArray extensions;
  extensions.Add("HTM");
  zbtest::StepDriver driver;
  // The one selected type is moved out before Cancel, so there is a real change to discard. A
  // FALSE result and the untouched HTM show that the window did not edit the caller's array.
  driver.Select(1126, 0);
  driver.Click(9);
  driver.Click(IDCANCEL);
  EXPECT_FALSE(CFileTypesDlg::EditFileTypes(NULL, &extensions));
  ASSERT_EQ(extensions.GetSize(), 1);
  EXPECT_EQ(std::string(extensions[0]), "HTM");
}

}  // namespace
