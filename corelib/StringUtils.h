// Free functions over the class library's strings, string arrays and maps: cutting and joining
// the separator-joined text forms, numbers to texts and back, path ends, and object and
// pointer tests. Texts are 8-bit; "ignoring case" means both sides upper-cased, then compared.
#pragma once

#include "corelib/CIntArray.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CPtrArray.h"
#include "platform/mfc/CStringArray.h"

// ---- Splitting, joining and searching ---------------------------------------------------

// Cuts the text at every occurrence of the separator (matched whole, case-sensitively) into
// pieces, empty pieces included; an empty text gives no pieces. With the separator ","
// a piece in double quotes may hold commas, and each piece loses its surrounding quotes.
void SplitString(const CString& text, const CString& separator, CStringArray& pieces);
// The items with the separator between neighbours; no items give "".
CString JoinStrings(const CStringArray& items, const CString& separator);
// Index of the first item equal to the text ignoring case; -1 when there is none.
int FindStringNoCase(const CStringArray& items, const CString& text);
void ReverseStringArray(CStringArray& items);
BOOL ArrayContainsPointer(const CPtrArray& array, const void* pointer);
LPCTSTR GetStringPointer(const CString& text);

// ---- String maps ------------------------------------------------------------------------

// Every item, upper-cased, becomes a key with the value ""; other entries stay.
void AddStringsToMap(const CStringArray& items, CMapStringToString& map);
// The destination is emptied, then receives every entry of the source.
void CopyStringMap(CMapStringToString& destination, const CMapStringToString& source);
void CopyStringMapTo(const CMapStringToString& source, CMapStringToString& destination);
// One line key + separator + value per entry, in the map's iteration order.
void MapToKeyValueLines(const CMapStringToString& map, CStringArray& lines, const CString& separator);
// The map is emptied; a line without the separator is skipped; the key is the text before the
// first separator, the value what follows with every further separator deleted; a later line
// with the same key wins.
void KeyValueLinesToMap(const CStringArray& lines, CMapStringToString& map, const CString& separator);
// Removes every key of the map that equals a key of keysToRemove ignoring case.
void RemoveMapKeys(CMapStringToString& map, const CMapStringToString& keysToRemove);
// Keeps one item per group of items equal ignoring case, spelt as the group's last
// occurrence, in the order in which the groups first appear.
void RemoveDuplicateStrings(CStringArray& items);

// ---- Numbers and texts ------------------------------------------------------------------

// "0 KB", "%d KB" of whole kilobytes, or from 1000 KB on "1,005 KB" (one separator only).
CString FormatKilobytes(DWORD bytes);
// "%d" of the value with "0" put in front up to the width (a "-" stays behind the zeros).
CString FormatZeroPadded(int value, int width);
// DigitsToNumber with place value 1.
int TextToNumber(const CString& text);
// Every character takes one decimal place: "1" to "9" count as their digit, anything else as
// 0, so "1a2" gives 102 and "12 " gives 120. 32-bit arithmetic that wraps.
int DigitsToNumber(const CString& text, int placeValue);
// TextToNumber's reading of a stored field, refused (FALSE, value untouched) when the number
// does not fit an int instead of wrapping: a field past that is unreadable.
BOOL ReadNumberField(const CString& text, int* value);
// Plain text of an RTF document: control words, control symbols and the groups that hold no
// text (font and colour tables, styles, pictures, ignorable destinations) are left out.
CString StripRtf(const CString& rtf);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower-case hexadecimal.
CString GuidToString(const GUID& guid);
// The first count characters, or the whole text when it is not longer.
CString TruncateString(const CString& text, int count);
// First character upper-cased, all others lower-cased.
void CapitalizeFirstLetter(CString& text);
// Appends "\" to a non-empty path that does not end in one.
void AddTrailingBackslash(CString& path);
// Removes one trailing "\".
void RemoveTrailingBackslash(CString& path);
void SortIntsDescending(CIntArray& values);

// ---- Objects, pointers and the registry location -----------------------------------------

// FALSE for a null object or class, or an object without a run-time class; else whether the
// object's class is the class or derives from it.
BOOL IsKindOfClass(const CObject* object, const CRuntimeClass* runtimeClass);
// Whether 4 bytes at the pointer can be read and written; FALSE for NULL.
BOOL IsValidObjectPointer(const void* pointer);
// Whether size bytes at the pointer can be read and written; FALSE for NULL.
BOOL IsValidPointer(const void* pointer, UINT size);
// The application's registry location: nothing assigns one, so a null root and an empty path.
void GetAppRegistryKey(HKEY& root, CString& subKey);
