// Attachments: properties, embedded messages and the registered names of OLE objects.
#include "corelib/CMapiAttachment.h"

#include "corelib/CMapiMessage.h"
#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"

IMPLEMENT_DYNCREATE(CMapiAttachment, CPropArray)

CMapiAttachment::~CMapiAttachment() { Close(); }

void CMapiAttachment::Close() {
  if (m_pAttachment != NULL) m_pAttachment->Release();
  m_pAttachment = NULL;
}

BOOL CMapiAttachment::ReadProperties() {
  if (m_bLoaded) return TRUE;
  if (m_pAttachment == NULL) {
    m_Status.SetText("An attempt was made to read properties without a valid MAPI object.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  if (!ReadProps(m_pAttachment, NULL)) return FALSE;
  FillMembers();
  m_bLoaded = TRUE;
  return TRUE;
}

void CMapiAttachment::FillMembers() {
  GetLong(PR_OBJECT_TYPE, m_nObjectType);
  GetLong(PR_ATTACH_METHOD, m_nAttachMethod);
  GetLong(PR_RENDERING_POSITION, m_nRenderingPosition);
  GetString(PR_ATTACH_LONG_FILENAME, m_strName);
  if (m_strName.IsEmpty()) GetString(PR_ATTACH_FILENAME, m_strName);
  GetLong(PR_ATTACH_SIZE, m_nSize);
  GetLong(PR_ACCESS_LEVEL, m_nAccessLevel);
  GetLong(PR_ATTACH_NUM, m_nAttachNumber);
}

BOOL CMapiAttachment::OpenEmbeddedMessage(CMapiMessage* message) {
  if (m_pAttachment == NULL) {
    m_Status.SetText("An attempt was made to open an embedded message without a valid open attachment.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  if (!IsEmbeddedMessage()) {
    m_Status.SetText("An attempt was made to open an embedded message on an attachment that is not an embedded message.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  if (!ReadProperties()) return FALSE;
  if (message == NULL || !IsKindOfClass(message, RUNTIME_CLASS(CMapiMessage))) {
    m_Status.SetText("An attempt was made to open an embedded message without a valid message object.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  LPUNKNOWN unknown = NULL;
  HRESULT hr = m_pAttachment->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_MODIFY, &unknown);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    m_pAttachment->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not open an embedded message.");
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  message->Close();
  message->m_pMessage = static_cast<IMessage*>(unknown);
  return TRUE;
}

// The class's registry entry names the object; its "DefaultExtension" value reads
// ".ext, Description (*.ext)".
void CMapiAttachment::ReadOleInformation() {
  m_strName = "Untitled";
  if (m_pAttachment == NULL) return;
  LPUNKNOWN unknown = NULL;
  if (FAILED(m_pAttachment->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStorage, 0, 0, &unknown)) || unknown == NULL) return;
  IStorage* storage = static_cast<IStorage*>(unknown);
  STATSTG stat = {};
  if (SUCCEEDED(storage->Stat(&stat, STATFLAG_DEFAULT))) {
    if (stat.pwcsName != NULL) {
      CString name;
      for (LPWSTR p = stat.pwcsName; *p != 0; ++p) name += char(*p);
      m_strStorageName = name;
      CoTaskMemFree(stat.pwcsName);
    }
    CRegistryKey key;
    if (key.Open(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(stat.clsid), KEY_READ)) {
      key.GetStringValue("", m_strName, "Untitled");
      if (m_strName.IsEmpty()) m_strName = "Untitled";
      CRegistryKey extension;
      CString value;
      if (extension.Open(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(stat.clsid) + "\\DefaultExtension", KEY_READ) &&
          extension.GetStringValue("", value, "")) {
        m_strExtension = value.Left(4);
        // Short values give an empty description rather than a negative length.
        int length = value.GetLength() - 13;
        m_strTypeDescription = length > 0 ? value.Mid(6, length) : CString();
        m_strTypeDescription.Trim();
      }
    }
  }
  storage->Release();
}
