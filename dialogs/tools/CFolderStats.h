// The counts of one examined folder: its messages and their size, its attachments and theirs.
#pragma once

#include "corelib/CBinaryValue.h"
#include "platform/mfc/CString.h"

class CFolderStats {
 public:
  CString m_strName;
  // The names from the examined folder down to this one joined by "\".
  CString m_strPath;
  int m_nMessages = 0;
  // Bytes, summed in 64 bits so that a folder past 4 GB still counts right.
  ULONGLONG m_nSize = 0;
  int m_nAttachments = 0;
  ULONGLONG m_nAttachmentSize = 0;
  CBinaryValue m_EntryID;
};
