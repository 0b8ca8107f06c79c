#!/usr/bin/env bash
# Every script of scripts/ as a user types it: --help says its usage and exits 0; a word it does
# not know, or a value it cannot take, exits 2 with a message saying so, before anything is set
# up, built or run (a script that got past its checks would take minutes, and is stopped).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
failed=0
# run ARGS...: the script's exit code and its last line of output, within 30 s.
run() {
  local out code
  out=$(cd "$root" && timeout 30 "$@" </dev/null 2>&1)
  code=$?
  echo "$code $(tail -n 1 <<<"$out")"
}
expect() {  # expect COMMAND WANTED-CODE WANTED-WORDS
  local got
  got=$(run $1)
  if [ "${got%% *}" != "$2" ] || [[ "${got#* }" != *"$3"* ]]; then
    echo "script_options: '$1': wanted exit $2 and '$3', got exit ${got%% *}: ${got#* }" >&2
    failed=1
  fi
}

for script in "$root"/scripts/*; do
  [ -f "$script" ] && [ -x "$script" ] || continue
  name=scripts/$(basename "$script")
  help=$(cd "$root" && timeout 30 "$name" --help </dev/null 2>&1)
  code=$?
  if [ "$code" != 0 ] || [[ "$help" != *"Usage: $name"* ]]; then
    echo "script_options: '$name --help' exits $code and says: $(head -n 1 <<<"$help")" >&2
    failed=1
  fi
  expect "$name --no-such-option" 2 "$(basename "$script"): unknown option"
done

# The values each script checks, and what it says of one it cannot take, in its own name.
while IFS='|' read -r command words; do
  script=${command%% *}
  expect "$command" 2 "${script#scripts/}: $words"
done <<'CASES'
scripts/bench --seconds 0|--seconds needs a number of seconds above 0, not '0'
scripts/bench --seconds 1.5.2|--seconds needs a number of seconds above 0, not '1.5.2'
scripts/bench --rounds 0|--rounds needs a whole number of at least 1, not '0'
scripts/demo --seconds x|--seconds needs a number of seconds above 0, not 'x'
scripts/demo --out|--out needs a folder
scripts/test --jobs 0|--jobs takes a whole number of 1 or more, not '0'
scripts/test --fuzz-seconds 1x|--fuzz-seconds takes a whole number of 1 or more, not '1x'
scripts/installer-model --sequences 0|--sequences and --jobs take 1 or more
scripts/installer-model --sequences x|--sequences takes a whole number, not 'x'
scripts/installer-model --seed -1|--seed takes a whole number, not '-1'
scripts/soak --cycles x1|--cycles and --frames take whole numbers
scripts/soak --frames 1x|--cycles and --frames take whole numbers
scripts/fuzz --seconds x|--seconds takes a whole number of 1 or more, not 'x'
scripts/coverage --jobs 0|--jobs takes a whole number of 1 or more, not '0'
scripts/build native --jobs 0|--jobs takes a whole number of 1 or more, not '0'
scripts/build nativ|unknown build 'nativ': give native, native-release, win32 or release
scripts/build native win32|one build at a time, not 'native' and 'win32'
scripts/package --timestamp http://t.example|--timestamp needs --sign
CASES
exit "$failed"
