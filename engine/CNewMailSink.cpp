// The new-mail sink passes each arrived message on to its configuration object.
#include "engine/CNewMailSink.h"

#include "engine/CConfigZB.h"

void CNewMailSink::OnNewMail(CMapiFolder* folder, const CBinaryValue& entryID, const CString& messageClass) {
  m_pOwner->QueueNewMail(entryID);
}
