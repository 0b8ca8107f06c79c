#!/usr/bin/env bash
# scripts/lib/coverage_union.py fed two builds' reports whose lines are known: a line either
# build reaches is reached, a line of code in one build only still counts, lines gcovr marks as
# no code and files outside src/ are left out, a line listed twice is reached if either is, and
# the folders and the total add up.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
test_name=coverage_union
# expect WHAT WANTED GOT
. "$root/tests/scripts/expect.sh"

cat >"$work/native.lcov" <<LCOV
SF:$work/src/a/one.cpp
DA:1,5
DA:2,0
DA:3,0
DA:4,2
end_of_record
SF:$work/src/b/two.cpp
DA:10,0
end_of_record
SF:$work/tests/t.cpp
DA:1,1
end_of_record
LCOV
cat >"$work/windows.json" <<'JSON'
{"files": [
  {"file": "src/a/one.cpp", "lines": [
    {"line_number": 2, "count": 3},
    {"line_number": 3, "count": 0},
    {"line_number": 5, "count": 0},
    {"line_number": 6, "count": 9, "gcovr/noncode": true}]},
  {"file": "src/c/three.cpp", "lines": [{"line_number": 1, "count": 1},
    {"line_number": 2, "count": 4}, {"line_number": 2, "count": 0}]},
  {"file": "tests/w.cpp", "lines": [{"line_number": 1, "count": 1}]}
]}
JSON
out=$(python3 "$root/scripts/lib/coverage_union.py" "$work" "$work/native.lcov" "$work/windows.json")
row() { awk -v n="$1" '$1 == n { $1 = ""; sub(/^ /, ""); print }' <<<"$out"; }
# one.cpp: lines 1-5 are code in one build or both; 1, 2 and 4 reached.
expect "a file in both builds" "3/5 60.0% 2/4 50.0% 1/3 33.3%" "$(row src/a/one.cpp)"
expect "a file of the native build only" "0/1 0.0% 0/1 0.0% 0/0 -" "$(row src/b/two.cpp)"
# three.cpp: line 2 is listed twice (two instances of a template): reached if either is.
expect "a file of the Windows build only" "2/2 100.0% 0/0 - 2/2 100.0%" "$(row src/c/three.cpp)"
expect "a folder" "3/5 60.0% 2/4 50.0% 1/3 33.3%" "$(row src/a)"
expect "the total" "lines 5/8 62.5%" "$(grep '^lines ' <<<"$out")"
expect "files outside src/" "" "$(grep -E 'tests/' <<<"$out" || true)"
exit "$failed"
