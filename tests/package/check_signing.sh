#!/usr/bin/env bash
# scripts/package --sign with a throwaway certificate authority made here by openssl: each signed
# program verifies against that authority, the signatures are all that changed (removed, the
# unsigned release's bytes are back), the same source signed again gives the same bytes, and the
# password shows in nothing the script says. Each bad input (a missing file, no password, a
# wrong one, an unreadable password file, an expired certificate, one that is not for code)
# stops it with a message and leaves the output folder as it was. Then the signed installer,
# run under Wine, installs the signed bytes of the plug-in, the stand-in and the uninstaller.
set -euo pipefail
if [ "${1:-}" = --help ]; then
  echo "Usage: tests/package/check_signing.sh   (run by CTest as signing_tests; needs scripts/setup)"
  exit 0
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "check_signing: $*" >&2; exit 1; }

# The part under Wine: check_signing.sh --installed DIST CAFILE, in a prefix that runs.
if [ "${1:-}" = --installed ]; then
  dist=$2 ca=$3
  folder="$WINEPREFIX/drive_c/quarn-signed-player"
  rm -rf "$folder"
  mkdir -p "$folder/Plugins"
  echo "a stub of the player" > "$folder/winamp.exe"
  setup=$(ls "$dist"/*-setup.exe)
  wine "$setup" /S /STANDIN '/D=C:\quarn-signed-player' || fail "the signed installer ended with $?"
  unpacked=$(mktemp -d)
  unzip -q "$dist"/*.zip -d "$unpacked"
  top=$(ls "$unpacked")
  cmp "$folder/Plugins/vis_quarnwick.dll" "$unpacked/$top/vis_quarnwick.dll" ||
    fail "the installed plug-in is not the archive's signed one"
  cmp "$folder/Plugins/qapi.dll" "$unpacked/$top/stand-in/qapi.dll" ||
    fail "the installed stand-in is not the archive's signed one"
  for f in vis_quarnwick.dll qapi.dll uninstall-quarnwick-vis.exe; do
    osslsigncode verify -CAfile "$ca" -in "$folder/Plugins/$f" 2>&1 | grep -q "^Signature verification: ok" ||
      fail "the installed $f does not verify"
  done
  # Like the installer, the uninstaller it writes declares itself DPI aware.
  grep -aq 'dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true' \
    "$folder/Plugins/uninstall-quarnwick-vis.exe" || fail "the uninstaller's manifest does not declare it DPI aware"
  wine "$folder/Plugins/uninstall-quarnwick-vis.exe" /S '_?=C:\quarn-signed-player\Plugins' ||
    fail "the signed uninstaller ended with $?"
  [ ! -e "$folder/Plugins/vis_quarnwick.dll" ] || fail "the signed uninstaller left the plug-in"
  rm -rf "$folder" "$unpacked"
  exit 0
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pki="$out/pki"
mkdir -p "$pki"
password="correct horse $$"
# A certificate authority, and certificates it issues: for code, expired, and for a web server.
cat > "$pki/ca.cnf" <<'EOF'
[ca]
default_ca = throwaway
[throwaway]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = anything
[anything]
commonName = supplied
[code]
basicConstraints = CA:FALSE
keyUsage = digitalSignature
extendedKeyUsage = codeSigning
[server]
basicConstraints = CA:FALSE
keyUsage = digitalSignature
extendedKeyUsage = serverAuth
EOF
(
  cd "$pki"
  : > index.txt
  echo 01 > serial
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
    -subj "/CN=Quarnwick throwaway test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=keyCertSign,cRLSign" 2>/dev/null
  for kind in code expired server; do
    openssl req -newkey rsa:2048 -nodes -keyout "$kind.key" -out "$kind.csr" \
      -subj "/CN=Quarnwick test $kind" 2>/dev/null
    dates=(-days 30)
    [ "$kind" = expired ] && dates=(-startdate 20200101000000Z -enddate 20200201000000Z)
    extensions=code
    [ "$kind" = server ] && extensions=server
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in "$kind.csr" -out "$kind.pem" \
      -extensions "$extensions" "${dates[@]}" >/dev/null 2>&1
    PASSWORD="$password" openssl pkcs12 -export -inkey "$kind.key" -in "$kind.pem" -certfile ca.pem \
      -out "$kind.pfx" -passout env:PASSWORD
  done
) || fail "openssl could not make the test certificates"
printf '%s\n' "$password" > "$pki/password.txt"

# The programs that see the certificate, watched: each one's arguments, where any process list
# shows them, must not hold the password.
watch="$out/watch"
mkdir -p "$watch"
for tool in osslsigncode openssl makensis; do
  real=$(command -v "$tool") || fail "$tool is missing; run scripts/setup"
  cat > "$watch/$tool" <<WATCH
#!/usr/bin/env bash
case " \$* " in *"$password"*) echo "$tool \$*" >> "$out/seen-on-a-command-line" ;; esac
exec "$real" "\$@"
WATCH
  chmod +x "$watch/$tool"
done
package() { env -u QUARN_SIGN_PASSWORD -u QUARN_SIGN_PASSWORD_FILE PATH="$watch:$PATH" "$@" 2>&1; }
dist="$out/dist"
said=$(package "$root/scripts/package" --out "$dist") || fail "scripts/package failed unsigned: $said"
[ "$(grep -c '^package: not signed (give --sign FILE.pfx to sign the release)$' <<<"$said")" = 1 ] ||
  fail "an unsigned run does not say so in one line: $said"
unsigned="$out/unsigned"
mkdir -p "$unsigned"
unzip -q "$dist"/*.zip -d "$unsigned"
top=$(ls "$unsigned")
before=$(cd "$dist" && sha256sum ./*)

# Each bad input: its message, a failure, the password nowhere, the output folder as it was.
while IFS='|' read -r what pfx variable says; do
  [ -n "$what" ] || continue
  said=$(package ${variable:+"$variable"} "$root/scripts/package" --sign "$pki/$pfx" --out "$dist") &&
    fail "$what: scripts/package --sign succeeded"
  grep -qF -- "$says" <<<"$said" || fail "$what: the message does not say '$says': $said"
  if grep -qF -- "$password" <<<"$said"; then fail "$what: the password is in what it says"; fi
  [ "$(cd "$dist" && sha256sum ./*)" = "$before" ] || fail "$what: the output folder changed"
done <<EOF
a missing certificate file|none.pfx|QUARN_SIGN_PASSWORD=$password|none.pfx does not exist or cannot be read
no password|code.pfx||no password for $pki/code.pfx; give it in QUARN_SIGN_PASSWORD
a wrong password|code.pfx|QUARN_SIGN_PASSWORD=not the password|the password does not open $pki/code.pfx
an unreadable password file|code.pfx|QUARN_SIGN_PASSWORD_FILE=$pki/none.txt|QUARN_SIGN_PASSWORD_FILE names $pki/none.txt, which cannot be read
an expired certificate|expired.pfx|QUARN_SIGN_PASSWORD=$password|the certificate in $pki/expired.pfx expired on
a certificate not for code|server.pfx|QUARN_SIGN_PASSWORD=$password|is not for signing code
EOF

# Signed, the password in the environment.
said=$(package QUARN_SIGN_PASSWORD="$password" "$root/scripts/package" --sign "$pki/code.pfx" --out "$dist") ||
  fail "scripts/package --sign failed: $said"
if grep -qF -- "$password" <<<"$said"; then fail "the password is in what scripts/package --sign says"; fi
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "the signed release's SHA256SUMS do not match it"
signed="$out/signed"
mkdir -p "$signed"
unzip -q "$dist"/*.zip -d "$signed"
(cd "$signed/$top" && sha256sum --quiet -c SHA256SUMS) || fail "the signed archive's SHA256SUMS do not match its files"
verifies() { osslsigncode verify -CAfile "$pki/ca.pem" -in "$1" 2>&1 | grep -q "^Signature verification: ok"; }
for f in "$dist"/*-setup.exe "$signed/$top/vis_quarnwick.dll" "$signed/$top/stand-in/qapi.dll"; do
  verifies "$f" || fail "$f does not verify against the test authority: $(osslsigncode verify -CAfile "$pki/ca.pem" -in "$f" 2>&1 | tail -3)"
done
# The signature is all that changed: removed, the unsigned release's bytes are back.
for f in vis_quarnwick.dll stand-in/qapi.dll; do
  osslsigncode remove-signature -in "$signed/$top/$f" -out "$out/removed" >/dev/null 2>&1 ||
    fail "the signature of $f could not be removed"
  cmp "$out/removed" "$unsigned/$top/$f" || fail "$f without its signature is not the unsigned release's"
  rm -f "$out/removed"
done

# Signed again, the password in a file, a little later: the same bytes, and so the same once the
# signatures are removed.
first=$(cd "$dist" && sha256sum ./*)
cp -r "$dist" "$out/first"
sleep 2
said=$(package QUARN_SIGN_PASSWORD_FILE="$pki/password.txt" "$root/scripts/package" --sign "$pki/code.pfx" \
  --out "$dist") || fail "scripts/package --sign with QUARN_SIGN_PASSWORD_FILE failed: $said"
[ "$(cd "$dist" && sha256sum ./*)" = "$first" ] || fail "two signed packages of the same source differ"
osslsigncode remove-signature -in "$dist"/*-setup.exe -out "$out/again.exe" >/dev/null 2>&1
osslsigncode remove-signature -in "$out/first"/*-setup.exe -out "$out/first.exe" >/dev/null 2>&1
cmp "$out/again.exe" "$out/first.exe" || fail "the two signed installers differ once unsigned"

[ ! -e "$out/seen-on-a-command-line" ] ||
  fail "the password was given on a command line: $(cat "$out/seen-on-a-command-line")"

# Installed, under Wine: the signed bytes, and they verify.
if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ]; then
  bash "$0" --installed "$dist" "$pki/ca.pem"
else
  "$root/scripts/with-wine" -- bash "$0" --installed "$dist" "$pki/ca.pem"
fi
echo "check_signing: signed, verified, reproducible and installed; every bad input refused"
