// The file-system folder browse window. Its template, control and bitmap ids are not fixed in
// its code: the application hands them over once at start-up in a table of 20 resource ids.
#pragma once

class CDirBrowseDlg {
 public:
  enum { kResourceCount = 20 };

  // Copies the table: window template, folder tree, path edit, New button, the 13 tree
  // bitmaps, the New window's template, its path edit and its name edit.
  static void SetResourceIds(const int table[kResourceCount]);
  // One entry of the table; 0 before SetResourceIds or for an entry outside 0 to 19.
  static int GetResourceId(int entry);
};
