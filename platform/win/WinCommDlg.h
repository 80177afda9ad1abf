// The common open and save file dialogs of the headless desktop. Each is a dialog that the
// desktop driver sees and answers as a user would: it types a name into the file name box
// (id 1152) and presses Open/Save (IDOK) or Cancel. With no driver in the machine root the
// dialog says so on standard error and is cancelled.
#pragma once

#include "platform/win/WinTypes.h"
#include "platform/win/WinWindows.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000

// Control ids of the dialog, as the driver finds them.
#define ZB_OFN_FILENAME 1152     // edit: the file name or path typed
#define ZB_OFN_FILETYPE 1136     // drop-down list: the filter's descriptions
#define ZB_OFN_READONLY 1040     // check box "Open as read-only" (not with OFN_HIDEREADONLY)
#define ZB_OFN_FOLDER 1088       // static: the folder the dialog shows

// CommDlgExtendedError codes
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description and pattern, each ended by a zero; a final zero
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 counts as 1
  LPSTR lpstrFile;     // in: the name or path to start with; out: the chosen full path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out (when given): the chosen name without its folder
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;  // added (with a dot) to a name typed without an extension
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;  // not called
  LPCSTR lpTemplateName;
} OPENFILENAMEA, *LPOPENFILENAMEA;
typedef OPENFILENAMEA OPENFILENAME;
typedef LPOPENFILENAMEA LPOPENFILENAME;

// Run the dialog modal over hwndOwner. The folder shown is lpstrInitialDir, else the folder
// of the start path in lpstrFile, else the current directory; a name typed without a folder
// is taken in it. On OK the full path, offsets and file title are stored and TRUE returned;
// without OFN_NOCHANGEDIR the current directory becomes the chosen file's folder. The dialog
// stays open (after a message box) for a missing folder, for a missing file with
// OFN_FILEMUSTEXIST, for a missing file with OFN_CREATEPROMPT when the user does not agree to
// create it, and on saving over an existing file with OFN_OVERWRITEPROMPT when the user does
// not agree to replace it. FALSE on Cancel (CommDlgExtendedError 0) or an error
// (CommDlgExtendedError: CDERR_STRUCTSIZE, FNERR_BUFFERTOOSMALL with the size needed in the
// first two bytes of lpstrFile).
BOOL GetOpenFileNameA(LPOPENFILENAMEA lpofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA lpofn);
DWORD CommDlgExtendedError();
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA
