// Advise sink: dispatch of MAPI's notification records and registration on a store.
#include "corelib/CMapiAdviseSink.h"

#include "corelib/CMapiFolder.h"
#include "corelib/CMapiSession.h"
#include "corelib/CMsgStore.h"
#include "corelib/StringUtils.h"

HRESULT CMapiAdviseSink::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == NULL) return E_POINTER;
  *ppv = NULL;
  if (riid != IID_IUnknown && riid != IID_IMAPIAdviseSink) return E_NOINTERFACE;
  *ppv = static_cast<IMAPIAdviseSink*>(this);
  AddRef();
  return S_OK;
}

void CMapiAdviseSink::OnFolderEvent(ULONG, const CBinaryValue&) {}

static CBinaryValue EntryIDOf(ULONG size, LPENTRYID id) {
  CBinaryValue value;
  if (id != NULL) value.AppendBytes(reinterpret_cast<const BYTE*>(id), int(size), TRUE);
  return value;
}

// Only folders are reported; a move names the folder's ID before the move.
void CMapiAdviseSink::OnObjectEvent(ULONG eventType, const OBJECT_NOTIFICATION& object) {
  if (object.ulObjType != MAPI_FOLDER) return;
  if (eventType == fnevObjectMoved)
    OnFolderEvent(eventType, EntryIDOf(object.cbOldID, object.lpOldID));
  else
    OnFolderEvent(eventType, EntryIDOf(object.cbEntryID, object.lpEntryID));
}

ULONG CMapiAdviseSink::OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) {
  for (ULONG i = 0; lpNotifications != NULL && i < cNotif; ++i) {
    const NOTIFICATION& record = lpNotifications[i];
    switch (record.ulEventType) {
      case fnevNewMail: {
        CString messageClass = record.info.newmail.lpszMessageClass != NULL ? record.info.newmail.lpszMessageClass : "";
        OnNewMail(m_pOwnerFolder, EntryIDOf(record.info.newmail.cbEntryID, record.info.newmail.lpEntryID), messageClass);
        break;
      }
      case fnevObjectCreated:
      case fnevObjectDeleted:
      case fnevObjectModified:
      case fnevObjectMoved:
      case fnevObjectCopied:
        OnObjectEvent(record.ulEventType, record.info.obj);
        break;
      default:
        break;
    }
  }
  return 0;
}

BOOL CMapiAdviseSink::Advise(CMsgStore* store, CMapiFolder* folder, CMapiSession* session, ULONG eventMask,
                             CStatusMessage* status) {
  CStatusMessage ignored;
  if (status == NULL) status = &ignored;
  if (session == NULL) {
    status->SetText("An attempt was made to create a folder notification without a valid session.\n" + GetSupportText());
    return FALSE;
  }
  if (store == NULL) {
    status->SetText("An attempt was made to create a folder notification without a valid message store.\n" +
                    GetSupportText());
    return FALSE;
  }
  CBinaryValue watched;
  m_pOwnerFolder = folder;
  if (folder != NULL) watched.Copy(folder->m_EntryID);
  if (store->m_pStore != NULL) {
    ULONG connection = 0;
    HRESULT hr = store->m_pStore->Advise(ULONG(watched.GetSize()),
                                         watched.IsEmpty() ? NULL : reinterpret_cast<LPENTRYID>(watched.GetData()),
                                         eventMask, this, &connection);
    if (SUCCEEDED(hr)) store->m_Connections.Add(connection);
  }
  return TRUE;
}
