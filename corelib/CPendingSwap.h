// Puts a program file's waiting copy (the server update's "<name>" with its last character
// replaced by "_") in the program's place, whole or not at all: the waiting copy is copied
// beside the program under a name of this writer's own, "<base>.<pid>-<tid>.tmp", that copy is
// checked against the server folder's signed list, and one replacing rename puts it in place.
// A swap cut short, by an error or by the end of the process, leaves the old program or the new
// one, never part of one; the copy a writer that is gone left beside it is removed by the next
// swap.
//
// Both the extension (the tray program's KLVSZB.exe, before it starts it) and the tray program
// (the extension's library, at its quit) swap through this class.
#pragma once

#include "corelib/CFileSystem.h"
#include "corelib/CServerManifest.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"

class CPendingSwap {
 public:
  // The folder ends with a backslash; pszName is the program's file name ("KLVSZB.exe").
  CPendingSwap(const CString& strFolder, LPCTSTR pszName);
  CPendingSwap(const CPendingSwap&) = delete;
  CPendingSwap& operator=(const CPendingSwap&) = delete;

  CString GetProgramPath() const { return m_strFolder + m_strName; }
  CString GetPendingPath() const { return CFileSystem::GetPendingCopyName(GetProgramPath()); }

  // Whether a waiting copy is there (FALSE also when that cannot be told).
  BOOL IsPending();
  // Loads the signed list of the server folder named in the folder's file pszLocationName and
  // checks the waiting copy against it. FALSE, with the reason in the status text, when the
  // copy is not vouched for.
  BOOL CheckPending(LPCTSTR pszLocationName);
  // After CheckPending: copies the waiting copy beside the program, checks that copy and
  // renames it over the program; the rename is tried nTries times dwPause ms apart while the
  // program is in use. Removes the waiting copy once swapped in. FALSE, with the reason in the
  // status text, leaves the program and the waiting copy as they were and nothing beside them;
  // IsProgramHeld tells whether the program's being in use was the reason.
  BOOL SwapIn(int nTries, DWORD dwPause);
  BOOL IsProgramHeld() const { return m_bHeld; }
  // Removes the copies beside the program ("<base>.<pid>-<tid>.tmp") whose writing process has
  // ended; a live process's copy (this one's included) may still be on its way and is kept.
  void RemoveLeftovers();
  // Whether the process that wrote a copy of that name has ended. A name of another form, or a
  // process that may still run, is not a leftover.
  static BOOL IsLeftoverName(const CString& strBase, const CString& strName);

  CString GetStatusText() const { return m_Status.GetText(); }

  CStatusMessage m_Status;

 private:
  CString GetCopyPath() const;

  CString m_strFolder;
  CString m_strName;
  CString m_strBase;  // the name without its extension: the copies' prefix
  BOOL m_bHeld = FALSE;
  CServerManifest m_Manifest;
  CFileSystem m_Files;
};
