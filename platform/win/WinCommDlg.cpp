// The open and save file dialogs: a dialog made at run time that the desktop driver fills in, with
// the checks the flags ask for before it closes.
#include "platform/win/WinCommDlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/DesktopDriver.h"
#include "platform/win/FileSupport.h"
#include "platform/win/PathMap.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/RuntimeDialog.h"
#include "platform/win/WinDesktop.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WindowManager.h"

namespace {

// Runs the open and the save dialog through one routine, which checks the caller's structure,
// picks the folder, builds a template and runs it modally. A FileDialogRun on that routine's stack
// links it with the dialog procedure. On OK the typed text is made a full path and tested against
// the flags, and only a path that passes closes the dialog. The results go into the caller's
// structure after that. The error code is kept per thread and cleared at the start of each run, so
// it must be read on the same thread before the next dialog.
thread_local DWORD t_lastDialogError = 0;

// Lives on RunFileDialog's stack while the dialog holds a raw pointer to it, so it must outlast
// the modal loop.
struct FileDialogRun {
  LPOPENFILENAMEA ofn = nullptr;
  bool save = false;
  std::string folder;  // without a trailing "\" except at a drive root
  std::string chosen;  // the full path accepted on OK
};

// "C:name" and "\dir\name" count as absolute too: such names go to FullWindowsPath as typed,
// without the dialog's folder in front.
bool IsAbsolute(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0 || path.rfind("\\", 0) == 0;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return "";
  // A drive root keeps its backslash, because "C:" alone means the current directory of that
  // drive. "C:\a.txt" has its last slash at index 2 and gives "C:\", while "C:\docs\a.txt" gives
  // "C:\docs".
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// The descriptions of the filter's pairs.
std::vector<std::string> FilterDescriptions(LPCSTR filter) {
  std::vector<std::string> out;
  if (!filter) return out;
  // Each round keeps one string and skips the next: "Text\0*.txt\0All\0*.*\0\0" gives "Text" and
  // "All".
  while (*filter) {
    out.emplace_back(filter);
    filter += std::strlen(filter) + 1;
    // A last description without a pattern ends here; the second skip would otherwise step over
    // the final zero and read past the list.
    if (!*filter) break;
    filter += std::strlen(filter) + 1;
  }
  return out;
}

// The full path of the typed name, with the default extension added to a name without one.
std::string Resolve(const FileDialogRun& run, std::string typed) {
  // The length test keeps a lone quote mark, which is both front and back, from being cut as if it
  // were a pair.
  if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = typed.substr(1, typed.size() - 2);
  std::string path = platform::FullWindowsPath(IsAbsolute(typed) ? typed : Join(run.folder, typed));
  std::string name(platform::LastComponent(path));
  // Only the last component is searched for a dot, so "C:\v1.2\notes" with the extension "txt"
  // still becomes "C:\v1.2\notes.txt". This happens before Accept, whose checks must see the final
  // name.
  if (!name.empty() && name.find('.') == std::string::npos && run.ofn->lpstrDefExt && *run.ofn->lpstrDefExt)
    path += std::string(".") + run.ofn->lpstrDefExt;
  return path;
}

bool Ask(HWND dlg, const std::string& text, UINT type, int yes) {
  char caption[256] = {0};
  GetWindowTextA(dlg, caption, sizeof(caption));
  return MessageBoxA(dlg, text.c_str(), caption, type) == yes;
}

// Whether the typed name may close the dialog, asking the user where the flags say so.
bool Accept(HWND dlg, const FileDialogRun& run, const std::string& path) {
  const DWORD flags = run.ofn->Flags;
  // The folder is tested whatever the flags say, and before the file, so a missing folder is
  // reported as such and not as a missing file.
  const DWORD folderAttributes = Attributes(FolderOf(path));
  if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Ask(dlg, path + "\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING, IDOK);
    return false;
  }
  const DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Ask(dlg, path + "\nThis is a folder, not a file.", MB_OK | MB_ICONWARNING, IDOK);
    return false;
  }
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // Tested ahead of OFN_FILEMUSTEXIST: with both flags set the user is asked instead of refused. A
  // yes only lets the dialog close; no file is created here.
  if (!exists && (flags & OFN_CREATEPROMPT))
    return Ask(dlg, path + "\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION, IDYES);
  if (!exists && !run.save && (flags & OFN_FILEMUSTEXIST)) {
    Ask(dlg, path + "\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONWARNING, IDOK);
    return false;
  }
  if (exists && run.save && (flags & OFN_OVERWRITEPROMPT))
    return Ask(dlg, path + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING, IDYES);
  return true;
}

INT_PTR CALLBACK FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // The pointer passed at creation comes only with this message, so it is stored for the
    // commands that follow.
    SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(lParam));
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  auto* run = reinterpret_cast<FileDialogRun*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  if (LOWORD(wParam) != IDOK || !run) return FALSE;
  char typed[1024] = {0};
  GetDlgItemTextA(dlg, ZB_OFN_FILENAME, typed, sizeof(typed));
  if (!*typed) return TRUE;  // nothing typed: the dialog stays
  std::string path = Resolve(*run, typed);
  // Returning without EndDialog keeps the dialog open with the typed text still in the box.
  if (!Accept(dlg, *run, path)) return TRUE;
  run->chosen = path;
  LRESULT type = SendDlgItemMessageA(dlg, ZB_OFN_FILETYPE, CB_GETCURSEL, 0, 0);
  // The list counts from 0 and nFilterIndex from 1. With no selection the answer is negative and
  // the caller's index stays as it was.
  if (type >= 0) run->ofn->nFilterIndex = DWORD(type + 1);
  // Without the check box there is no answer to read, so the caller's OFN_READONLY bit is left
  // alone.
  if (!(run->ofn->Flags & OFN_HIDEREADONLY)) {
    if (IsDlgButtonChecked(dlg, ZB_OFN_READONLY))
      run->ofn->Flags |= OFN_READONLY;
    else
      run->ofn->Flags &= ~DWORD(OFN_READONLY);
  }
  EndDialog(dlg, IDOK);
  return TRUE;
}

using platform::RuntimeControl;

// The type list starts empty; RunFileDialog fills it once the window exists.
platform::DialogTemplate MakeTemplate(const FileDialogRun& run, const std::string& startName) {
  platform::DialogTemplate t;
  t.caption = run.ofn->lpstrTitle ? run.ofn->lpstrTitle : (run.save ? "Save As" : "Open");
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = 280, t.cy = 90;
  t.controls.push_back(RuntimeControl(ZB_OFN_FOLDER, "STATIC", run.folder, SS_LEFT, 5, 5, 270, 10));
  t.controls.push_back(RuntimeControl(-1, "STATIC", "File &name:", SS_LEFT, 5, 22, 60, 10));
  t.controls.push_back(
      RuntimeControl(ZB_OFN_FILENAME, "EDIT", startName, ES_AUTOHSCROLL | WS_TABSTOP, 70, 20, 150, 12));
  t.controls.push_back(
      RuntimeControl(-1, "STATIC", run.save ? "Save as &type:" : "Files of &type:", SS_LEFT, 5, 40, 60, 10));
  t.controls.push_back(RuntimeControl(ZB_OFN_FILETYPE, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 70, 38, 150, 60));
  if (!(run.ofn->Flags & OFN_HIDEREADONLY))
    t.controls.push_back(
        RuntimeControl(ZB_OFN_READONLY, "BUTTON", "Open as &read-only", BS_AUTOCHECKBOX | WS_TABSTOP, 70, 56, 150, 10));
  t.controls.push_back(
      RuntimeControl(IDOK, "BUTTON", run.save ? "&Save" : "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, 225, 20, 50, 14));
  t.controls.push_back(RuntimeControl(IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 225, 38, 50, 14));
  return t;
}

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save) {
  t_lastDialogError = 0;
  // A missing or zero-sized file buffer is reported with the same code as a bad structure size.
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA) || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_lastDialogError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialogRun run;
  run.ofn = ofn;
  run.save = save;
  std::string start(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  std::string startName = start;
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    run.folder = platform::FullWindowsPath(ofn->lpstrInitialDir);
  } else if (!FolderOf(start).empty()) {
    run.folder = platform::FullWindowsPath(FolderOf(start));
  } else {
    run.folder = platform::CurrentDirectory();
  }
  // The folder part is dropped from the name box even when lpstrInitialDir wins: "C:\docs\a.txt"
  // with "D:\x" shows "a.txt" in "D:\x".
  if (!FolderOf(start).empty()) startName = std::string(platform::LastComponent(start));

  platform::EnsureStandardClasses();
  platform::DialogTemplate t = MakeTemplate(run, startName);
  // The error code is still 0 here, so the caller sees an ordinary cancel.
  if (!platform::AnyDesktopDriver()) {
    std::fprintf(stderr, "%s\n%s: no one to answer the file dialog; cancelled\n", t.caption.c_str(),
                 run.folder.c_str());
    std::fflush(stderr);
    return FALSE;
  }
  HWND dlg = platform::CreateDialogFromTemplate(t, nullptr, ofn->hwndOwner, FileDialogProc, LPARAM(&run));
  if (!dlg) {
    t_lastDialogError = CDERR_INITIALIZATION;
    return FALSE;
  }
  for (const std::string& d : FilterDescriptions(ofn->lpstrFilter))
    SendDlgItemMessageA(dlg, ZB_OFN_FILETYPE, CB_ADDSTRING, 0, LPARAM(d.c_str()));
  // Index 0 is tested first because subtracting 1 from the unsigned value would wrap.
  SendDlgItemMessageA(dlg, ZB_OFN_FILETYPE, CB_SETCURSEL, ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0, 0);
  if (platform::RunDialogModal(dlg, ofn->hwndOwner) != IDOK || run.chosen.empty()) return FALSE;

  if (run.chosen.size() + 1 > ofn->nMaxFile) {
    t_lastDialogError = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) {
      WORD needed = WORD(run.chosen.size() + 1);
      std::memcpy(ofn->lpstrFile, &needed, sizeof(needed));
    }
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, run.chosen.c_str(), run.chosen.size() + 1);
  std::string title(platform::LastComponent(run.chosen));
  // For "C:\docs\a.txt" (13 characters, title 5) the file offset is 8 and the extension offset 8 +
  // 1 + 1 = 10, the "t" after the dot. Without a dot the extension offset is the full length,
  // where the ending zero stands.
  ofn->nFileOffset = WORD(run.chosen.size() - title.size());
  size_t dot = title.find_last_of('.');
  ofn->nFileExtension = WORD(dot == std::string::npos ? run.chosen.size() : ofn->nFileOffset + dot + 1);
  // A title buffer too small for the name and its zero is left untouched, and the call still
  // succeeds.
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > title.size())
    std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(FolderOf(run.chosen).c_str());
  return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA lpofn) { return RunFileDialog(lpofn, false); }

BOOL GetSaveFileNameA(LPOPENFILENAMEA lpofn) { return RunFileDialog(lpofn, true); }

// Reading the code does not clear it.
DWORD CommDlgExtendedError() { return t_lastDialogError; }
