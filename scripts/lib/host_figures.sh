# The host's figures as scripts/bench and scripts/soak read them: files of key=value lines that
# quarnhost --figures writes (and the pieces' "pieces k=v ..." line). Sourced; no side effects.

# value FILE KEY: KEY's value in a file of key=value lines, or of lines of key=value pairs, the
# last one given; empty when none.
value() {
  awk -v k="$2=" '{ for (i = 1; i <= NF; ++i) if (index($i, k) == 1) v = substr($i, length(k) + 1) }
    END { print v }' "$1"
}

# median_of [FORMAT]: the median of the numbers on standard input, one a line (default %.2f);
# of an even count, the mean of the middle two.
median_of() {
  sort -g | awk -v f="${1:-%.2f}" '{ v[NR] = $1 }
    END { if (NR % 2) printf f, v[(NR + 1) / 2]; else printf f, (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# soak_summary FILE: the lines of a run's figures that scripts/soak's summary gives; fails
# when there are none.
soak_summary() {
  grep -E '^(frames|cycles|(init|first_render|render|quit)\.(median|p95|max)_ms|periods|late_periods|led_update\.(median|p95|max)_ms|resources\.)' "$1"
}
