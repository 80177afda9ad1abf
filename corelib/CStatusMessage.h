// The status and error message object every class that can fail carries: the text explaining
// the last failure, with Windows, MAPI, storage and file-install error texts appended, shown in
// a message box with the owner's caption and window.
//
// Failure texts follow one pattern: an operation that fails replaces the text with one
// sentence ("Could not ..." after a failed call, "An attempt was made to ... without ..." for
// a missing precondition) and appends the system's explanation; a caller that fails because
// a callee failed copies the callee's text and puts its own sentence above it (AddLine with
// after = FALSE), so the text reads from the most general sentence down to the error code.
#pragma once

#include "platform/mapi/MapiDefs.h"
#include "platform/mfc/Afx.h"

class CWnd;

// Shows a status text in a dialog of the system's own design: (parent, template id, the id of
// the button that ends it, the id of the text control, caption, text) -> the closing button.
typedef int (*StatusDialogHook)(CWnd* pParent, UINT nTemplateId, UINT nButtonId, UINT nTextId, const CString& caption,
                                const CString& text);

class CStatusMessage {
 public:
  CStatusMessage() = default;
  ~CStatusMessage() = default;

  void ClearText() { m_Text.Empty(); }
  void SetText(const CString& text) { m_Text = text; }
  CString GetText() const { return m_Text; }

  // Adds one line below (after = TRUE) or above (after = FALSE) the text, with a line break
  // between unless the line already starts (below) or ends (above) with one.
  void AddLine(const CString& line, BOOL after);
  // A line break, the system's text of the code (as it returns it, with its own line end) or
  // "An unknown problem occurred.", and " (code)" in lower-case hex.
  void AddWin32Error(DWORD code);
  // A line break and the MAPI text of hr, the provider's details (AddMapiErrorInfo), then
  // " (hr)" in lower-case hex. Frees the MAPIERROR.
  void AddMapiError(HRESULT hr, LPMAPIERROR lpMapiError);
  // When lpMapiError is not NULL: a line break, "component : error : low-level; context" (hex
  // numbers), then frees it with MAPIFreeBuffer.
  void AddMapiErrorInfo(LPMAPIERROR lpMapiError);
  // A line break, the storage text of hr and " (hr)".
  void AddStorageError(HRESULT hr);
  // After an empty line, one line per failure flag of a file installation's result.
  void AddVerInstallError(DWORD flags);
  // A line break and the support line.
  void AddSupportLine();
  // The line "(code)" in lower-case hex below the text.
  void AppendCode(HRESULT code);

  // A non-NULL window becomes the owner of the message boxes; when it exists, its title also
  // becomes the caption. NULL changes nothing.
  void SetOwner(CWnd* pWnd);
  // The boxes' caption, for an owner that is not a window of the system.
  void SetCaption(const CString& caption) { m_Caption = caption; }
  // For a run that no one watches: a question whose Retry would repeat the failed step is
  // answered Cancel (or Abort) without a box, so that the step fails instead of retrying for
  // ever. Other boxes are shown as usual.
  void SetUnattended(BOOL bUnattended) { m_bUnattended = bUnattended; }
  // A message box with the text: MessageBoxA with the owner and caption when a caption is set,
  // else the application's message box. Returns the button pressed.
  int Show(UINT type);
  int ShowError();
  int AskYesNo();
  int ShowWarning(BOOL withCancel);
  int AskAbortRetryIgnore();
  int WarnAbortRetryIgnore(BOOL unused = FALSE);
  int AskRetryCancel();
  int ShowInfo();
  // Shows the text in the system's own dialog template: nButtonId ends the dialog with its id,
  // nTextId shows the text, OK and Cancel end it as usual. Returns the closing button's id.
  // The dialog comes from the hook the dialog framework installs; a program without the
  // framework shows the text in a plain message box with the caption and returns its IDOK.
  int ShowInDialog(CWnd* pParent, UINT nTemplateId, UINT nButtonId, UINT nTextId, const CString& caption);
  // Process-wide; NULL goes back to the message box.
  static void SetDialogHook(StatusDialogHook hook);

 private:
  CString m_Text;
  CString m_Caption;
  HWND m_hOwner = NULL;
  BOOL m_bUnattended = FALSE;
};

// The text of a MAPI result code; "An unknown problem occurred." for a code not in the table.
CString GetMapiErrorText(HRESULT hr);
// "Please contact Kelvanta at " and the support address.
CString GetSupportText();
