// One attachment of a message: how it is attached, its file name, size and number, and for
// OLE objects the registered class name and file type.
#pragma once

#include "corelib/CPropArray.h"

class CMapiMessage;

class CMapiAttachment : public CPropArray {
  DECLARE_DYNCREATE(CMapiAttachment)

 public:
  CMapiAttachment() = default;
  ~CMapiAttachment() override;

  void Close();
  // Once: reads the open attachment's properties and fills the members.
  BOOL ReadProperties();
  void FillMembers();
  BOOL IsByValue() const { return m_nAttachMethod == ATTACH_BY_VALUE; }
  BOOL IsByReference() const { return m_nAttachMethod >= ATTACH_BY_REFERENCE && m_nAttachMethod <= ATTACH_BY_REF_ONLY; }
  BOOL IsEmbeddedMessage() const { return m_nAttachMethod == ATTACH_EMBEDDED_MSG; }
  BOOL IsOle() const { return m_nAttachMethod == ATTACH_OLE; }
  // Opens the embedded message into the given message object.
  BOOL OpenEmbeddedMessage(CMapiMessage* message);
  // OLE objects: the storage name and the class's registered name, extension and type.
  void ReadOleInformation();

  IAttach* m_pAttachment = NULL;
  LONG m_nObjectType = 0;
  LONG m_nAttachMethod = 0;
  LONG m_nRenderingPosition = 0;
  BOOL m_bLoaded = FALSE;
  CString m_strName;
  CString m_strExtension;
  CString m_strTypeDescription;
  CString m_strStorageName;
  LONG m_nSize = 0;
  LONG m_nAccessLevel = 0;
  LONG m_nAttachNumber = 0;
};
