#!/usr/bin/env bash
# The folders of src/ as floors: each folder's files include headers of folders below it only,
# so no folder includes a header of a folder that includes, directly or through others, one of
# its own. Each folder builds its own targets from its own files, and src/CMakeLists.txt adds
# every folder. With --print, the folders and what each includes.
# Usage: include_layers_test.sh [--print] [SRC]   (SRC: the folder to read, default src/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
print=0
[ "${1:-}" = --print ] && { print=1; shift; }
src=${1:-$root/src}
failed=0

# "from to" for every include of a header of another folder of src/.
edges=$(for dir in "$src"/*/; do
  from=$(basename "$dir")
  grep -rhoE '^#include "[a-z0-9_]+/' "$dir" --include='*.h' --include='*.cpp' |
    sed -E 's|^#include "([a-z0-9_]+)/|\1|' | sort -u | grep -vx "$from" | sed "s|^|$from |" || true
done)
if [ "$print" = 1 ]; then
  for dir in "$src"/*/; do
    from=$(basename "$dir")
    echo "$from -> $(awk -v f="$from" '$1 == f { printf "%s%s", n++ ? " " : "", $2 }' <<<"$edges")"
  done
fi

# A folder that reaches itself through the includes: the first such way, named.
while read -r start; do
  way=$(awk -v s="$start" '
    { next_[$1] = next_[$1] " " $2 }
    END {
      queue[1] = s; path[s] = s; n = 1
      for (i = 1; i <= n; ++i) {
        m = split(next_[queue[i]], to, " ")
        for (k = 1; k <= m; ++k) {
          if (to[k] == s) { print path[queue[i]] " -> " s; exit }
          if (!(to[k] in path)) { path[to[k]] = path[queue[i]] " -> " to[k]; queue[++n] = to[k] }
        }
      }
    }' <<<"$edges")
  if [ -n "$way" ]; then
    echo "include_layers: src/$start includes itself back, $way:" >&2
    first=$(awk '{ print $3 }' <<<"$way")
    grep -rnE "^#include \"$first/" "$src/$start" --include='*.h' --include='*.cpp' |
      sed "s|^$src/|  src/|" >&2
    failed=1
  fi
done < <(awk '{ print $1 }' <<<"$edges" | sort -u)

# Each folder a CMake directory of its own, added by src/CMakeLists.txt, whose sources are its own.
for dir in "$src"/*/; do
  name=$(basename "$dir")
  if [ ! -f "$dir/CMakeLists.txt" ]; then
    echo "include_layers: src/$name has no CMakeLists.txt of its own" >&2
    failed=1
  elif grep -nE '\.\./|PROJECT_SOURCE_DIR\}/src/' "$dir/CMakeLists.txt" >&2; then
    echo "include_layers: src/$name/CMakeLists.txt builds files of another folder (above)" >&2
    failed=1
  fi
  grep -qE "add_subdirectory\($name\)" "$src/CMakeLists.txt" || {
    echo "include_layers: src/CMakeLists.txt does not add src/$name" >&2
    failed=1
  }
done
exit "$failed"
