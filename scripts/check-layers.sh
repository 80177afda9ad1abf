#!/usr/bin/env bash
# The layering of ARCHITECTURE.md, checked (run by CTest as "layering"):
#  1. each folder of the system includes only itself and the folders below it;
#  2. system code includes from platform/ only the public headers, and of the angle-bracket
#     headers only the C++ standard library's (no operating-system or library header);
#  3. no library reaches itself through the DEPS of zb_library (every dependency points down).
# Usage: check-layers.sh [ROOT]        check the tree at ROOT (default: this repository)
#        check-layers.sh --self-check  show that the check fails on trees that break each rule
set -u

# Folder: the folders it may include besides itself. A file belongs to the longest folder that
# holds it, so engine/tray is not part of engine.
LAYERS='
platform:
corelib: platform
dialogs/framework: corelib platform
rules: dialogs/framework corelib platform
engine: rules dialogs/framework corelib platform
dialogs/settings: engine rules dialogs/framework corelib platform
dialogs/tools: dialogs/settings engine rules dialogs/framework corelib platform
engine/tray: dialogs/tools dialogs/settings engine rules dialogs/framework corelib platform
extension: corelib platform
addin: corelib platform
setup: dialogs/framework corelib platform
'
# What system code may include from platform/: the Windows API (Win*.h), the class library,
# COM, the client extension interfaces and the two MAPI headers. The rest is the stand-in's own.
PUBLIC_PLATFORM='^platform/(win/Win[A-Z][A-Za-z]*|mfc/[A-Za-z]+|com/[A-Za-z]+|exchext/[A-Za-z]+|mapi/Mapi(Core|Defs))\.h$'

check() {
  local root=$1 fail=0 folders
  folders=$(echo "$LAYERS" | sed -n 's/^\([a-z/]*\):.*/\1/p')
  local existing=()
  for f in $folders; do [ -d "$root/$f" ] && existing+=("$f"); done
  # Includes: "path:line:text" for every include of every source of a system folder.
  if ! (cd "$root" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' --include='*.h' --include='*.cpp' \
          --include='*.c' "${existing[@]}" /dev/null) |
      awk -v layers="$LAYERS" -v public="$PUBLIC_PLATFORM" '
        BEGIN {
          n = split(layers, rows, "\n")
          for (i = 1; i <= n; i++) {
            if (rows[i] !~ /:/) continue
            name = rows[i]; sub(/:.*/, "", name)
            allowed = rows[i]; sub(/^[^:]*:/, "", allowed)
            known[name] = 1
            m = split(allowed, list, " ")
            for (k = 1; k <= m; k++) may[name, list[k]] = 1
          }
          bad = 0
        }
        # The folder of a path: its first two components when they name a folder, else its first.
        function folder(path,   parts, two) {
          split(path, parts, "/")
          two = parts[1] "/" parts[2]
          if (two in known) return two
          return parts[1]
        }
        {
          file = $0; sub(/:.*/, "", file)
          rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
          text = substr(rest, length(line) + 2)
          from = folder(file)
          if (match(text, /"[^"]+"/)) {
            target = substr(text, RSTART + 1, RLENGTH - 2)
            to = folder(target)
            if ((to in known) && to != from && !((from, to) in may)) {
              printf "%s:%s: %s includes %s, which is not below it\n", file, line, from, target
              bad = 1
            }
            if (from != "platform" && to == "platform" && target !~ public) {
              printf "%s:%s: %s is inside the stand-in; system code includes its public headers only\n", file, line, target
              bad = 1
            }
          } else if (from != "platform" && match(text, /<[^>]+>/)) {
            target = substr(text, RSTART, RLENGTH)
            if (target !~ /^<[a-z_]+>$/) {
              printf "%s:%s: %s is not a C++ standard header; system code reaches the system through platform/\n", file, line, target
              bad = 1
            }
          }
        }
        END { exit bad }'; then
    fail=1
  fi
  # Libraries: each zb_library(name DEPS ...) is an edge list; none may lead back to itself.
  if ! (cd "$root" && find . -name CMakeLists.txt -not -path './build*' -exec cat {} +) |
      awk '
        /^[[:space:]]*zb_library\(/ {
          s = $0; sub(/^[[:space:]]*zb_library\(/, "", s); sub(/\).*/, "", s)
          n = split(s, w, /[[:space:]]+/)
          lib = w[1]; libs[lib] = 1
          for (i = 3; i <= n; i++) if (w[i] != "") { deps[lib] = deps[lib] " " w[i] }
        }
        function reaches(from, goal, seen,   list, k, m) {
          m = split(deps[from], list, " ")
          for (k = 1; k <= m; k++) {
            if (list[k] == goal) return 1
            if (!(list[k] in seen)) { seen[list[k]] = 1; if (reaches(list[k], goal, seen)) return 1 }
          }
          return 0
        }
        END {
          bad = 0
          for (lib in libs) {
            split("", seen)
            if (reaches(lib, lib, seen)) { printf "library %s depends on itself through its DEPS\n", lib; bad = 1 }
          }
          exit bad
        }'; then
    fail=1
  fi
  return $fail
}

self_check() {
  local tmp status=0
  tmp=$(mktemp -d) || exit 1
  trap 'rm -rf "$tmp"' RETURN
  make_tree() {
    rm -rf "$tmp/t" && mkdir -p "$tmp/t/corelib" "$tmp/t/rules" "$tmp/t/platform/mapi" "$tmp/t/platform/win"
    printf '#include "platform/win/WinTypes.h"\n#include <cstring>\n' > "$tmp/t/corelib/CThing.h"
    printf '#include "corelib/CThing.h"\n' > "$tmp/t/rules/CRule.h"
    printf 'zb_library(corelib DEPS platform_win)\n' > "$tmp/t/corelib/CMakeLists.txt"
    printf 'zb_library(rules DEPS corelib)\n' > "$tmp/t/rules/CMakeLists.txt"
  }
  expect() {  # expect pass|fail description
    if check "$tmp/t" > "$tmp/out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$1" ]; then
      echo "self-check: expected $1 for $2, got $got:"; cat "$tmp/out"; status=1
    else
      echo "self-check: $2: $1 as expected"; [ "$got" = fail ] && sed 's/^/    /' "$tmp/out"
    fi
  }
  make_tree
  expect pass "a tree whose includes point down"
  make_tree
  printf '#include "rules/CRule.h"\n' >> "$tmp/t/corelib/CThing.h"
  expect fail "an upward include (corelib -> rules)"
  make_tree
  printf '#include "platform/mapi/StoreDb.h"\n' >> "$tmp/t/rules/CRule.h"
  expect fail "an include of a stand-in internal"
  make_tree
  printf '#include <unistd.h>\n' >> "$tmp/t/rules/CRule.h"
  expect fail "an operating-system header"
  make_tree
  printf 'zb_library(corelib DEPS platform_win rules)\n' > "$tmp/t/corelib/CMakeLists.txt"
  expect fail "two libraries that list each other"
  return $status
}

if [ "${1:-}" = "--self-check" ]; then
  self_check
  exit $?
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
if check "$root"; then
  echo "layering: every include and every library dependency points down"
  exit 0
fi
echo "layering: see ARCHITECTURE.md for what each folder may include" >&2
exit 1
