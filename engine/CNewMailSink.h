// The configuration object's new-mail sink: MAPI calls it on its notification thread for each
// message that arrives in the watched Inbox, and it hands the message to its owner's queue.
#pragma once

#include "corelib/CMapiAdviseSink.h"

class CConfigZB;

class CNewMailSink : public CMapiAdviseSink {
 public:
  explicit CNewMailSink(CConfigZB* pOwner) : m_pOwner(pOwner) {}

  void OnNewMail(CMapiFolder* folder, const CBinaryValue& entryID, const CString& messageClass) override;

 private:
  // Set at construction and never changed, so the notification thread may read it freely.
  CConfigZB* const m_pOwner;
};
