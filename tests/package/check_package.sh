#!/usr/bin/env bash
# The release as scripts/package leaves it: built from what ships alone, the archive holds
# exactly what it should, each file as built, and the checksums match both files.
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

listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listing" = "LICENSE README.txt SHA256SUMS stand-in/qapi-standin.txt stand-in/qapi.dll vis_quarnwick.dll " ] ||
  fail "archive holds: $listing"
# README.txt lists what the archive holds, one file a line.
readme_listing=$(unzip -p "$zip" README.txt | tr -d '\r' |
  sed -n '/^What is in this archive/,/^$/p' | tail -n +3 | sed -n 's/^\([A-Za-z][^ ]*\) .*/\1/p' | tr '\\' / | sort | tr '\n' ' ')
[ "$readme_listing" = "$listing" ] || fail "README.txt lists $readme_listing, the archive holds $listing"
check=$(mktemp -d)
(cd "$check" && unzip -q "$zip" && sha256sum --quiet -c SHA256SUMS) || fail "the archive's SHA256SUMS do not match its files"
[ "$(wc -l < "$check/SHA256SUMS")" = 5 ] || fail "the archive's SHA256SUMS should list its five other files"
rm -rf "$check"
# Every text file has CR LF line ends, for Notepad; the comparisons below then drop the CRs.
for text in README.txt LICENSE stand-in/qapi-standin.txt; do
  lines=$(unzip -p "$zip" "$text")
  if LC_ALL=C grep -qv $'\r$' <<<"$lines"; then fail "$text has lines that do not end in CR LF"; fi
done
cmp <(unzip -p "$zip" LICENSE | tr -d '\r') "$root/LICENSE" || fail "LICENSE is not the repository's"
cmp <(unzip -p "$zip" stand-in/qapi-standin.txt | tr -d '\r') "$root/installer/qapi-standin.txt" ||
  fail "stand-in/qapi-standin.txt is not the installer's settings file"
cmp <(unzip -p "$zip" vis_quarnwick.dll) "$bin/WinAmpQuarnPlugin.dll" || fail "vis_quarnwick.dll is not the built plug-in"
cmp <(unzip -p "$zip" stand-in/qapi.dll) "$bin/qapi.dll" || fail "stand-in/qapi.dll is not the built stand-in"
cmp "$setup" "$bin/quarnwick-vis-$version-setup.exe" || fail "the installer is not the built one"
unzip -p "$zip" README.txt | grep -q "Quarnwick Spectrum Analyzer $version" || fail "README.txt does not name the version"
# What README.txt says the installer and the plug-in do, they do: the installer's optional
# components by their names, its uninstaller, its entry in Add/Remove Programs, the module to
# choose; and no step it does not do.
nsi="$root/installer/quarnwick.nsi"
readme=$(unzip -p "$zip" README.txt | tr -d '\r' | tr '\n' ' ' | tr -s ' ')
says() { grep -qF -- "$1" <<<"$readme" || fail "README.txt does not say: $1"; }
while IFS= read -r component; do
  says "component \"$component\""
done < <(sed -n 's/^Section \/o "\([^"]*\)".*/\1/p' "$nsi")
says "$(sed -n 's/^!define UNINSTALLER "\(.*\)"/\1/p' "$nsi")"
says "\"$(sed -n 's/^!define PRODUCT "\(.*\)"/\1/p' "$nsi") (visualization plug-in)\""
grep -q 'WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PRODUCT} (visualization plug-in)"' "$nsi" ||
  fail "the installer's entry is not named as README.txt says"
says "its module \"$(sed -n 's/^char g_moduleDescription\[\] = "\(.*\)";/\1/p' "$root/src/plugin/plugin_dll.cpp")\", and start it"
if grep -qF "does steps 1, 2 and 4" <<<"$readme"; then fail "README.txt says the installer does step 4"; fi
# The stand-in's settings file describes its own format: an installer's user has no README.
settings=$(unzip -p "$zip" stand-in/qapi-standin.txt | tr -d '\r')
if grep -q "README" <<<"$settings"; then fail "qapi-standin.txt sends its reader to a README"; fi
grep -qF '"module SERIAL" and options leds=N' <<<"$settings" || fail "qapi-standin.txt does not describe its lines"
unzip -p "$zip" README.txt | grep -q "never over the maker's library" || fail "README.txt lacks the stand-in's warning"
echo "check_package: $zip and $setup as built"
