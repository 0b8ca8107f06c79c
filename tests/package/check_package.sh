#!/usr/bin/env bash
# The release as scripts/package leaves it: built from what ships alone, the archive holds
# exactly what it should in one folder, each file as built, and the checksums match both files;
# then the installer's suite for what must never be lost, run on the release's own installer.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/build/release/bin"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

said=$("$root/scripts/package" --out "$out") || fail "scripts/package failed: $said"
# It says what it does, phase by phase, and builds what the release ships and nothing else.
grep -q '^package: building what the release ships' <<<"$said" || fail "no phase lines: $said"
extra=$(ninja -C "$root/build/release" -t targets all | sed 's/:.*//' |
  grep -E '_tests|gtest|gmock|quarnhost|ledtimeline|ledplot|qapi_partial|installer_earlier|plain_vis|-pieces|bench' || true)
[ -z "$extra" ] || fail "the release's build makes what it does not ship: $extra"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/release/CMakeCache.txt")
zip="$out/quarnwick-vis-$version.zip"
setup="$out/quarnwick-vis-$version-setup.exe"
[ -f "$zip" ] && [ -f "$setup" ] && [ -f "$out/SHA256SUMS" ] || fail "missing files in $(ls "$out")"
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "checksums do not match"
[ "$(wc -l < "$out/SHA256SUMS")" = 2 ] || fail "SHA256SUMS should list two files"

# One folder named as the archive, and in it nothing else.
top="quarnwick-vis-$version"
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
expected=""
for f in "" LICENSE README.txt SHA256SUMS stand-in/ stand-in/qapi-standin.txt stand-in/qapi.dll vis_quarnwick.dll; do
  expected+="$top/$f "
done
[ "$listing" = "$expected" ] || fail "archive holds: $listing"
files=$(unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$top/||" | sort | tr '\n' ' ')
# Unpacked once, as a user unpacks it; a file's path in the archive's folder.
unzip -q "$zip" -d "$out"
in_top() { echo "$out/$top/$1"; }
readme_lines=$(tr -d '\r' < "$(in_top README.txt)")
# README.txt lists what the archive's folder holds, one file a line, and names the folder.
readme_listing=$(sed -n '/^What is in this archive/,/^$/p' <<<"$readme_lines" |
  sed -n 's/^\([A-Za-z][^ ]*\)  .*/\1/p' | tr '\\' / | sort | tr '\n' ' ')
[ "$readme_listing" = "$files" ] || fail "README.txt lists $readme_listing, the archive's folder holds $files"
(cd "$out/$top" && sha256sum --quiet -c SHA256SUMS) || fail "the archive's SHA256SUMS do not match its files"
[ "$(wc -l < "$(in_top SHA256SUMS)")" = 5 ] || fail "the archive's SHA256SUMS should list its five other files"
# Every text file a user opens has CR LF line ends, for Notepad: each file of the archive but
# the programs and the checksums (read by certutil and sha256sum alike); the comparisons below
# then drop the CRs.
texts=$(cd "$out/$top" && find . -type f ! -name '*.dll' ! -name '*.exe' ! -name SHA256SUMS |
  sed 's|^\./||' | sort | tr '\n' ' ')
[ "$texts" = "LICENSE README.txt stand-in/qapi-standin.txt " ] ||
  fail "the archive's text files are $texts, not LICENSE, README.txt and stand-in/qapi-standin.txt"
for text in $texts; do
  if LC_ALL=C grep -qv $'\r$' "$(in_top "$text")"; then fail "$text has lines that do not end in CR LF"; fi
done
cmp <(tr -d '\r' < "$(in_top LICENSE)") "$root/LICENSE" || fail "LICENSE is not the repository's"
cmp <(tr -d '\r' < "$(in_top stand-in/qapi-standin.txt)") "$root/installer/qapi-standin.txt" ||
  fail "stand-in/qapi-standin.txt is not the installer's settings file"
cmp "$(in_top vis_quarnwick.dll)" "$bin/WinAmpQuarnPlugin.dll" || fail "vis_quarnwick.dll is not the built plug-in"
cmp "$(in_top stand-in/qapi.dll)" "$bin/qapi.dll" || fail "stand-in/qapi.dll is not the built stand-in"
cmp "$setup" "$bin/quarnwick-vis-$version-setup.exe" || fail "the installer is not the built one"
# It declares itself DPI aware, so that Windows draws it sharp on a high-DPI screen rather than
# scaling it up blurred; the uninstaller it writes is made from the same head.
grep -aq 'dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true' "$setup" ||
  fail "the installer's manifest does not declare it DPI aware"
grep -q "Quarnwick Spectrum Analyzer $version" <<<"$readme_lines" || fail "README.txt does not name the version"
# What README.txt says the installer and the plug-in do, they do: the installer's optional
# components by their names, its uninstaller, its entry in Add/Remove Programs, the module to
# choose; and no step it does not do.
nsi="$root/installer/quarnwick.nsi"
readme=$(tr '\n' ' ' <<<"$readme_lines" | tr -s ' ')
says() { grep -qF -- "$1" <<<"$readme" || fail "README.txt does not say: $1"; }
while IFS= read -r component; do
  says "component \"$component\""
done < <(sed -n 's/^Section \/o "\([^"]*\)".*/\1/p' "$nsi")
says "$(sed -n 's/^!define UNINSTALLER "\(.*\)"/\1/p' "$nsi")"
says "\"Quarnwick plug-in for NAME (FOLDER)\""
grep -qF 'WriteRegStr SHCTX "${OWN_KEY}" "DisplayName" "Quarnwick plug-in for $0 ($INSTDIR)"' \
  "$root"/installer/*.nsh ||
  fail "the installer's entry is not named as README.txt says"
says "its module \"$(sed -n 's/^char g_moduleDescription\[\] = "\(.*\)";/\1/p' "$root/src/dll/plugin_dll.cpp")\", and start it"
if grep -qF "does steps 1, 2 and 4" <<<"$readme"; then fail "README.txt says the installer does step 4"; fi
# The stand-in's settings file describes its own format: an installer's user has no README.
settings=$(tr -d '\r' < "$(in_top stand-in/qapi-standin.txt)")
if grep -q "README" <<<"$settings"; then fail "qapi-standin.txt sends its reader to a README"; fi
# Every entry that the stand-in's error box names is described where its reader looks: in
# README.txt and in the settings file, each on a line of its own.
entries=$(sed -n '/kEntries\[\] =/,/;/ s/^ *"\(.*\)";$/\1/p' "$root/src/qapi_standin/sim_world.cpp" |
  sed 's/,/ /g; s/ or / /')
[ "$(wc -w <<<"$entries")" -ge 5 ] || fail "the stand-in's list of entries was not found in sim_world.cpp: '$entries'"
for entry in $entries; do
  grep -qE "^#? +$entry( |\$)" <<<"$settings" || fail "qapi-standin.txt does not describe the entry $entry"
  grep -qE "^ +$entry( |\$)" <<<"$readme_lines" || fail "README.txt does not describe the entry $entry"
done
says "certutil -hashfile vis_quarnwick.dll SHA256"
grep -q "never over the maker's library" <<<"$readme_lines" || fail "README.txt lacks the stand-in's warning"

# Reproducible: the same source packaged again, from a copy at another path (with a blank in it),
# a little later and in another time zone, gives the same bytes, file for file, inside the archive
# too. The first file and byte that differ are named.
copy="$out/another checkout"
mkdir -p "$copy"
(cd "$root" && git ls-files -co --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$copy")
sleep 2
again="$out/again"
said=$(TZ=Pacific/Auckland SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct) \
  "$copy/scripts/package" --out "$again") ||
  fail "scripts/package failed in a copy of the source: $said"
differs() {  # the first file of two folders, and its first byte, that differ; nothing when none
  local a=$1 b=$2 f
  if [ "$(cd "$a" && find . -type f | sort)" != "$(cd "$b" && find . -type f | sort)" ]; then
    echo "they hold other files: $(cd "$a" && find . -type f | sort | tr '\n' ' ')and $(cd "$b" && find . -type f | sort | tr '\n' ' ')"
    return
  fi
  # The checksums last: they differ wherever what they sum does.
  while IFS= read -r f; do
    cmp "$a/$f" "$b/$f" >/dev/null 2>&1 || { echo "$f: $(cmp "$a/$f" "$b/$f" 2>&1)"; return; }
  done < <(cd "$a" && find . -type f ! -name SHA256SUMS | sort && find . -type f -name SHA256SUMS)
}
first="$out/first"
mkdir -p "$first" "$out/inside-first" "$out/inside-again"
cp "$zip" "$setup" "$out/SHA256SUMS" "$first/"
# What is inside first, where a difference begins; then the archive, the installer, the sums.
unzip -q "$zip" -d "$out/inside-first"
unzip -q "$again/$(basename "$zip")" -d "$out/inside-again"
difference=$(differs "$out/inside-first" "$out/inside-again")
[ -z "$difference" ] || fail "the archives of two packages of the same source differ: $difference"
difference=$(differs "$first" "$again")
[ -z "$difference" ] || fail "two packages of the same source differ: $difference"
rm -rf "$copy"

# The installer's suite for what must never be lost, on the release's own installer and files:
# every silent choice, the maker's library and the user's settings kept, two players apart, an
# install moved with VisDir, and the documented uninstall command's exit codes.
suite="$root/build/win32/bin/installer_tests.exe"
[ -f "$suite" ] || fail "$suite is missing: run scripts/build win32 first (scripts/test does)"
cases=(SilentInstallsPutWhatWasChosenAndTheUninstallerTakesItBack
  WhatTheUserPutInPlaceOfTheStandInIsNeverReplacedNorRemoved
  TwoPlayersEachUninstallerTakesBackOnlyItsOwnInstall AVisDirSetBetweenInstallsMovesTheInstall
  TheDocumentedUninstallCommandReturnsItsExitCode)
filter=$(printf 'InstallerTest.%s:' "${cases[@]}")
with_wine() {
  if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ]; then "$@"; else "$root/scripts/with-wine" -- "$@"; fi
}
ran=$(QUARN_RELEASE="Z:$(tr / '\\' <<<"$out")" with_wine wine "$suite" --gtest_filter="$filter" 2>&1) ||
  fail "the installer's suite failed on the release's installer:
$ran"
for c in "${cases[@]}"; do
  grep -qF "[       OK ] InstallerTest.$c " <<<"$ran" || fail "InstallerTest.$c did not pass on the release:
$ran"
done
# And the model of what users do on the release's installer: the seeds that once found a fault,
# and a few sequences of its own.
model="$root/build/win32/bin/installer_model_tests.exe"
[ -f "$model" ] || fail "$model is missing: run scripts/build win32 first (scripts/test does)"
ran=$(QUARN_RELEASE="Z:$(tr / '\\' <<<"$out")" QUARN_MODEL_SEED=1 QUARN_MODEL_SEQUENCES=3 \
  with_wine wine "$model" 2>&1) ||
  fail "the installer's model test failed on the release's installer:
$ran"
grep -qE "^[1-9][0-9]* kept seeds, 0 failed" <<<"$ran" && grep -qF "3 sequences from seed 1, 0 failed" <<<"$ran" ||
  fail "the model test did not run its sequences on the release:
$ran"
echo "check_package: $zip and $setup as built; the installer's suite and model pass on them"
