// Reading the resource text files.
#include "platform/win/ResourceTable.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinWindows.h"

#ifndef ZB_RESOURCE_DIR
// The fallback when the build names no folder. It is relative, so it depends on the current
// directory; Folder() prefers the environment variable of the same name.
#define ZB_RESOURCE_DIR "resources"
#endif

namespace platform {
namespace fs = std::filesystem;

namespace {

// Style names a resource file may use, with their values.
const std::map<std::string, DWORD>& StyleNames() {
  // One map serves the STYLE, EXSTYLE and CONTROL lines. Names match exactly, case included; a
  // style missing here can still be written as a number.
  static const std::map<std::string, DWORD> names = {
      {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
      {"WS_MINIMIZE", WS_MINIMIZE}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
      {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_MAXIMIZE", WS_MAXIMIZE},
      {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
      {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU},
      {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
      {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
      {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_TOPMOST", WS_EX_TOPMOST},
      {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
      {"WS_EX_STATICEDGE", WS_EX_STATICEDGE}, {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
      {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
      {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_CENTER", DS_CENTER}, {"DS_3DLOOK", DS_3DLOOK},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
      {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
      {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
      {"BS_OWNERDRAW", BS_OWNERDRAW}, {"BS_LEFTTEXT", BS_LEFTTEXT}, {"BS_LEFT", BS_LEFT}, {"BS_RIGHT", BS_RIGHT},
      {"BS_CENTER", BS_CENTER}, {"BS_TOP", BS_TOP}, {"BS_BOTTOM", BS_BOTTOM}, {"BS_VCENTER", BS_VCENTER},
      {"BS_PUSHLIKE", BS_PUSHLIKE}, {"BS_MULTILINE", BS_MULTILINE}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT},
      {"ES_LEFT", ES_LEFT}, {"ES_MULTILINE", ES_MULTILINE}, {"ES_UPPERCASE", ES_UPPERCASE},
      {"ES_PASSWORD", ES_PASSWORD}, {"ES_AUTOVSCROLL", ES_AUTOVSCROLL}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
      {"ES_READONLY", ES_READONLY}, {"ES_WANTRETURN", ES_WANTRETURN}, {"ES_NUMBER", ES_NUMBER},
      {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", SS_ICON},
      {"SS_BITMAP", SS_BITMAP}, {"SS_NOTIFY", SS_NOTIFY}, {"SS_SUNKEN", SS_SUNKEN}, {"SS_BLACKRECT", SS_BLACKRECT},
      {"SS_GRAYRECT", SS_GRAYRECT}, {"SS_WHITERECT", SS_WHITERECT}, {"SS_BLACKFRAME", SS_BLACKFRAME},
      {"SS_GRAYFRAME", SS_GRAYFRAME}, {"SS_WHITEFRAME", SS_WHITEFRAME}, {"SS_SIMPLE", SS_SIMPLE},
      {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP}, {"SS_ETCHEDHORZ", SS_ETCHEDHORZ}, {"SS_ETCHEDVERT", SS_ETCHEDVERT},
      {"SS_ETCHEDFRAME", SS_ETCHEDFRAME}, {"SS_NOPREFIX", SS_NOPREFIX}, {"SS_CENTERIMAGE", SS_CENTERIMAGE},
      {"SS_EDITCONTROL", SS_EDITCONTROL}, {"SS_ENDELLIPSIS", SS_ENDELLIPSIS}, {"SS_PATHELLIPSIS", SS_PATHELLIPSIS},
      {"SS_WORDELLIPSIS", SS_WORDELLIPSIS}, {"LBS_DISABLENOSCROLL", LBS_DISABLENOSCROLL},
      {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT}, {"LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED},
      {"LBS_HASSTRINGS", LBS_HASSTRINGS}, {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
      {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL}, {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT},
      {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
      {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL}, {"CBS_SORT", CBS_SORT}, {"CBS_HASSTRINGS", CBS_HASSTRINGS},
      // The common controls (platform/win/WinCommCtrl.h).
      {"LVS_REPORT", LVS_REPORT}, {"LVS_SINGLESEL", LVS_SINGLESEL}, {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
      {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER}, {"TVS_HASBUTTONS", TVS_HASBUTTONS}, {"TVS_HASLINES", TVS_HASLINES},
      {"TVS_LINESATROOT", TVS_LINESATROOT}, {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS},
      {"TVS_CHECKBOXES", TVS_CHECKBOXES}, {"UDS_SETBUDDYINT", UDS_SETBUDDYINT}, {"UDS_AUTOBUDDY", UDS_AUTOBUDDY},
      {"UDS_ALIGNRIGHT", UDS_ALIGNRIGHT}, {"UDS_ARROWKEYS", UDS_ARROWKEYS}, {"UDS_HORZ", UDS_HORZ},
      {"TCS_MULTILINE", TCS_MULTILINE},
      {"TBS_VERT", TBS_VERT}, {"TBS_AUTOTICKS", TBS_AUTOTICKS}, {"SBS_HORZ", SBS_HORZ}, {"SBS_VERT", SBS_VERT},
      {"DTS_SHOWNONE", DTS_SHOWNONE}, {"DTS_UPDOWN", DTS_UPDOWN}, {"ACS_CENTER", ACS_CENTER},
      {"ACS_TRANSPARENT", ACS_TRANSPARENT}, {"ACS_AUTOPLAY", ACS_AUTOPLAY},
  };
  return names;
}

// The quoted flag keeps text apart from syntax: "12" in quotes is not a number to ToInt, and a
// quoted "|" does not join styles.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words and quoted strings (escapes \" \\ \n \t); '#' outside quotes
// starts a comment. Returns false on an unterminated string.
bool Tokenize(const std::string& line, std::vector<Token>* out) {
  // The caller reuses one vector for all lines. A blank or comment line leaves it empty and still
  // returns true.
  out->clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Skipping '\r' lets files with Windows line ends parse like the others.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // The character after a backslash is consumed here, so \" does not end the string. Apart
        // from n and t it stands for itself. A backslash that ends the line is kept as text, and
        // the string then counts as unterminated.
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        t.text += d;
      }
      if (!closed) return false;
      out->push_back(t);
    } else if (c == '|') {
      // A bar is a token of its own even without blanks around it: A|B gives the three tokens A, |
      // and B.
      out->push_back({"|", false});
      ++i;
    } else {
      Token t;
      // A word also ends at a bar or an opening quote, but not at '#': a#b is one word, while a
      // '#' that starts a token begins a comment.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '|' && line[i] != '"' &&
             line[i] != '\r')
        t.text += line[i++];
      out->push_back(t);
    }
  }
  return true;
}

// Base 0 takes the C notations: 0x10 is 16 and 010 is 8. Callers must not use *v after false, as
// 12ab still stores 12.
bool ToInt(const Token& t, long long* v) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  *v = std::strtoll(t.text.c_str(), &end, 0);
  // The whole word must be a number.
  return end && *end == '\0';
}

// A style expression "A | B | NOT C | 0x10" from tokens [from, end) applied to base.
bool ParseStyle(const std::vector<Token>& toks, size_t from, DWORD base, DWORD* out, std::string* err) {
  // Starting from base lets a line take default bits away: NOT WS_VISIBLE on a base of WS_CHILD |
  // WS_VISIBLE leaves WS_CHILD. *out is written only on success.
  DWORD v = base;
  // Terms and bars must alternate; this tells which of the two comes next.
  bool expectTerm = true;
  for (size_t i = from; i < toks.size(); ++i) {
    if (!expectTerm) {
      if (toks[i].text != "|" || toks[i].quoted) {
        *err = "expected '|' before " + toks[i].text;
        return false;
      }
      expectTerm = true;
      continue;
    }
    bool negate = false;
    // A NOT with nothing after it is not taken as a negation; it goes on to the name lookup and is
    // reported as an unknown style.
    if (toks[i].text == "NOT" && i + 1 < toks.size()) {
      negate = true;
      ++i;
    }
    long long n;
    DWORD bits;
    if (ToInt(toks[i], &n)) {
      bits = DWORD(n);
    } else {
      auto it = StyleNames().find(toks[i].text);
      if (it == StyleNames().end()) {
        *err = "unknown style " + toks[i].text;
        return false;
      }
      bits = it->second;
    }
    // Terms apply from left to right, so a later NOT clears bits that an earlier term set.
    v = negate ? (v & ~bits) : (v | bits);
    expectTerm = false;
  }
  // No tokens at all is valid and leaves base as the result; only a bar with nothing after it is
  // an error.
  if (expectTerm && from < toks.size()) {
    *err = "style ends with '|'";
    return false;
  }
  *out = v;
  return true;
}

}  // namespace

namespace {

// Reads every "*.zbres" file of a folder into the table, in name order.
void AddFolder(ResourceTable& table, const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code form, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && e.path().extension() == ".zbres") files.push_back(e.path());
  // Directory order is unspecified. Sorting makes it predictable which file wins when two define
  // the same id: the later name.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // An error ends only this file: what it defined before the error stays in the table, and the
    // next files are still read. The folder is passed so that image names resolve beside the file
    // that gives them.
    if (!table.AddText(text.str(), f.filename().string(), &error, folder.string()))
      std::fprintf(stderr, "resources: %s\n", error.c_str());
  }
}

// The folder of resources of this program alone, from the "programs" file of the resource
// folder: lines "<program file name> <subfolder>" (names compared without case).
std::string ProgramFolder(const fs::path& resources) {
  std::error_code ec;
  // If the link cannot be read, self is empty and matches no line, since the words read below are
  // never empty.
  const std::string self = fs::read_symlink("/proc/self/exe", ec).filename().string();
  std::ifstream in(resources / "programs");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string program, folder;
    // Lines with fewer than two words are skipped, as are comments. The first matching line wins.
    if (!(words >> program >> folder) || program[0] == '#') continue;
    if (strcasecmp(program.c_str(), self.c_str()) == 0) return folder;
  }
  return "";
}

}  // namespace

ResourceTable& ResourceTable::Get() {
  // The static initialiser runs once, even when several threads call first, and the table is never
  // deleted, so it is still there while other statics are destroyed.
  static ResourceTable* table = [] {
    auto* t = new ResourceTable();
    const fs::path folder = Folder();
    AddFolder(*t, folder);
    // A program's own resources come after the shared ones and replace those of the same id,
    // as each Windows program carries its own.
    if (const std::string own = ProgramFolder(folder); !own.empty()) AddFolder(*t, folder / own);
    return t;
  }();
  return *table;
}

std::string ResourceTable::Folder() {
  // A variable set to nothing counts as unset.
  if (const char* env = std::getenv("ZB_RESOURCE_DIR"); env && *env) return env;
  return ZB_RESOURCE_DIR;
}

// Reads line by line: next() puts the tokens of a line into t and the branches check them. Parsing
// needs no lock; mu_ is taken only to store a result. Each dialog, menu and image is stored when
// complete and replaces an earlier one of the same id, so after an error the resources before it
// remain.
bool ResourceTable::AddText(const std::string& text, const std::string& sourceName, std::string* error,
                            const std::string& folder) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  std::vector<Token> t;
  bool bad = false;
  // Keeps the first reason only. An unterminated string inside a dialog fails in next(), and the
  // "DIALOG without END" that follows must not overwrite it. Returns false so that callers can
  // return its result directly.
  auto fail = [&](const std::string& why) {
    if (error && !bad) *error = sourceName + ":" + std::to_string(lineNo) + ": " + why;
    bad = true;
    return false;
  };
  // Gives false both at the end of the text and after a failure, which is why the function ends by
  // testing bad.
  auto next = [&]() -> bool {
    while (!bad && std::getline(in, line)) {
      ++lineNo;
      if (!Tokenize(line, &t)) return fail("unterminated string");
      if (!t.empty()) return true;
    }
    return false;
  };
  long long n = 0;
  while (next()) {
    // A reference into t, good only until next() refills it. The branches that read further lines
    // do not use kind afterwards, and the image branch reads none.
    const std::string& kind = t[0].text;
    if (kind == "DIALOG") {
      if (t.size() != 2 || !ToInt(t[1], &n)) return fail("expected DIALOG <id>");
      auto d = std::make_shared<DialogTemplate>();
      d->id = int(n);
      // The style of a dialog that has no STYLE line.
      d->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
      bool ended = false;
      // ended is tested first, so that next() does not swallow the line after END, which starts
      // the next resource.
      while (!ended && next()) {
        const std::string& key = t[0].text;
        std::string err;
        long long a = 0, b = 0, c = 0, e = 0;
        if (key == "END") {
          ended = true;
        } else if (key == "CAPTION" && t.size() == 2 && t[1].quoted) {
          d->caption = t[1].text;
        } else if (key == "SIZE" && t.size() == 5 && ToInt(t[1], &a) && ToInt(t[2], &b) && ToInt(t[3], &c) &&
                   ToInt(t[4], &e)) {
          d->x = int(a), d->y = int(b), d->cx = int(c), d->cy = int(e);
        } else if (key == "STYLE" || key == "EXSTYLE") {
          // The base is 0, so a STYLE line replaces the default style above rather than adding to
          // it.
          if (!ParseStyle(t, 1, 0, key == "STYLE" ? &d->style : &d->exStyle, &err)) return fail(err);
        } else if (key == "FONT" && t.size() == 3 && ToInt(t[1], &a) && t[2].quoted) {
          d->fontSize = int(a);
          d->fontName = t[2].text;
        } else if (key == "CONTROL" && t.size() >= 8 && ToInt(t[1], &a) && t[3].quoted) {
          DialogControl ctl;
          // The order is id, class, text, rectangle, style: CONTROL 1 BUTTON "OK" 10 20 50 14
          // BS_LEFT gives x 10, y 20, cx 50 and cy 14, with the style starting at token 8.
          long long v[4];
          for (int k = 0; k < 4; ++k)
            if (!ToInt(t[4 + k], &v[k])) return fail("bad rectangle of control " + t[1].text);
          ctl.id = int(a);
          ctl.className = t[2].text;
          ctl.text = t[3].text;
          ctl.x = int(v[0]), ctl.y = int(v[1]), ctl.cx = int(v[2]), ctl.cy = int(v[3]);
          // Controls are visible children unless the line says NOT; without style tokens the base
          // stands.
          if (!ParseStyle(t, 8, WS_CHILD | WS_VISIBLE, &ctl.style, &err)) return fail(err);
          d->controls.push_back(ctl);
        } else {
          return fail("unexpected '" + key + "' in DIALOG " + std::to_string(d->id));
        }
      }
      // Reached with ended unset when the text runs out or a line cannot be split; the dialog is
      // then not stored.
      if (!ended) return fail("DIALOG without END");
      std::lock_guard<std::mutex> lock(mu_);
      dialogs_[d->id] = d;
    } else if (kind == "MENU") {
      if (t.size() != 2 || !ToInt(t[1], &n)) return fail("expected MENU <id>");
      auto m = std::make_shared<MenuTemplate>();
      m->id = int(n);
      // The item lists of the open menus, the innermost last. END closes one level, and closing
      // the MENU's own list ends the loop.
      std::vector<std::vector<MenuTemplateItem>*> stack{&m->items};
      while (!stack.empty() && next()) {
        const std::string& key = t[0].text;
        long long a = 0;
        if (key == "END") {
          stack.pop_back();
        } else if (key == "SEPARATOR" && t.size() == 1) {
          MenuTemplateItem it;
          it.separator = true;
          stack.back()->push_back(it);
        } else if (key == "POPUP" && t.size() == 2 && t[1].quoted) {
          MenuTemplateItem it;
          it.popup = true;
          it.text = t[1].text;
          stack.back()->push_back(it);
          // The pointer is taken after the push, from the item inside the list rather than from
          // the local copy. It stays valid because the outer list does not grow again until this
          // popup's END has popped it.
          stack.push_back(&stack.back()->back().items);
        } else if (key == "ITEM" && t.size() >= 3 && ToInt(t[1], &a) && t[2].quoted) {
          MenuTemplateItem it;
          it.id = UINT(a);
          it.text = t[2].text;
          // Options may come in any order, as bare words after the text.
          for (size_t k = 3; k < t.size(); ++k) {
            if (t[k].text == "GRAYED")
              it.grayed = true;
            else if (t[k].text == "CHECKED")
              it.checked = true;
            else
              return fail("unknown menu item option " + t[k].text);
          }
          stack.back()->push_back(it);
        } else {
          return fail("unexpected '" + key + "' in MENU " + std::to_string(m->id));
        }
      }
      if (!stack.empty()) return fail("MENU without END");
      std::lock_guard<std::mutex> lock(mu_);
      menus_[m->id] = m;
    } else if (kind == "STRINGTABLE") {
      bool ended = false;
      while (!ended && next()) {
        if (t[0].text == "END") {
          ended = true;
        } else if (t.size() == 2 && ToInt(t[0], &n) && t[1].quoted) {
          // Unlike a dialog, each string is stored as soon as it is read, so those before an error
          // stay even when END is missing.
          std::lock_guard<std::mutex> lock(mu_);
          strings_[UINT(n)] = std::make_shared<std::string>(t[1].text);
        } else {
          return fail("expected <id> \"text\" in STRINGTABLE");
        }
      }
      if (!ended) return fail("STRINGTABLE without END");
    } else if (kind == "ICON" || kind == "CURSOR" || kind == "BITMAP" || kind == "AVI") {
      // ICON <id> ["file"]   CURSOR <id> [<hot x> <hot y>] ["file"]   BITMAP <id> [<cx> <cy>] ["file"]
      auto img = std::make_shared<ImageResource>();
      img->type = kind;
      if (t.size() < 2 || !ToInt(t[1], &n)) return fail("expected " + kind + " <id>");
      img->id = int(n);
      // Numbers and the file name may come in any order; only the order of the two numbers
      // matters.
      std::vector<long long> nums;
      for (size_t k = 2; k < t.size(); ++k) {
        long long v;
        // Tested before ToInt, so a quoted name made of digits is still a file. An absolute name
        // ignores folder, as path's / operator does.
        if (t[k].quoted)
          img->file = folder.empty() ? t[k].text : (fs::path(folder) / t[k].text).string();
        else if (ToInt(t[k], &v))
          nums.push_back(v);
        else
          return fail("unexpected '" + t[k].text + "' in " + kind);
      }
      if (!nums.empty() && nums.size() != 2) return fail(kind + " takes two numbers");
      if (nums.size() == 2) {
        // The two numbers are a cursor's hot spot but a size for the other kinds: BITMAP 5 24 16
        // gives cx 24 and cy 16.
        if (kind == "CURSOR")
          img->hotX = int(nums[0]), img->hotY = int(nums[1]);
        else
          img->cx = int(nums[0]), img->cy = int(nums[1]);
      }
      // Comes after the numbers are applied, so icons and cursors are 32 x 32 whatever the line
      // says.
      if (kind == "ICON" || kind == "CURSOR") img->cx = img->cy = 32;
      if (kind == "BITMAP" && nums.empty()) img->cx = img->cy = 16;
      std::lock_guard<std::mutex> lock(mu_);
      // Ids are separate for each kind, so ICON 5 and BITMAP 5 can both exist.
      images_[kind][img->id] = img;
    } else {
      return fail("unknown resource kind '" + kind + "'");
    }
  }
  // An unterminated string between resources ends the loop through next() without a return, so bad
  // decides the result.
  return !bad;
}

namespace {
// Tells a table with no resource of the kind from one that only lacks this id, with the error
// codes Windows uses for the two cases; success sets 0. The pointer belongs to the table, and the
// caller must hold mu_.
template <typename Map>
auto Lookup(const Map& map, typename Map::key_type id, DWORD* error) -> decltype(map.begin()->second.get()) {
  if (map.empty()) {
    *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return nullptr;
  }
  auto it = map.find(id);
  if (it == map.end()) {
    *error = ERROR_RESOURCE_NAME_NOT_FOUND;
    return nullptr;
  }
  *error = 0;
  return it->second.get();
}
}  // namespace

const DialogTemplate* ResourceTable::FindDialog(int id, DWORD* error) const {
  std::lock_guard<std::mutex> lock(mu_);
  return Lookup(dialogs_, id, error);
}

const MenuTemplate* ResourceTable::FindMenu(int id, DWORD* error) const {
  std::lock_guard<std::mutex> lock(mu_);
  return Lookup(menus_, id, error);
}

// A missing string gives null, which differs from a string defined as empty.
const std::string* ResourceTable::FindString(UINT id, DWORD* error) const {
  std::lock_guard<std::mutex> lock(mu_);
  return Lookup(strings_, id, error);
}

const ImageResource* ResourceTable::FindImage(const std::string& type, int id, DWORD* error) const {
  std::lock_guard<std::mutex> lock(mu_);
  // Images need two steps, kind and then id. find is used because the [] operator would add an
  // empty kind and cannot be called on a const map.
  auto it = images_.find(type);
  if (it == images_.end()) {
    *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return nullptr;
  }
  return Lookup(it->second, id, error);
}

}  // namespace platform
