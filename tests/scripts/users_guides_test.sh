#!/usr/bin/env bash
# The two users' guides, README.md's and the release's README.txt, say the same of the installer
# and the uninstaller: every option, exit code and file name that one names, the other names,
# their exit codes read alike, and the installer's own list of options (its /?) is theirs. And
# README.md names the plug-in by the name a user finds as well as the build's.
set -euo pipefail
if [ "${1:-}" = --help ]; then
  echo "Usage: tests/scripts/users_guides_test.sh: compares README.md's users' guide with installer/README.txt.in"
  exit 0
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
exec python3 - "$root" <<'PY'
import re, sys
root = sys.argv[1]
md = open(f"{root}/README.md", encoding="utf-8").read()
txt = open(f"{root}/installer/README.txt.in", encoding="utf-8").read()
nsis = open(f"{root}/installer/command_line.nsh", encoding="utf-8").read()
failures = []

def section(text, start, end):
    a = text.find(start)
    b = text.find(end, a + 1)
    if a < 0 or b < 0:
        failures.append(f"README.md has no part from {start!r} to {end!r}")
        return ""
    return text[a:b]

# README.md's guide to what a user of the release installs and removes.
guide = section(md, "### What you need", "### What the status texts mean")

def plain(text):
    text = text.replace("@VERSION@", "VERSION").replace("`", "")
    return re.sub(r"\s+", " ", text)

def options(text):
    return set(re.findall(r"(?:^|[\s(\[\"'])(/[A-Za-z?]+=?|_\?=)", plain(text)))

def files(text):
    return set(re.findall(r"[A-Za-z0-9_-]+(?:-VERSION)?(?:-setup)?\.(?:dll|exe|txt|ini|zip)\b", plain(text)))

def exit_codes(text):
    return sorted(m.strip() for m in re.findall(r"[Ee]xit codes: (.*?)\.(?=\s|$)", plain(text)))

for what, of_md, of_txt in (("option", options(guide), options(txt)),
                            ("file name", files(guide), files(txt))):
    for name in sorted(of_md - of_txt):
        failures.append(f"README.md names the {what} {name}, README.txt does not")
    for name in sorted(of_txt - of_md):
        failures.append(f"README.txt names the {what} {name}, README.md does not")
    if len(of_md) < 5:
        failures.append(f"too few {what}s found in README.md: {sorted(of_md)}")

md_codes, txt_codes = exit_codes(guide), exit_codes(txt)
if len(md_codes) != 2:
    failures.append(f"README.md should give the installer's and the uninstaller's exit codes: {md_codes}")
if md_codes != txt_codes:
    failures.append("the exit codes differ:\n  README.md:  " + "\n  README.md:  ".join(md_codes) +
                    "\n  README.txt: " + "\n  README.txt: ".join(txt_codes))

# The installer's /? usage line: its options are those both guides give for the installer.
usage = re.search(r'TEXT_OPTIONS "Usage: \S+ (.*?)\$', nsis)
if not usage:
    failures.append("command_line.nsh has no usage line")
else:
    listed = re.findall(r"\[(/[A-Z]+=?)", usage.group(1))
    setup_line = re.search(r"setup\.exe /S (\[.*?\])`", guide)
    documented = re.findall(r"\[(/[A-Z]+=?)", setup_line.group(1)) if setup_line else []
    if ["/S"] + documented != listed:
        failures.append(f"the installer's /? lists {listed}, README.md's command line gives /S {documented}")
    # The same codes, in the words of the installer's pages.
    installer_codes = re.search(r"Exit codes: (.*?)\"\n", nsis)
    numbers = lambda text: re.findall(r"(?:^|, )(\d) ", text)
    if not installer_codes or not md_codes or numbers(installer_codes.group(1)) != numbers(md_codes[0]):
        failures.append("the installer's /? gives other exit codes than README.md: " +
                        (installer_codes.group(1) if installer_codes else "(none)"))

# What it is names the plug-in by both its names: as the build makes it and as a user finds it.
what = section(md, "## What it is", "## Users' guide")
for name in ("WinAmpQuarnPlugin.dll", "vis_quarnwick.dll"):
    if name not in what:
        failures.append(f"README.md's What it is does not name {name}")

# Both name each install's line in Add/Remove Programs alike.
for name, text in (("README.md", guide), ("README.txt", txt)):
    if '"Quarnwick plug-in for NAME (FOLDER)"' not in plain(text):
        failures.append(f"{name} does not give the Add/Remove Programs name as the installer writes it")

if failures:
    print("users_guides_test: " + "\nusers_guides_test: ".join(failures), file=sys.stderr)
    sys.exit(1)
print("users_guides_test: README.md and README.txt agree on the installer's options, exit codes and files")
PY
