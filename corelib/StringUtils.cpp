// String, map, number and pointer helpers used to build and read the system's text forms.
#include "corelib/StringUtils.h"

#include <algorithm>
#include <functional>

#include "corelib/CBinaryValue.h"
#include "corelib/CIntArray.h"

namespace {

// Stateless helpers that work on the arguments they are given. Comparison without case rests on
// upper-casing both sides, and the map functions use upper-cased keys to find equal texts with one
// lookup. The number readers walk from the last character to the first while the place value grows
// tenfold. Functions with an output array or map mostly empty it before filling it, so an input
// must not live inside the output unless a function guards against that. StripRtf is a small
// scanner that keeps one skip flag per open group.
CString Upper(const CString& text) {
  CString upper(text);
  upper.MakeUpper();
  return upper;
}

// The comma form: one leading and one trailing double quote come off a piece.
CString StripQuotes(const CString& piece) {
  CString stripped(piece);
  if (!stripped.IsEmpty() && stripped[0] == '"') stripped.Delete(0);
  // Tested for emptiness again because a piece that is a lone quote is already empty after the
  // first step. The two quotes are independent, so a piece with only one of them loses that one.
  if (!stripped.IsEmpty() && stripped[stripped.GetLength() - 1] == '"') stripped.Delete(stripped.GetLength() - 1);
  return stripped;
}

}  // namespace

void SplitString(const CString& text, const CString& separator, CStringArray& pieces) {
  // The text is read after this, so it must not be an element of pieces.
  pieces.RemoveAll();
  if (text.IsEmpty()) return;
  if (separator.IsEmpty()) {  // nothing to cut at; searching for "" would never advance
    pieces.Add(text);
    return;
  }
  // Quotes mean something only for the separator ",". For example a,"b,c",d gives the three pieces
  // a and b,c and d.
  const BOOL commaForm = separator == ",";
  const int separatorLength = separator.GetLength();
  int start = 0;  // the remaining text is text.Mid(start)
  for (;;) {
    int found = text.Find(separator, start);
    if (found < 0) {
      // The rest is added even when empty, so "a," gives "a" and "".
      CString last = text.Mid(start);
      pieces.Add(commaForm ? StripQuotes(last) : last);
      return;
    }
    // The comma in found may lie inside the quotes, so the end of this piece is taken from the
    // closing quote instead.
    if (commaForm && text[start] == '"') {
      int closing = text.Find('"', start + 1);
      if (closing < 0) {
        // Without a closing quote the whole rest becomes one piece and keeps its opening quote;
        // commas in it no longer cut.
        pieces.Add(text.Mid(start));
        return;
      }
      pieces.Add(StripQuotes(text.Mid(start, closing + 1 - start)));
      start = closing + 1;
      // The quoted piece ended the text, so no empty piece follows it.
      if (start >= text.GetLength()) return;
      start += separatorLength;  // whatever stands behind the closing quote
      if (start > text.GetLength()) start = text.GetLength();
      continue;
    }
    CString piece = text.Mid(start, found - start);
    pieces.Add(commaForm ? StripQuotes(piece) : piece);
    start = found + separatorLength;
  }
}

CString JoinStrings(const CStringArray& items, const CString& separator) {
  CString joined;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    if (i > 0) joined += separator;
    joined += items[i];
  }
  return joined;
}

int FindStringNoCase(const CStringArray& items, const CString& text) {
  CString wanted = Upper(text);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    if (Upper(items[i]) == wanted) return int(i);
  }
  return -1;
}

void ReverseStringArray(CStringArray& items) {
  // The two indexes meet in the middle; with an odd count the middle item stays where it is, and
  // an empty array never enters the loop.
  for (INT_PTR low = 0, high = items.GetSize() - 1; low < high; ++low, --high) {
    CString swap = items[low];
    items[low] = items[high];
    items[high] = swap;
  }
}

BOOL ArrayContainsPointer(const CPtrArray& array, const void* pointer) {
  for (INT_PTR i = 0; i < array.GetSize(); ++i) {
    if (array[i] == pointer) return TRUE;
  }
  return FALSE;
}

// The pointer belongs to the string and is good only while that string lives unchanged; the caller
// must not free it.
LPCTSTR GetStringPointer(const CString& text) { return text.GetString(); }

void AddStringsToMap(const CStringArray& items, CMapStringToString& map) {
  for (INT_PTR i = 0; i < items.GetSize(); ++i) map.SetAt(Upper(items[i]), "");
}

void CopyStringMap(CMapStringToString& destination, const CMapStringToString& source) {
  // Copying a map onto itself would otherwise empty it before anything is read.
  if (&destination == &source) return;
  destination.RemoveAll();
  CString key, value;
  for (POSITION pos = source.GetStartPosition(); pos != NULL;) {
    source.GetNextAssoc(pos, key, value);
    destination.SetAt(key, value);
  }
}

void CopyStringMapTo(const CMapStringToString& source, CMapStringToString& destination) {
  CopyStringMap(destination, source);
}

void MapToKeyValueLines(const CMapStringToString& map, CStringArray& lines, const CString& separator) {
  lines.RemoveAll();
  CString key, value;
  for (POSITION pos = map.GetStartPosition(); pos != NULL;) {
    map.GetNextAssoc(pos, key, value);
    lines.Add(key + separator + value);
  }
}

void KeyValueLinesToMap(const CStringArray& lines, CMapStringToString& map, const CString& separator) {
  map.RemoveAll();
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    const CString& line = lines[i];
    int found = line.Find(separator);
    if (found < 0) continue;
    CString value = line.Mid(found + separator.GetLength());
    // This makes the way through lines and back lossy for values that contain the separator: with
    // "=" the line k=a=b gives the key k and the value ab.
    value.Replace(separator, "");
    map.SetAt(line.Left(found), value);
  }
}

void RemoveMapKeys(CMapStringToString& map, const CMapStringToString& keysToRemove) {
  if (keysToRemove.IsEmpty()) return;
  // The keys are collected completely before the map is touched, so both parameters may even be
  // the same map. The value variable only receives what the lookups return and is not used.
  CMapStringToString upperKeys;
  CString key, value;
  for (POSITION pos = keysToRemove.GetStartPosition(); pos != NULL;) {
    keysToRemove.GetNextAssoc(pos, key, value);
    upperKeys.SetAt(Upper(key), "");
  }
  for (POSITION pos = map.GetStartPosition(); pos != NULL;) {
    map.GetNextAssoc(pos, key, value);
    if (upperKeys.Lookup(Upper(key), value)) map.RemoveKey(key);  // safe for the entry just returned
  }
}

void RemoveDuplicateStrings(CStringArray& items) {
  CMapStringToString byUpper;
  // SetAt overwrites the value of an existing key, so the last spelling wins: Abc, x, ABC keeps
  // ABC and x.
  for (INT_PTR i = 0; i < items.GetSize(); ++i) byUpper.SetAt(Upper(items[i]), items[i]);
  items.RemoveAll();
  CString key, value;
  for (POSITION pos = byUpper.GetStartPosition(); pos != NULL;) {
    byUpper.GetNextAssoc(pos, key, value);
    items.Add(value);
  }
}

CString FormatKilobytes(DWORD bytes) {
  CString text;
  if (bytes == 0) return "0 KB";
  // Whole kilobytes, rounded down: 1023 bytes give "0 KB".
  DWORD kilobytes = bytes / 1024;
  if (kilobytes < 1000) {
    text.Format("%d KB", int(kilobytes));
  } else {
    // 1029120 bytes are 1005 KB, split into 1 and 5; the 5 is padded to 005, giving "1,005 KB".
    // The largest DWORD gives "4194,303 KB".
    text.Format("%d,%s KB", int(kilobytes / 1000), FormatZeroPadded(int(kilobytes % 1000), 3).GetString());
  }
  return text;
}

// Pads only and never cuts: 5 with width 3 gives "005", 1234 with width 3 stays "1234".
CString FormatZeroPadded(int value, int width) {
  CString text;
  text.Format("%d", value);
  while (text.GetLength() < width) text = "0" + text;
  return text;
}

int TextToNumber(const CString& text) { return DigitsToNumber(text, 1); }

// placeValue is the worth of the last character: "12" with 10 gives 2 * 10 + 1 * 100 = 120.
int DigitsToNumber(const CString& text, int placeValue) {
  // Unsigned so that the documented wrap-around of long texts is defined behaviour.
  UINT result = 0;
  UINT place = UINT(placeValue);
  for (int i = text.GetLength() - 1; i >= 0; --i) {
    char c = text[i];
    UINT digit = (c >= '1' && c <= '9') ? UINT(c - '0') : 0;
    result += digit * place;
    place *= 10;
  }
  return int(result);
}

// Computes in 64 bits so that the limit can be tested before the sum is narrowed to an int.
// "2147483647" is accepted and "2147483648" refused. An empty text reads as 0 and succeeds.
BOOL ReadNumberField(const CString& text, int* value) {
  const long long kLimit = 2147483647LL;
  long long result = 0, place = 1;
  for (int i = text.GetLength() - 1; i >= 0; --i) {
    char c = text[i];
    long long digit = (c >= '1' && c <= '9') ? c - '0' : 0;
    // Past ten places the place value no longer fits the limit: only zeros may stand there.
    if (digit != 0 && (place > kLimit || result + digit * place > kLimit)) return FALSE;
    result += digit * place;
    // The place value stops growing once it exceeds the limit, so a long run of leading zeros
    // cannot overflow it.
    if (place <= kLimit) place *= 10;
  }
  *value = int(result);
  return TRUE;
}

CString GuidToString(const GUID& guid) {
  CString text;
  // The first two bytes of Data4 form the fourth group and the other six the last. The casts give
  // each argument the unsigned int type that %x expects.
  text.Format("{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", UINT(guid.Data1), UINT(guid.Data2),
              UINT(guid.Data3), UINT(guid.Data4[0]), UINT(guid.Data4[1]), UINT(guid.Data4[2]),
              UINT(guid.Data4[3]), UINT(guid.Data4[4]), UINT(guid.Data4[5]), UINT(guid.Data4[6]),
              UINT(guid.Data4[7]));
  return text;
}

CString TruncateString(const CString& text, int count) {
  return count < text.GetLength() ? text.Left(count) : text;
}

void CapitalizeFirstLetter(CString& text) {
  if (text.IsEmpty()) return;
  CString first = text.Left(1);
  CString rest = text.Mid(1);
  text = first.MakeUpper() + rest.MakeLower();
}

void AddTrailingBackslash(CString& path) {
  // An empty path stays empty; a lone backslash would turn it into the root of the current drive.
  if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\') path += '\\';
}

void RemoveTrailingBackslash(CString& path) {
  if (!path.IsEmpty() && path[path.GetLength() - 1] == '\\') path.Delete(path.GetLength() - 1);
}

void SortIntsDescending(CIntArray& values) {
  if (values.IsEmpty()) return;
  std::stable_sort(values.GetData(), values.GetData() + values.GetSize(), std::greater<int>());
}

BOOL IsKindOfClass(const CObject* object, const CRuntimeClass* runtimeClass) {
  if (object == NULL || runtimeClass == NULL) return FALSE;
  const CRuntimeClass* objectClass = object->GetRuntimeClass();
  if (objectClass == NULL) return FALSE;
  return objectClass->IsDerivedFrom(runtimeClass);
}

BOOL IsValidObjectPointer(const void* pointer) { return IsValidPointer(pointer, 4); }

BOOL IsValidPointer(const void* pointer, UINT size) {
  return pointer != NULL && AfxIsValidAddress(pointer, size, TRUE);
}

void GetAppRegistryKey(HKEY& root, CString& subKey) {
  root = NULL;
  subKey.Empty();
}

// Plain text of an RTF document: control words, control symbols and the groups that hold no
// text (font and colour tables, styles, pictures, ignorable destinations) are left out.
CString StripRtf(const CString& rtf) {
  // Control words that open a group without body text. The whole word must match, in the same
  // case.
  static const char* const kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                         "object", "themedata", "datastore", "listtable", "listoverridetable",
                                         "rsidtbl", "generator", "xmlnstbl", "latentstyles", "filetbl"};
  CString out;
  // An opening brace saves the current skip flag and the closing brace restores it, so skipping
  // lasts to the end of the group that started it and nested groups inherit it. In {\rtf1{\fonttbl
  // Arial;}Hi\par} the font name is dropped, and "Hi" and a line break remain.
  CIntArray skipStack;
  int skip = 0;
  const int n = rtf.GetLength();
  for (int i = 0; i < n; ++i) {
    char c = rtf[i];
    if (c == '{') {
      skipStack.Add(skip);
    } else if (c == '}') {
      // A closing brace without a partner is ignored instead of reading from an empty stack.
      if (skipStack.GetSize() > 0) {
        skip = skipStack[skipStack.GetSize() - 1];
        skipStack.RemoveAt(skipStack.GetSize() - 1);
      }
    } else if (c == '\\' && i + 1 < n) {
      char next = rtf[i + 1];
      if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
        int j = i + 1;
        CString word;
        while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z'))) word += rtf[j++];
        // An optional minus sign, the digits and one following space belong to the control word
        // and are not text. A second space would be kept.
        if (j < n && rtf[j] == '-') ++j;
        while (j < n && rtf[j] >= '0' && rtf[j] <= '9') ++j;
        if (j < n && rtf[j] == ' ') ++j;
        // Left on the last character consumed, because the loop itself advances by one.
        i = j - 1;
        for (const char* skipped : kSkipped)
          if (word == skipped) skip = 1;
        if (!skip && (word == "par" || word == "line")) out += "\n";
        if (!skip && word == "tab") out += "\t";
      } else if (next == '*') {
        skip = 1;
        ++i;
      } else if (next == '\'' && i + 3 < n) {
        CBinaryValue byte;
        // Two hexadecimal digits name one byte, which is appended as it is, without conversion
        // between code pages.
        byte.FromHex(rtf.Mid(i + 2, 2));
        if (!skip && byte.GetSize() == 1) out += char(byte.GetByte(0));
        i += 3;
      } else {
        // An escaped backslash or brace stands for itself and a non-breaking space becomes a plain
        // one; other control symbols vanish.
        if (!skip && (next == '\\' || next == '{' || next == '}')) out += next;
        if (!skip && next == '~') out += " ";
        ++i;
      }
    } else if (c != '\r' && c != '\n' && !skip) {
      out += c;
    }
  }
  return out;
}
