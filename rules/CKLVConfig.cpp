// Settings value forms: yes/no, numbers, texts, dates, folders and folder lists, lists and maps.
#include "rules/CKLVConfig.h"

#include "corelib/CBinaryValue.h"
#include "corelib/CSystemInfo.h"
#include "corelib/StringUtils.h"

// Turns typed settings into text lines of the form key%$%value and back. The write methods append
// one line each to the caller's array, while the read methods take only the value, so the caller
// must split off the key first. Compound values use two more separators, whose nesting must match
// between writer and reader: folder lists put "%%%" inside "$$$", maps the reverse.
IMPLEMENT_DYNCREATE(CKLVConfig, CObject)

namespace {

CString FolderValue(const CMapiFolder& folder) {
  return folder.m_EntryID.ToHex() + "%%%" + folder.m_StoreEntryID.ToHex();
}

void AddLine(CStringArray* lines, const CString& key, const CString& value) { lines->Add(key + "%$%" + value); }

}  // namespace

CKLVConfig::CKLVConfig() : m_ModifiedAt(1979, 1, 1, 1, 1, 1), m_strState("Working") {}

BOOL CKLVConfig::Load(CString) { return FALSE; }
BOOL CKLVConfig::Save(CString) { return FALSE; }
// The object must come from new, and the caller may not touch it afterwards.
void CKLVConfig::Delete() { delete this; }

void CKLVConfig::WriteBool(CString key, const BOOL& value, CStringArray* lines) {
  AddLine(lines, key, value ? "YES" : "NO");
}

void CKLVConfig::WriteInt(CString key, const int& value, CStringArray* lines) {
  CString text;
  text.Format("%d", value);
  AddLine(lines, key, text);
}

void CKLVConfig::WriteString(CString key, const CString& value, CStringArray* lines) { AddLine(lines, key, value); }

void CKLVConfig::WriteDate(CString key, const CTime& value, CStringArray* lines) {
  CBinaryValue bytes;
  bytes.WriteDate(value);
  AddLine(lines, key, bytes.ToHex());
}

void CKLVConfig::WriteFolder(CString key, const CMapiFolder* folder, CStringArray* lines) {
  AddLine(lines, key, FolderValue(*folder));
}

void CKLVConfig::WriteFolderList(CString key, const CMapiFolderArray* folders, CStringArray* lines) {
  CStringArray items;
  for (INT_PTR i = 0; i < folders->GetSize(); ++i) items.Add(FolderValue(folders->GetAt(i)));
  AddLine(lines, key, JoinStrings(items, "$$$"));
}

void CKLVConfig::WriteStringList(CString key, const CStringArray* items, CStringArray* lines) {
  AddLine(lines, key, JoinStrings(*items, "$$$"));
}

void CKLVConfig::WriteStringMap(CString key, const CMapStringToString* map, CStringArray* lines) {
  CStringArray items;
  MapToKeyValueLines(*map, items, "$$$");
  AddLine(lines, key, JoinStrings(items, "%%%"));
}

// Only the exact text YES gives TRUE; "yes" or "Y" reads as FALSE.
void CKLVConfig::ReadBool(BOOL* out, CString value) { *out = value == "YES"; }

void CKLVConfig::ReadInt(int* out, CString value) { ReadNumberField(value, out); }

void CKLVConfig::ReadDate(CTime* out, CString value) { *out = HexToDate(value); }

void CKLVConfig::ReadFolder(CMapiFolder* folder, CString value) {
  folder->m_EntryID.Clear();
  // For "0A%%%0B" the separator is at 2, so the entry ID gets "0A" and the store ID the text from
  // 5, "0B". Without a separator neither ID takes any of the value.
  int at = value.Find("%%%");
  folder->m_EntryID.FromHex(at < 0 ? CString() : value.Left(at));
  folder->m_StoreEntryID.FromHex(at < 0 ? CString() : value.Mid(at + 3));
}

void CKLVConfig::ReadFolderList(CMapiFolderArray* folders, CString value) {
  folders->RemoveAll();
  CStringArray pieces;
  SplitString(value, "$$$", pieces);
  // Sized first so that each folder is filled in place; a piece without "%%%" still keeps its
  // slot.
  folders->SetSize(pieces.GetSize());
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) ReadFolder(&folders->GetAt(i), pieces[i]);
}

void CKLVConfig::ReadStringList(CStringArray* items, CString value) {
  items->RemoveAll();
  SplitString(value, "$$$", *items);
}

void CKLVConfig::ReadStringMap(CMapStringToString* map, CString value) {
  map->RemoveAll();
  CStringArray items;
  SplitString(value, "%%%", items);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    CStringArray pair;
    SplitString(items[i], "$$$", pair);
    // An item that does not split into exactly two parts is skipped, and a repeated key keeps its
    // last value. "a$$$1%%%b$$$2" gives a=1 and b=2.
    if (pair.GetSize() == 2) (*map)[pair[0]] = pair[1];
  }
}

// Each NULL argument sends its half of the stamp to this object's own member, so user and time can
// go to different places.
void CKLVConfig::StampModified(CString* by, CTime* at) {
  CSystemInfo system;
  CString user;
  system.GetLogonUserName(user);
  *(by != NULL ? by : &m_strModifiedBy) = user;
  *(at != NULL ? at : &m_ModifiedAt) = CTime::GetCurrentTime();
}
