// The program resources: dialog templates, menus, string tables and the ids of icons, cursors,
// bitmaps and animations, read at run time from the text files "*.zbres" of the resource
// folder. The folder is $ZB_RESOURCE_DIR when set, else the resources/ folder of the source
// tree the program was built from (see resources/README.md for the format). A program named in
// the folder's "programs" file also reads its own subfolder, whose declarations win.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace platform {

struct DialogControl {
  int id = 0;
  std::string className;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  int fontSize = 0;
  std::string fontName;
  std::vector<DialogControl> controls;
};

struct MenuTemplateItem {
  UINT id = 0;
  std::string text;
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  bool popup = false;
  std::vector<MenuTemplateItem> items;  // of a popup
};

struct MenuTemplate {
  int id = 0;
  std::vector<MenuTemplateItem> items;
};

// An icon, cursor, bitmap or animation: only its id and the few numbers the system reads.
struct ImageResource {
  int id = 0;
  std::string type;  // "ICON", "CURSOR", "BITMAP", "AVI"
  int cx = 0, cy = 0;
  int hotX = 0, hotY = 0;
  std::string file;  // the picture file, with the folder of its declaration
};

class ResourceTable {
 public:
  // The table of this process, read from the resource folder on first use.
  static ResourceTable& Get();
  static std::string Folder();

  // Parses resource text and adds what it declares (a later declaration of the same type and
  // id replaces the earlier one). Returns false and the first error ("name:line: reason")
  // when the text has errors; the resources before the error are kept. A picture file that an
  // image names is taken relative to folder (when given).
  bool AddText(const std::string& text, const std::string& sourceName, std::string* error,
               const std::string& folder = "");

  // Lookups: nullptr with *error ERROR_RESOURCE_TYPE_NOT_FOUND (no resource of that type at
  // all) or ERROR_RESOURCE_NAME_NOT_FOUND (none with that id).
  const DialogTemplate* FindDialog(int id, DWORD* error) const;
  const MenuTemplate* FindMenu(int id, DWORD* error) const;
  const std::string* FindString(UINT id, DWORD* error) const;
  const ImageResource* FindImage(const std::string& type, int id, DWORD* error) const;

 private:
  mutable std::mutex mu_;
  std::map<int, std::shared_ptr<DialogTemplate>> dialogs_;
  std::map<int, std::shared_ptr<MenuTemplate>> menus_;
  std::map<UINT, std::shared_ptr<std::string>> strings_;
  std::map<std::string, std::map<int, std::shared_ptr<ImageResource>>> images_;
};

}  // namespace platform
