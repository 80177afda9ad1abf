// The exact failure texts of the status object (lines above and below, the Windows, MAPI,
// storage and file-install error texts) and the message boxes that show them.
#include <gtest/gtest.h>

#include <cstring>

#include "corelib/CStatusMessage.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mfc/CWnd.h"
#include "platform/win/DesktopDriver.h"
#include "support/TestRoot.h"

namespace {

// Compares the texts that CStatusMessage builds, character for character, and the message boxes it
// shows. The text tests share one path: SetText replaces whatever was there, an Add call appends a
// detail, and GetText is held against a literal, so even a changed line break fails. The box tests
// run inside a ScopedTestRoot, where platform::Desktop records each box instead of waiting for a
// user, and LastBox reads the newest record. The dialog hook is static to the class, so the test
// that sets it also has to clear it.
TEST(CStatusMessageTest, AddLineBelowAndAbove) {
  struct Case {
    const char* text;
    const char* line;
    BOOL after;
    const char* result;
  };
  const Case cases[] = {
      {"", "x", TRUE, "\nx"},
      {"", "x", FALSE, "x\n"},
      {"a", "\nb", TRUE, "a\nb"},   // no doubled line break
      {"a", "b\n", FALSE, "b\na"},  // put directly in front
      {"a", "b", TRUE, "a\nb"},
      {"a", "b", FALSE, "b\na"},
      {"a", "", TRUE, "a\n"},       // an empty line adds a bare line break
      {"a", "", FALSE, "\na"},
  };
  // With after=TRUE a line break goes between text and line unless the line starts with one; with
  // FALSE the line goes in front, with a break unless it ends with one. So "a" with "b" gives
  // "a\nb", and "a" with "\nb" gives the same. An empty text gets no special treatment: "" with
  // "x" gives "\nx", not "x".
  for (const Case& c : cases) {
    CStatusMessage status;
    status.SetText(c.text);
    status.AddLine(c.line, c.after);
    EXPECT_EQ(status.GetText(), c.result) << "[" << c.text << "] + [" << c.line << "] after=" << c.after;
  }

  // A caller puts its own sentence above the callee's text.
  CStatusMessage callee, caller;
  callee.SetText("Could not open a message.");
  // With NULL details only the text of the code and the code itself are added.
  callee.AddMapiError(MAPI_E_NOT_FOUND, NULL);
  caller.SetText(callee.GetText());
  // The callee's text already has two lines here. FALSE puts the sentence in front of both, so the
  // result reads from the general failure down to its cause and code.
  caller.AddLine("Could not process the Inbox.", FALSE);
  EXPECT_EQ(caller.GetText(), "Could not process the Inbox.\nCould not open a message.\nNot found. (8004010f)");
  caller.ClearText();
  EXPECT_EQ(caller.GetText(), "");
}

TEST(CStatusMessageTest, Win32ErrorWithAndWithoutASystemText) {
  CStatusMessage status;
  status.SetText("Could not delete the file: C:\\a.txt");
  // The system text for 5 ends in "\r\n", and that break is kept. This is why the code stands
  // after a line end in the expected text and not directly behind the sentence.
  status.AddWin32Error(5);
  EXPECT_EQ(status.GetText(), "Could not delete the file: C:\\a.txt\nAccess is denied.\r\n (5)");

  // A system text with an insert is shown as it stands.
  status.SetText("Could not run the file 'x.exe'.");
  // The code is written in hex without a prefix: 193 is 12 * 16 + 1, hence "(c1)". The 5 above
  // looks the same in both bases, so this case is the one that shows the base.
  status.AddWin32Error(193);
  EXPECT_EQ(status.GetText(), "Could not run the file 'x.exe'.\n%1 is not a valid Win32 application.\r\n (c1)");

  status.SetText("x");
  // A number for which the system has no text gets a fixed sentence, and the code still follows
  // it, so the cause stays traceable.
  status.AddWin32Error(0x7654321);
  EXPECT_EQ(status.GetText(), "x\nAn unknown problem occurred. (7654321)");
}

TEST(CStatusMessageTest, MapiErrorWithAndWithoutProviderDetails) {
  CStatusMessage status;
  status.SetText("Could not open a message.");
  status.AddMapiError(MAPI_E_NOT_FOUND, NULL);
  EXPECT_EQ(status.GetText(), "Could not open a message.\nNot found. (8004010f)");

  // The details are freed by the status object; a "%" stays as it is.
  LPMAPIERROR details = NULL;
  // The structure is the base block, and the two strings are chained to it with MAPIAllocateMore.
  // Freeing the base therefore frees all three, and the test must not free any of them once the
  // status object has taken them.
  ASSERT_EQ(MAPIAllocateBuffer(sizeof(MAPIERROR), reinterpret_cast<LPVOID*>(&details)), S_OK);
  // MAPIAllocateBuffer does not clear the memory, so fields that are not set below would hold
  // random values.
  memset(details, 0, sizeof(MAPIERROR));
  // These are arrays and not pointers, so sizeof gives the full length with the terminating zero,
  // and memcpy carries the terminator along.
  const char component[] = "Store %s provider";
  const char error[] = "Disk 100% full";
  ASSERT_EQ(MAPIAllocateMore(sizeof(component), details, reinterpret_cast<LPVOID*>(&details->lpszComponent)), S_OK);
  ASSERT_EQ(MAPIAllocateMore(sizeof(error), details, reinterpret_cast<LPVOID*>(&details->lpszError)), S_OK);
  memcpy(details->lpszComponent, component, sizeof(component));
  memcpy(details->lpszError, error, sizeof(error));
  // Both numbers come out in lower-case hex, as "2a; beef", with the low-level error first.
  details->ulLowLevelError = 0x2A;
  details->ulContext = 0xBEEF;
  // Percent signs sit in the sentence, in the component and in the error text. If one of these
  // parts were used as a format string, its "%d", "%s" or "% f" would be taken as an insert and
  // the comparison below would fail.
  status.SetText("Could not read the folder %d.");
  status.AddMapiError(MAPI_E_EXTENDED_ERROR, details);
  EXPECT_EQ(status.GetText(),
            "Could not read the folder %d.\n\nStore %s provider : Disk 100% full : 2a; beef (80040119)");

  // Details with no strings.
  ASSERT_EQ(MAPIAllocateBuffer(sizeof(MAPIERROR), reinterpret_cast<LPVOID*>(&details)), S_OK);
  memset(details, 0, sizeof(MAPIERROR));
  status.SetText("x");
  // Null strings add no characters, but their separators remain: the details line is then " :  :
  // 0; 0", with both numbers at zero.
  status.AddMapiError(MAPI_E_CALL_FAILED, details);
  EXPECT_EQ(status.GetText(), "x\nCall failed.\n :  : 0; 0 (80004005)");

  status.SetText("x");
  // Without details this call adds nothing, not even a line break, so a caller may pass on
  // whatever pointer it received.
  status.AddMapiErrorInfo(NULL);
  EXPECT_EQ(status.GetText(), "x");
}

TEST(CStatusMessageTest, MapiTextOfEveryCode) {
  // The codes are held as unsigned DWORD because values from 0x80000000 up do not fit into the
  // signed HRESULT as positive numbers; the cast is made at the call.
  const std::pair<DWORD, const char*> table[] = {
      {0x80004002, "Interface is not supported."},
      {0x80004005, "Call failed."},
      {0x80040102, "No support."},
      {0x80040103, "Bad character width."},
      {0x80040105, "A specified string is too long."},
      {0x80040106, "Unknown flags were specified."},
      {0x80040107, "An invalid entry ID was specified."},
      {0x80040108, "Invalid object."},
      {0x80040109, "The object has changed."},
      {0x8004010A, "The object has been deleted."},
      {0x8004010B, "MAPI is currently busy."},
      {0x8004010D, "There is not enough disk space."},
      {0x8004010E, "There are not enough resources."},
      {0x8004010F, "Not found."},
      {0x80040110, "Incorrect version."},
      {0x80040111, "Logon failed."},
      {0x80040112, "Session limit reached."},
      {0x80040113, "The user cancelled the operation."},
      {0x80040114, "Unable to abort operation."},
      {0x80040115, "A network problem occurred."},
      {0x80040116, "A problem with the disk occurred."},
      {0x80040117, "Too complex."},
      {0x80040118, "Bad column."},
      {0x80040119, ""},
      {0x8004011A, "A change was attempted on a read only property."},
      {0x8004011B, "Data is corrupted."},
      {0x8004011C, "The specified object has not been configured."},
      {0x8004011D, "A provider failed."},
      {0x8004011E, "The server is not configured to support the client's code page."},
      {0x8004011F, "The server is not configured to support the client's locale information."},
      {0x80040120, "A password change is required."},
      {0x80040121, "The password has expired."},
      {0x80040122, "Invalid workstation account."},
      {0x80040123, "Access timed out."},
      {0x80040124, "The specified account has been disabled."},
      {0x80040200, "End of session."},
      {0x80040201, "An unknown entry ID was specified."},
      {0x80040202, "A required column is missing."},
      {0x80040301, "Encountered a bad value for a property."},
      {0x80040302, "Encountered an invalid type for a property."},
      {0x80040303, "No support for a specified property."},
      {0x80040304, "Encountered an unexpected type for a property."},
      {0x80040305, "Encountered a property that was too large."},
      {0x80040306, "An attempt to copy a property was declined."},
      {0x80040307, "Encountered an unexpected ID."},
      {0x80040400, "Unable to complete the operation."},
      {0x80040401, "The operation timed out."},
      {0x80040402, "A specified table is empty."},
      {0x80040403, "A specified table is too large."},
      {0x80040405, "A specified bookmark is invalid."},
      {0x80040500, "A temporary problem caused the failure."},
      {0x80040501, "The operation was cancelled."},
      {0x80040502, "Could not handle the operation."},
      {0x80040600, "The message store is corrupt."},
      {0x80040601, "A specified message is longer in the queue."},
      {0x80040602, "The operation is not suppressed."},
      {0x80040604, "A collision occurred."},
      {0x80040605, "Not initialized."},
      {0x80040606, "The specified information is non standard."},
      {0x80040607, "No recipients were specified."},
      {0x80040608, "Could not submit the message."},
      {0x80040609, "A specified object still contains folders."},
      {0x8004060A, "A specified object still contains messages."},
      {0x8004060B, "The source folder directly or indirectly contains the destination folder."},
      {0x80040700, "An ambiguous recipient was specified."},
      {0x80070005, "Access denied."},
      {0x8007000E, "Not enough memory."},
      {0x80070057, "An invalid parameter was specified."},
      // Codes outside the table.
      {0x80040104, "An unknown problem occurred."},
      {0x80040404, "An unknown problem occurred."},
      {0x00000000, "An unknown problem occurred."},
  };
  // The last rows guard the gaps: 0x80040104 lies between two known codes, and so does 0x80040404,
  // so a lookup by range would give them a wrong text. Zero, the success code, gets the unknown
  // text as well. Hex output names a failing code the way the table spells it.
  for (const auto& [code, text] : table) EXPECT_EQ(GetMapiErrorText(HRESULT(code)), text) << std::hex << code;
}

TEST(CStatusMessageTest, StorageAndFileInstallTexts) {
  CStatusMessage status;
  status.SetText("Could not read 100% of the stream.");
  status.AddStorageError(HRESULT(0x80030070));
  EXPECT_EQ(status.GetText(),
            "Could not read 100% of the stream.\nThere is insufficient disk space to complete operation. (80030070)");
  status.SetText("x");
  // The top bit is clear, so this is a success code, and it still gets its own text. Leading zeros
  // are dropped: 0x00030204 is shown as "30204".
  status.AddStorageError(HRESULT(0x00030204));
  EXPECT_EQ(status.GetText(), "x\nMultiple opens prevent consolidated. (commit succeeded). (30204)");
  status.SetText("x");
  status.AddStorageError(HRESULT(0x80030007));
  EXPECT_EQ(status.GetText(), "x\nAn unknown problem occurred. (80030007)");

  status.SetText("Could not install the file.");
  // With no flag set only the line break is left, the one that otherwise makes the empty line
  // before the list.
  status.AddVerInstallError(0);
  EXPECT_EQ(status.GetText(), "Could not install the file.\n");

  // One line per flag after an empty line, 0x4000 before 0x2000; other bits add nothing.
  status.SetText("Could not install the file.");
  // The argument is a bit mask. 0x2 gives the line about attributes, 0x4000 the one about
  // deleting, 0x2000 the one about renaming and 0x40000 the one about the buffer. 0x1 and 0x4 are
  // the bits without a line.
  status.AddVerInstallError(0x2 | 0x2000 | 0x4000 | 0x40000 | 0x1 | 0x4);
  EXPECT_EQ(status.GetText(),
            "Could not install the file.\n"
            "\nThe new and preexisting files differ in one or more attributes."
            "\nThe existing version of the file could not be deleted."
            "\nCannot rename the temporary file, but already deleted the destination file."
            "\nAn invalid buffer parameter was specified.");
}

TEST(CStatusMessageTest, SupportLineAndCode) {
  CStatusMessage status;
  status.SetText("An attempt was made to open a message without a valid folder.\n");
  // A break is added even though the text already ends with one, which leaves an empty line above
  // the support text. AddLine would behave the same way here, as it looks only at the line it
  // adds.
  status.AddSupportLine();
  EXPECT_EQ(status.GetText(),
            "An attempt was made to open a message without a valid folder.\n\n" + GetSupportText());
  // Only the first 27 characters are compared, up to the space after "at", so the contact details
  // behind them can change without breaking this test.
  EXPECT_EQ(GetSupportText().Left(27), "Please contact Kelvanta at ");

  status.SetText("No messages are currently selected or they could not be accessed.");
  // No text is looked up for the code; it stands alone on a new line, without the space that the
  // other calls put before the bracket.
  status.AppendCode(HRESULT(0x80020009));
  EXPECT_EQ(status.GetText(), "No messages are currently selected or they could not be accessed.\n(80020009)");
}

}  // namespace

namespace {

// The last message box shown in the machine root.
platform::BoxRecord LastBox() {
  std::vector<platform::BoxRecord> boxes = platform::Desktop::Boxes();
  // With no box recorded an empty record is returned, so the comparisons in the caller fail in the
  // normal way; back() on an empty vector would be undefined.
  return boxes.empty() ? platform::BoxRecord() : boxes.back();
}

TEST(CStatusMessageBoxTest, OwnerCaptionAndBoxTypes) {
  zbtest::ScopedTestRoot root;
  platform::Desktop::SetApplicationTitle("Zorbel");
  CStatusMessage status;
  status.SetText("Could not open a message.\nNot found. (8004010f)");

  // No caption: the application's own box, even with an owner (a window with an empty title).
  CWnd untitled;
  ASSERT_TRUE(untitled.CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
  status.SetOwner(&untitled);
  EXPECT_EQ(status.ShowError(), IDOK);
  EXPECT_EQ(LastBox().caption, "Zorbel");
  EXPECT_EQ(LastBox().owner, nullptr);
  EXPECT_EQ(LastBox().text, "Could not open a message.\nNot found. (8004010f)");

  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, "STATIC", "Global Settings", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
  status.SetOwner(&window);
  status.SetOwner(NULL);  // changes nothing
  // The table can hold plain function pointers because the lambdas capture nothing; each gets the
  // status object as its argument.
  const struct {
    int (*show)(CStatusMessage&);
    UINT type;
    int answer;  // the default button, as no driver answers
  } cases[] = {
      {[](CStatusMessage& s) { return s.ShowError(); }, MB_ICONERROR | MB_OK, IDOK},
      {[](CStatusMessage& s) { return s.AskYesNo(); }, MB_ICONWARNING | MB_YESNO, IDYES},
      {[](CStatusMessage& s) { return s.ShowWarning(FALSE); }, MB_ICONWARNING | MB_OK, IDOK},
      {[](CStatusMessage& s) { return s.ShowWarning(TRUE); }, MB_ICONWARNING | MB_OKCANCEL, IDOK},
      {[](CStatusMessage& s) { return s.AskAbortRetryIgnore(); }, MB_ICONERROR | MB_ABORTRETRYIGNORE, IDABORT},
      {[](CStatusMessage& s) { return s.WarnAbortRetryIgnore(); }, MB_ICONWARNING | MB_ABORTRETRYIGNORE, IDABORT},
      {[](CStatusMessage& s) { return s.AskRetryCancel(); }, MB_ICONERROR | MB_RETRYCANCEL, IDRETRY},
      {[](CStatusMessage& s) { return s.ShowInfo(); }, MB_ICONINFORMATION | MB_OK, IDOK},
  };
  // Neighbouring cases differ in type. If a call showed no box, the previous record would still be
  // the last one and the type check would fail.
  for (const auto& c : cases) {
    EXPECT_EQ(c.show(status), c.answer) << c.type;
    platform::BoxRecord box = LastBox();
    EXPECT_EQ(box.type, c.type);
    EXPECT_EQ(box.caption, "Global Settings");
    EXPECT_EQ(box.owner, window.GetSafeHwnd());
  }

  // A window object without its window yet: no owner, the caption stays.
  CWnd notYetCreated;
  // Caption and owner are kept apart: the caption taken from the earlier window survives, while
  // the owner handle follows the new object, which has none yet.
  status.SetOwner(&notYetCreated);
  status.ShowInfo();
  EXPECT_EQ(LastBox().caption, "Global Settings");
  EXPECT_EQ(LastBox().owner, nullptr);

  window.DestroyWindow();
  untitled.DestroyWindow();
}

// Without the dialog framework the dialog's text still reaches the user, in a plain box with
// the dialog's caption; an installed dialog gets everything the caller gave.
TEST(CStatusMessageBoxTest, ShowInDialogUsesTheInstalledDialogOrAPlainBox) {
  zbtest::ScopedTestRoot root;
  CStatusMessage status;
  status.SetText("The domain is not valid.");
  // No hook is set at this point, so the three ids have no effect, and the caption comes from the
  // argument.
  EXPECT_EQ(status.ShowInDialog(NULL, 251, 3, 1121, "Import"), IDOK);
  EXPECT_EQ(LastBox().caption, "Import");
  EXPECT_EQ(LastBox().text, "The domain is not valid.");

  // Static because the hook is a plain function: the lambda may not capture a local variable, but
  // it can reach a static one.
  static std::string s_seen;
  CStatusMessage::SetDialogHook([](CWnd*, UINT nTemplateId, UINT nButtonId, UINT nTextId, const CString& caption,
                                   const CString& text) -> int {
    s_seen = std::to_string(nTemplateId) + "/" + std::to_string(nButtonId) + "/" + std::to_string(nTextId) + "/" +
             LPCSTR(caption) + "/" + LPCSTR(text);
    // ShowInDialog hands this value back to its caller, so the result of 3 below proves that the
    // hook's answer is passed through.
    return int(nButtonId);
  });
  // The plain box from the first call is still recorded, so only an unchanged count shows that the
  // hook replaced the box.
  const size_t boxes = platform::Desktop::Boxes().size();
  EXPECT_EQ(status.ShowInDialog(NULL, 251, 3, 1121, "Import"), 3);
  EXPECT_EQ(s_seen, "251/3/1121/Import/The domain is not valid.");
  EXPECT_EQ(platform::Desktop::Boxes().size(), boxes);
  // The hook outlives the status object; left in place, it would catch the dialogs of later tests
  // in the same process.
  CStatusMessage::SetDialogHook(NULL);
}

}  // namespace
