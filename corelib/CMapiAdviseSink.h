// The library's MAPI advise sink: turns MAPI's notification records into new-mail and
// folder-event calls that subclasses override. MAPI calls it on its notification thread.
#pragma once

#include "corelib/CBinaryValue.h"
#include "corelib/CStatusMessage.h"
#include "platform/mapi/MapiCore.h"

class CMapiFolder;
class CMapiSession;
class CMsgStore;

// Lives as long as its holder: nothing is counted, and MAPI's references do not extend its
// life. The holder destroys it only after the store it is registered on has closed.
class CMapiAdviseSink : public IMAPIAdviseSink {
 public:
  CMapiAdviseSink() = default;
  virtual ~CMapiAdviseSink() = default;
  CMapiAdviseSink(const CMapiAdviseSink&) = delete;
  CMapiAdviseSink& operator=(const CMapiAdviseSink&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  ULONG OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) override;
  // A new message: its entry ID and class; the folder named at registration (NULL when the
  // whole store is watched).
  virtual void OnNewMail(CMapiFolder* folder, const CBinaryValue& entryID, const CString& messageClass) = 0;
  // A folder was created, deleted, modified, moved or copied (the fnev code and its entry ID).
  virtual void OnFolderEvent(ULONG eventType, const CBinaryValue& folderEntryID);

  // Registers the sink on the store, for one folder or (folder NULL) the whole store. TRUE
  // also when the store refuses: the engine still finds the mail in its next cycle.
  BOOL Advise(CMsgStore* store, CMapiFolder* folder, CMapiSession* session, ULONG eventMask, CStatusMessage* status);

  CMapiFolder* m_pOwnerFolder = NULL;

 private:
  void OnObjectEvent(ULONG eventType, const OBJECT_NOTIFICATION& object);
};
