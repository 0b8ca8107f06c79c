#!/usr/bin/env bash
# scripts/lib/host_figures.sh, as scripts/bench and scripts/soak read the host's figures: a key's
# last value (not one of a longer key), the median of an odd and of an even count, and the lines
# of a run that the soak's summary gives.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/host_figures.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
test_name=host_figures
# expect WHAT WANTED GOT
. "$root/tests/scripts/expect.sh"

printf '%s\n' frames=25 render.median_ms=1.2 render.text_kept.median_ms=0.9 render.count=24 \
  between_renders.median_ms=31.0 render.median_ms=1.5 cycles=1 late_periods=0 >"$work/run.figures"
echo "pieces bars_us=3 writes_us=10 status_text_us=7" >"$work/pieces.txt"
expect "a key given twice" "1.5" "$(value "$work/run.figures" render.median_ms)"
expect "a key that ends another" "0.9" "$(value "$work/run.figures" render.text_kept.median_ms)"
expect "a pair on a line of pairs" "10" "$(value "$work/pieces.txt" writes_us)"
expect "a key not there" "" "$(value "$work/run.figures" quit.median_ms)"

expect "the median of three" "2.00" "$(printf '3\n1\n2\n' | median_of)"
expect "the median of four" "2.50" "$(printf '4\n1\n3\n2\n' | median_of)"
expect "in another format" "3" "$(printf '10\n2.5\n3\n' | median_of %.0f)"

expect "the soak's summary" "frames=25 render.median_ms=1.2 render.median_ms=1.5 cycles=1 late_periods=0" \
  "$(soak_summary "$work/run.figures" | tr '\n' ' ' | sed 's/ $//')"
echo "unrelated=1" >"$work/none.figures"
if soak_summary "$work/none.figures" >/dev/null; then
  echo "host_figures: a run without the summary's figures passed" >&2
  failed=1
fi
exit "$failed"
