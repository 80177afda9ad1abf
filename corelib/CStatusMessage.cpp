// Failure texts: lines, the Windows, MAPI, storage and file-install error texts, and the
// message boxes that show them.
#include "corelib/CStatusMessage.h"

#include "platform/mapi/MapiCore.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/CWnd.h"
#include "platform/win/WinDesktop.h"
#include "platform/win/WinErrors.h"

namespace {

// Builds up an error text in one string and shows it in message boxes. MAPI and storage results
// become sentences through the tables below, Win32 codes through Windows itself, and the code
// follows in hex. The Add methods extend the text and never clear it, so a caller sets the first
// sentence with SetText and then adds the explanation; AddLine can also put a sentence on top. The
// message box helpers go through Show, which applies the owner, the caption and the unattended
// setting, while ShowInDialog goes through a hook shared by the whole process.
const char kUnknownProblem[] = "An unknown problem occurred.";

// One table row. The code is an unsigned DWORD because failure results such as 0x80040115 have the
// top bit set and are negative as an HRESULT, hence the DWORD casts at the lookups. Depending on
// the table, it is matched as a whole value or tested as a single bit.
struct CodeText {
  DWORD code;
  const char* text;
};

// Holds MAPI's own 0x8004.... results together with some general COM and Windows ones such as
// 0x80070005, because a MAPI call can return either kind.
const CodeText kMapiTexts[] = {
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
    {0x80040119, ""},  // extended error: the provider's details carry the meaning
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
};

// Not interchangeable with the MAPI table: access denied is 0x80030005 here and 0x80070005 there.
// The rows that start with 0x0003 are success codes, so they have a text although FAILED is false
// for them.
const CodeText kStorageTexts[] = {
    {0x00030200, "The underlying file was converted to compound file format."},
    {0x00030201, "The storage operation should block until more data is available."},
    {0x00030202, "The storage operation should retry immediately."},
    {0x00030203, "The notified event sink will not influence the storage operation."},
    {0x00030204, "Multiple opens prevent consolidated. (commit succeeded)."},
    {0x00030205, "Consolidation of the storage file failed. (commit succeeded)."},
    {0x80030001, "Unable to perform requested operation."},
    {0x80030002, "The file could not be found."},
    {0x80030003, "The path could not be found."},
    {0x80030004, "There are insufficient resources to open another file."},
    {0x80030005, "Access denied."},
    {0x80030006, "Attempted an operation on an invalid object."},
    {0x80030008, "This is insufficient memory available to complete the operation."},
    {0x80030009, "Invalid pointer problem."},
    {0x80030012, "There are no more entries to return."},
    {0x80030013, "Disk is write-protected."},
    {0x80030019, "An error occurred during a seek operation."},
    {0x8003001D, "A disk error occurred during a write operation."},
    {0x8003001E, "A disk error occurred during a read operation."},
    {0x80030020, "A share violation has occurred."},
    {0x80030021, "A lock violation has occurred."},
    {0x80030050, "The file already exists."},
    {0x80030057, "An invalid parameter was specified."},
    {0x80030070, "There is insufficient disk space to complete operation."},
    {0x800300F0, "Illegal write of non-simple property to simple property set."},
    {0x800300FA, "An API call exited abnormally."},
    {0x800300FB, "The specified file is not a valid compound file."},
    {0x800300FC, "The specified file name is not valid."},
    {0x800300FD, "An unexpected error occurred."},
    {0x800300FE, "The specified is not implemented."},
    {0x800300FF, "Invalid flag error."},
    {0x80030100, "Attempted to use an object that is busy."},
    {0x80030101, "The storage has been changed since the last commit."},
    {0x80030102, "Attempted to use an object that has ceased to exist."},
    {0x80030103, "Can't save."},
    {0x80030104, "The compound file was produced with an incompatible version of storage."},
    {0x80030106, "Share.exe or equivalent is required for operation."},
    {0x80030107, "Illegal operation called on non-file based storage."},
    {0x80030108, "Illegal operation called on object with extant marshallings."},
    {0x80030109, "The docfile has been corrupted."},
    {0x80030110, "OLE32.DLL has been loaded at the wrong address."},
    {0x80030201, "The file download was aborted abnormally. The file is incomplete."},
    {0x80030202, "The file download has been terminated."},
};

// In the order the lines are listed; 0x4000 comes before 0x2000.
const CodeText kVerInstallTexts[] = {
    {0x00002, "\nThe new and preexisting files differ in one or more attributes."},
    {0x00008, "\nThe new and preexisting files have different languages."},
    {0x00010, "\nThe new file requires a code page that cannot be displayed by the version of the system currently running."},
    {0x00020, "\nThe new file has a different type, subtype, or operating system from the preexisting file."},
    {0x00040, "\nThe preexisting file is write-protected."},
    {0x00080, "\nThe preexisting file is in use by the system and cannot be deleted."},
    {0x00100, "\nCannot create the temporary file due to insufficient disk space on the destination drive."},
    {0x00200, "\nThe operation failed due to an access violation."},
    {0x00400, "\nThe operation failed due to a sharing violation."},
    {0x00800, "\nCannot create a temporary file."},
    {0x01000, "\nCannot delete the destination file, or cannot delete the existing version of the file located in another directory."},
    {0x04000, "\nThe existing version of the file could not be deleted."},
    {0x02000, "\nCannot rename the temporary file, but already deleted the destination file."},
    {0x08000, "\nCannot complete the requested operation due to insufficient memory."},
    {0x10000, "\nCannot read the source file."},
    {0x20000, "\nCannot read the destination file."},
    {0x40000, "\nAn invalid buffer parameter was specified."},
};

// Searches from the top and returns the first row whose code is equal. Taking the array by
// reference lets the compiler supply its length, so a row can be added without changing a count.
// The result points to a string literal and never has to be freed.
template <size_t N>
const char* LookUp(const CodeText (&table)[N], DWORD code) {
  for (const CodeText& entry : table) {
    // A row with an empty text counts as found: 0x80040119 gives "", not the unknown-problem
    // sentence.
    if (entry.code == code) return entry.text;
  }
  return kUnknownProblem;
}

// Writes no "0x" and no leading zeros: 0x00030200 becomes "30200" and 0x8004010F becomes
// "8004010f".
CString Hex(DWORD code) {
  CString text;
  text.Format("%x", code);
  return text;
}

// " (code)" as the error lines end.
CString CodeSuffix(DWORD code) { return " (" + Hex(code) + ")"; }

}  // namespace

CString GetMapiErrorText(HRESULT hr) { return LookUp(kMapiTexts, DWORD(hr)); }

CString GetSupportText() { return "Please contact Kelvanta at support@kelvanta.example"; }

// The IsEmpty test has to come first, because an empty line has no first or last character to look
// at. An empty line therefore adds just a line break. The break is added even when the text itself
// is still empty.
void CStatusMessage::AddLine(const CString& line, BOOL after) {
  if (after) {
    m_Text += (line.IsEmpty() || line[0] != '\n') ? "\n" + line : line;
  } else {
    // With the text "\nNot found." and the line "Could not open it." the result is "Could not open
    // it.\n\nNot found.": only the end of the new line is examined, not the start of the old text.
    m_Text = ((line.IsEmpty() || line[line.GetLength() - 1] != '\n') ? line + "\n" : line) + m_Text;
  }
}

void CStatusMessage::AddWin32Error(DWORD code) {
  // Inserts are ignored so that a text with "%1" is shown as it stands rather than lost.
  char buffer[512] = {0};
  // Returns 0 when Windows has no text for the code or the text does not fit the buffer; the
  // unknown-problem sentence then takes its place and the number still identifies the error.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, buffer,
                                sizeof(buffer), NULL);
  CString systemText = length > 0 ? CString(buffer) : CString(kUnknownProblem);
  // The leading break keeps AddLine from adding another. System texts usually end with their own
  // line break, so the code then stands on the next line: code 5 gives "Access is denied.", a
  // break and " (5)".
  AddLine("\n" + systemText + CodeSuffix(code), TRUE);
}

// Appended piece by piece: a pass meets expected failures (a body without RTF) message after
// message, and each piece joined first would be a text of its own.
void CStatusMessage::AddMapiError(HRESULT hr, LPMAPIERROR lpMapiError) {
  // For 0x8004010F without provider details this gives "\nNot found. (8004010f)". With details,
  // they come between the sentence and the code.
  m_Text += "\n";
  m_Text += GetMapiErrorText(hr);
  AddMapiErrorInfo(lpMapiError);
  m_Text += CodeSuffix(DWORD(hr));
}

// Takes ownership of the structure: the caller must neither use nor free it afterwards. NULL is
// normal, as a provider may have no details to give.
void CStatusMessage::AddMapiErrorInfo(LPMAPIERROR lpMapiError) {
  if (lpMapiError == NULL) return;
  m_Text += "\n";
  m_Text += lpMapiError->lpszComponent;
  m_Text += " : ";
  m_Text += lpMapiError->lpszError;
  m_Text += " : ";
  m_Text += Hex(lpMapiError->ulLowLevelError);
  m_Text += "; ";
  m_Text += Hex(lpMapiError->ulContext);
  // Has to come last, because the component and error strings belong to the same MAPI allocation
  // and are gone after this call.
  MAPIFreeBuffer(lpMapiError);
}

void CStatusMessage::AddStorageError(HRESULT hr) {
  // The table text is made a CString first, since "\n" and a plain char pointer cannot be joined
  // with +.
  m_Text += "\n" + CString(LookUp(kStorageTexts, DWORD(hr))) + CodeSuffix(DWORD(hr));
}

// The value is a set of bits, so several lines can result, in table order. 0x00140 gives the
// write-protected line and then the disk space line; 0 adds only a line break.
void CStatusMessage::AddVerInstallError(DWORD flags) {
  CString block;
  for (const CodeText& entry : kVerInstallTexts) {
    if (flags & entry.code) block += entry.text;
  }
  m_Text += "\n" + block;
}

void CStatusMessage::AddSupportLine() { AddLine(GetSupportText(), TRUE); }

void CStatusMessage::AppendCode(HRESULT code) { AddLine("(" + Hex(DWORD(code)) + ")", TRUE); }

void CStatusMessage::SetOwner(CWnd* pWnd) {
  // Leaves the earlier owner and caption in force.
  if (pWnd == NULL) return;
  m_hOwner = pWnd->GetSafeHwnd();
  // A title can be read only from a window that exists; otherwise the earlier caption stays.
  if (m_hOwner != NULL && IsWindow(m_hOwner)) pWnd->GetWindowText(m_Caption);
}

// MB_TYPEMASK strips the icon and other bits, so the button set is recognised whatever icon comes
// with it: MB_ICONERROR | MB_RETRYCANCEL is 0x15 and leaves 5, which is MB_RETRYCANCEL.
int CStatusMessage::Show(UINT type) {
  if (m_bUnattended && (type & MB_TYPEMASK) == MB_RETRYCANCEL) return IDCANCEL;
  if (m_bUnattended && (type & MB_TYPEMASK) == MB_ABORTRETRYIGNORE) return IDABORT;
  // The owner window is used only together with a caption; an owner with an empty title ends up in
  // AfxMessageBox.
  if (!m_Caption.IsEmpty()) return MessageBoxA(m_hOwner, m_Text, m_Caption, type);
  return AfxMessageBox(m_Text, type);
}

int CStatusMessage::ShowError() { return Show(MB_ICONERROR | MB_OK); }

namespace {
// One hook serves every status object in the process, and NULL means that none is installed.
StatusDialogHook g_pfnDialogHook = NULL;
}  // namespace

void CStatusMessage::SetDialogHook(StatusDialogHook hook) { g_pfnDialogHook = hook; }

// Bypasses Show, so the stored owner, caption and unattended setting have no effect here; parent
// and caption come from the arguments. Without a hook the three ids are ignored.
int CStatusMessage::ShowInDialog(CWnd* pParent, UINT nTemplateId, UINT nButtonId, UINT nTextId, const CString& caption) {
  if (g_pfnDialogHook != NULL) return g_pfnDialogHook(pParent, nTemplateId, nButtonId, nTextId, caption, m_Text);
  return MessageBoxA(pParent != NULL ? pParent->GetSafeHwnd() : NULL, m_Text, caption, MB_OK);
}

// The unattended setting does not answer this question, so the box appears even then.
int CStatusMessage::AskYesNo() { return Show(MB_ICONWARNING | MB_YESNO); }

int CStatusMessage::ShowWarning(BOOL withCancel) { return Show(MB_ICONWARNING | (withCancel ? MB_OKCANCEL : MB_OK)); }

// In an unattended run this returns IDABORT at once, so callers must treat that answer as a failed
// step.
int CStatusMessage::AskAbortRetryIgnore() { return Show(MB_ICONERROR | MB_ABORTRETRYIGNORE); }

int CStatusMessage::WarnAbortRetryIgnore(BOOL unused) { return Show(MB_ICONWARNING | MB_ABORTRETRYIGNORE); }

// Returns IDCANCEL without a box in an unattended run, which ends a caller's retry loop.
int CStatusMessage::AskRetryCancel() { return Show(MB_ICONERROR | MB_RETRYCANCEL); }

int CStatusMessage::ShowInfo() { return Show(MB_ICONINFORMATION | MB_OK); }
