# What scripts/coverage reads from llvm-cov's and gcovr's tables, apart so that a test can feed
# it tables whose figures it knows (tests/scripts/coverage_tables_test.sh). Sourced, not run.

# is_cover TEXT: whether TEXT is a cover figure as both tools print it ("91.25%", or "-" where
# there is nothing to cover).
is_cover() { [[ "$1" =~ ^[0-9]+(\.[0-9]+)?%$ || "$1" == "-" ]]; }

# llvm_covers LINE: the four covers of an llvm-cov report's TOTAL line (TOTAL, then regions,
# functions, lines and branches, each as count, missed, cover), "regions functions lines
# branches"; fails, printing nothing, when the line is not of that shape.
llvm_covers() {
  local _ rc fc lc bc
  read -r _ _ _ rc _ _ fc _ _ lc _ _ bc _ <<<"$1"
  for c in "$rc" "$fc" "$lc" "$bc"; do is_cover "$c" || return 1; done
  echo "$rc $fc $lc $bc"
}

# gcovr_total FILE: the cover of a gcovr table's TOTAL line (TOTAL, count, covered, cover).
gcovr_total() {
  local cover
  cover=$(awk '$1 == "TOTAL" { print $4 }' "$1")
  is_cover "$cover" || return 1
  echo "$cover"
}

# folder_sums FILE: "folder covered total" for each folder of src/ in a gcovr table (a file a
# line: name, count, covered, cover; a long name on a line of its own, its figures on the next).
folder_sums() {
  awk 'NF == 1 && $1 ~ /^src\// { name = $1; next }
    NF >= 3 && $1 ~ /^[0-9]/ && name != "" { $0 = name " " $0 }
    { name = "" }
    $1 ~ /^src\// && NF >= 4 { split($1, p, "/"); f = p[1] "/" p[2]; t[f] += $2; c[f] += $3 }
    END { for (f in t) print f, c[f], t[f] }' "$1" | sort
}
