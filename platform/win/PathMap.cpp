// Parsing of Windows paths, their mapping into the machine root and the current directory.
#include "platform/win/PathMap.h"

#include <cctype>
#include <mutex>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/win/MachineRoot.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// A Windows path taken apart: a drive letter or a server and share, then folder names.
struct ParsedPath {
  char drive = 0;  // lower-case letter; 0 for UNC
  std::string server, share;
  std::vector<std::string> parts;
  bool escaped = false;        // ".." went above the root
  bool trailing_slash = false;
  bool ok = false;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::vector<std::string> SplitBackslash(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('\\', start);
    if (end == std::string_view::npos) end = s.size();
    out.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void AppendParts(ParsedPath& p, std::string_view rest) {
  for (std::string& piece : SplitBackslash(rest)) {
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (p.parts.empty())
        p.escaped = true;
      else
        p.parts.pop_back();
      continue;
    }
    p.parts.push_back(std::move(piece));
  }
}

ParsedPath Parse(std::string_view input);

ParsedPath ParseCurrent() { return Parse(CurrentDirectory()); }

ParsedPath Parse(std::string_view input) {
  std::string s(input);
  for (char& c : s)
    if (c == '/') c = '\\';
  if (s.rfind("\\\\?\\UNC\\", 0) == 0)
    s = "\\\\" + s.substr(8);
  else if (s.rfind("\\\\?\\", 0) == 0)
    s = s.substr(4);

  ParsedPath p;
  if (s.empty()) return p;
  p.trailing_slash = s.back() == '\\';
  std::string_view rest;
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    std::string_view unc = std::string_view(s).substr(2);
    size_t a = unc.find('\\');
    if (a == std::string_view::npos || a == 0) return p;
    p.server = std::string(unc.substr(0, a));
    size_t b = unc.find('\\', a + 1);
    p.share = std::string(unc.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
    if (p.share.empty()) return p;
    rest = b == std::string_view::npos ? std::string_view() : unc.substr(b + 1);
  } else if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    p.drive = Lower(s[0]);
    rest = std::string_view(s).substr(2);
    if (rest.empty() || rest[0] != '\\') {
      // Drive-relative ("C:x"): relative to the current directory when it is on that drive.
      ParsedPath cur = ParseCurrent();
      if (cur.drive == p.drive) p.parts = cur.parts;
    }
  } else {
    ParsedPath cur = ParseCurrent();
    p.drive = cur.drive;
    p.server = cur.server;
    p.share = cur.share;
    if (s[0] != '\\') p.parts = cur.parts;
    rest = s;
  }
  AppendParts(p, rest);
  p.ok = true;
  return p;
}

std::string Format(const ParsedPath& p, bool trailing) {
  std::string out;
  if (p.drive) {
    out = std::string(1, char(std::toupper(static_cast<unsigned char>(p.drive)))) + ":\\";
  } else {
    out = "\\\\" + p.server + "\\" + p.share;
    if (!p.parts.empty()) out += "\\";
  }
  for (size_t i = 0; i < p.parts.size(); ++i) {
    if (i) out += "\\";
    out += p.parts[i];
  }
  if (trailing && !p.parts.empty()) out += "\\";
  return out;
}

bool ValidName(const std::string& name, bool allow_wildcards) {
  for (unsigned char c : name) {
    if (c < 32) return false;
    switch (c) {
      case '<': case '>': case ':': case '"': case '|':
        return false;
      case '*': case '?':
        if (!allow_wildcards) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool Within(const fs::path& root, const fs::path& p) {
  const std::string& r = root.native();
  const std::string& s = p.native();
  return s == r || (s.size() > r.size() && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/');
}

fs::path CanonicalRoot() {
  std::error_code ec;
  fs::path root = MachineRoot::Path();
  fs::path canon = fs::canonical(root, ec);
  return ec ? root : canon;
}

// The entry of `dir` named `name` in any case: the exact name when present, else the first
// match in any case. Empty when there is none.
std::string FindNoCase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::symlink_status(dir / name, ec).type() != fs::file_type::not_found && !ec) return name;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string found = it->path().filename().string();
    if (NamesEqual(found, name)) return found;
  }
  return "";
}

// A symbolic link is followed only when it ends inside the machine root.
bool LinkStaysInside(const fs::path& canon_root, const fs::path& p) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(p, ec))) return true;
  fs::path target = fs::canonical(p, ec);
  return !ec && Within(canon_root, target);
}

struct CurrentDirState {
  std::mutex mu;
  std::string path;
  uint64_t generation = 0;
};

CurrentDirState& CurDir() {
  static CurrentDirState* s = new CurrentDirState();
  return *s;
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative match with backtracking to the last "*".
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "name.*" also matches "name" without an extension, as on Windows.
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

std::string FullWindowsPath(std::string_view windows_path) {
  ParsedPath p = Parse(windows_path);
  if (!p.ok) return "";
  return Format(p, p.trailing_slash);
}

DWORD MapPath(std::string_view windows_path, fs::path* out, unsigned flags) {
  out->clear();
  ParsedPath p = Parse(windows_path);
  if (!p.ok) {
    std::string s(windows_path);
    bool unc = s.size() >= 2 && (s[0] == '\\' || s[0] == '/') && (s[1] == '\\' || s[1] == '/');
    return unc ? ERROR_BAD_PATHNAME : ERROR_PATH_NOT_FOUND;
  }
  if (p.escaped) return ERROR_ACCESS_DENIED;
  const bool wild = (flags & kMapAllowWildcards) != 0;
  if (!ValidName(p.server, false) || !ValidName(p.share, false)) return ERROR_INVALID_NAME;
  for (size_t i = 0; i < p.parts.size(); ++i)
    if (!ValidName(p.parts[i], wild && i + 1 == p.parts.size())) return ERROR_INVALID_NAME;

  const fs::path root = MachineRoot::Path();
  const fs::path canon_root = CanonicalRoot();
  std::error_code ec;
  fs::path base;
  if (p.drive) {
    base = root / (std::string("drive_") + p.drive);
    if (!fs::is_directory(base, ec)) return ERROR_PATH_NOT_FOUND;
  } else {
    std::string server = FindNoCase(root / "unc", p.server);
    if (server.empty() || !fs::is_directory(root / "unc" / server, ec)) return ERROR_BAD_NETPATH;
    std::string share = FindNoCase(root / "unc" / server, p.share);
    if (share.empty() || !fs::is_directory(root / "unc" / server / share, ec)) return ERROR_BAD_NET_NAME;
    base = root / "unc" / server / share;
  }
  if (!LinkStaysInside(canon_root, base)) return ERROR_ACCESS_DENIED;

  bool looking = true;  // false once a component is missing: the rest cannot exist
  for (const std::string& part : p.parts) {
    std::string found;
    if (looking) {
      // Wildcards name no one entry; the pattern is kept as given.
      found = part.find_first_of("*?") == std::string::npos ? FindNoCase(base, part) : "";
      if (found.empty()) looking = false;
    }
    base /= found.empty() ? part : found;
    if (looking && !LinkStaysInside(canon_root, base)) return ERROR_ACCESS_DENIED;
  }
  *out = base;
  return ERROR_SUCCESS;
}

std::string ToWindowsPath(const fs::path& linux_path) {
  std::error_code ec;
  fs::path p = fs::absolute(linux_path, ec).lexically_normal();
  fs::path rel = p.lexically_relative(MachineRoot::Path());
  if (rel.empty() || *rel.begin() == "..") rel = p.lexically_relative(CanonicalRoot());
  if (rel.empty() || *rel.begin() == "..") return "";
  std::vector<std::string> pieces;
  for (const fs::path& piece : rel)
    if (!piece.empty() && piece != ".") pieces.push_back(piece.string());
  if (pieces.empty()) return "";
  ParsedPath out;
  size_t first;
  const std::string& top = pieces[0];
  if (top.size() == 7 && top.compare(0, 6, "drive_") == 0 && std::isalpha(static_cast<unsigned char>(top[6]))) {
    out.drive = Lower(top[6]);
    first = 1;
  } else if (top == "unc" && pieces.size() >= 3) {
    out.server = pieces[1];
    out.share = pieces[2];
    first = 3;
  } else {
    return "";
  }
  out.parts.assign(pieces.begin() + first, pieces.end());
  return Format(out, false);
}

std::string CurrentDirectory() {
  CurrentDirState& s = CurDir();
  uint64_t gen = MachineRoot::Generation();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.generation == gen && !s.path.empty()) return s.path;
  }
  // A new root (or first use): start from the Linux working directory when it is mapped.
  std::string start;
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) start = ToWindowsPath(buf);
  if (start.empty()) start = "C:\\";
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.generation != gen || s.path.empty()) {
    s.path = start;
    s.generation = gen;
  }
  return s.path;
}

DWORD ChangeCurrentDirectory(std::string_view windows_path) {
  fs::path mapped;
  if (DWORD err = MapPath(windows_path, &mapped)) return err;
  std::error_code ec;
  fs::file_status st = fs::status(mapped, ec);
  if (!fs::exists(st)) return fs::is_directory(mapped.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  if (!fs::is_directory(st)) return 267;  // ERROR_DIRECTORY
  ParsedPath p = Parse(windows_path);
  std::string full = Format(p, false);
  CurrentDirState& s = CurDir();
  uint64_t gen = MachineRoot::Generation();
  std::lock_guard<std::mutex> lock(s.mu);
  s.path = full;
  s.generation = gen;
  return ERROR_SUCCESS;
}

}  // namespace platform
