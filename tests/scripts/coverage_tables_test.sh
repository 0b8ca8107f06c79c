#!/usr/bin/env bash
# scripts/coverage's reading of llvm-cov's and gcovr's tables, fed tables whose figures are
# known: each cover under its own heading, a long file name on a line of its own, and a table
# of another shape refused rather than printed under the wrong headings.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/coverage_tables.sh"
test_name=coverage_tables
# expect WHAT WANTED GOT
. "$root/tests/scripts/expect.sh"

# llvm-cov report: TOTAL, then count, missed and cover of regions, functions, lines, branches.
line="TOTAL    1200    100  91.67%    200    10  95.00%    3000    150  95.00%    800    100  87.50%"
expect "llvm-cov covers" "91.67% 95.00% 95.00% 87.50%" "$(llvm_covers "$line")"
expect "llvm-cov with no branches" "91.67% 95.00% 95.00% -" \
  "$(llvm_covers "TOTAL 1200 100 91.67% 200 10 95.00% 3000 150 95.00% 0 0 -")"
# One column short (a tool that prints no region figures): refused, nothing printed.
if out=$(llvm_covers "TOTAL 200 10 95.00% 3000 150 95.00% 800 100 87.50%"); then
  expect "a TOTAL line of another shape is refused" "refused" "read as '$out'"
fi
if out=$(llvm_covers ""); then expect "no TOTAL line is refused" "refused" "read as '$out'"; fi

# gcovr: a file a line, a long name alone on its line with its figures on the next.
table=$(mktemp)
trap 'rm -f "$table"' EXIT
cat >"$table" <<'TABLE'
------------------------------------------------------------------------------
                           GCC Code Coverage Report
Directory: /work/main
------------------------------------------------------------------------------
File                                       Lines    Exec  Cover   Missing
------------------------------------------------------------------------------
src/about/about_layout.cpp                    20      20   100%
src/qapi_standin/a_file_whose_name_is_long_enough_to_wrap.cpp
                                             100      50    50%   1-3,7
src/qapi_standin/sim_world.cpp                30      30   100%
src/win32/about_window.cpp                    10       5    50%   4
------------------------------------------------------------------------------
TOTAL                                        160     105    65%
------------------------------------------------------------------------------
TABLE
expect "gcovr's folders" "src/about 20 20
src/qapi_standin 80 130
src/win32 5 10" "$(folder_sums "$table")"
expect "gcovr's total" "65%" "$(gcovr_total "$table")"
sed -i 's/^TOTAL .*/TOTAL 160 105/' "$table"
if out=$(gcovr_total "$table"); then expect "a TOTAL without its cover is refused" "refused" "read as '$out'"; fi

[ "$failed" = 0 ] && echo "coverage_tables: every table read as it should be"
exit "$failed"
