// The base of a configuration object: its status, who changed it last, and the value forms in
// which every setting is written to and read from a settings line (key, "%$%", value).
#pragma once

#include "corelib/CMapiFolderArray.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CStringArray.h"

class CKLVConfig : public CObject {
  DECLARE_DYNCREATE(CKLVConfig)

 public:
  CKLVConfig();
  ~CKLVConfig() override = default;

  // A configuration item's file; nothing to read or write in this class.
  virtual BOOL Load(CString path);
  virtual BOOL Save(CString path);
  // Deletes the object through its virtual destructor.
  virtual void Delete();

  // Each appends one line: the key, "%$%" and the value in its form.
  static void WriteBool(CString key, const BOOL& value, CStringArray* lines);
  static void WriteInt(CString key, const int& value, CStringArray* lines);
  static void WriteString(CString key, const CString& value, CStringArray* lines);
  static void WriteDate(CString key, const CTime& value, CStringArray* lines);
  static void WriteFolder(CString key, const CMapiFolder* folder, CStringArray* lines);
  static void WriteFolderList(CString key, const CMapiFolderArray* folders, CStringArray* lines);
  static void WriteStringList(CString key, const CStringArray* items, CStringArray* lines);
  static void WriteStringMap(CString key, const CMapStringToString* map, CStringArray* lines);

  // Each reads the value text (what follows "%$%"); a value that does not fit its form gives
  // the form's fallback; a number past an int leaves the setting as it was.
  static void ReadBool(BOOL* out, CString value);
  static void ReadInt(int* out, CString value);
  static void ReadDate(CTime* out, CString value);
  static void ReadFolder(CMapiFolder* folder, CString value);
  static void ReadFolderList(CMapiFolderArray* folders, CString value);
  static void ReadStringList(CStringArray* items, CString value);
  static void ReadStringMap(CMapStringToString* map, CString value);

  // The Windows user name and the current time into the given pair, or into this object's own.
  void StampModified(CString* by, CTime* at);

  CStatusMessage m_Status;
  CString m_strName;
  CString m_strServer;
  CString m_strPrefix;
  CString m_strModifiedBy;
  CTime m_ModifiedAt;
  CString m_strState;
};
