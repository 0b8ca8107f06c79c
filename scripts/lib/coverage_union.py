#!/usr/bin/env python3
"""The lines of src/ that any test of either build reaches.

Usage: coverage_union.py ROOT NATIVE.lcov WINDOWS.json

NATIVE.lcov is llvm-cov's export of the native build (-format=lcov), WINDOWS.json gcovr's JSON
report of the Windows build. A line counts when either build has code on it, and is reached
when either build's tests ran it. Prints a table per file of src/, then per folder, then the
total, as "covered/lines cover" with each build's own figure beside it.
"""
import json
import os
import sys
from collections import defaultdict


def native_lines(root, path):
    """{file: {line: count}} from an lcov file, files of ROOT/src only, relative to ROOT."""
    lines = defaultdict(dict)
    current = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("SF:"):
                name = os.path.relpath(line[3:], root)
                current = name if name.startswith("src/") else None
            elif line.startswith("DA:") and current:
                number, count = line[3:].split(",")[:2]
                lines[current][int(number)] = max(lines[current].get(int(number), 0), int(count))
            elif line == "end_of_record":
                current = None
    return lines


def windows_lines(path):
    """{file: {line: count}} from gcovr's JSON report, its code lines only."""
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    lines = defaultdict(dict)
    for entry in report.get("files", []):
        name = entry["file"]
        if not name.startswith("src/"):
            continue
        for l in entry.get("lines", []):
            if l.get("gcovr/noncode") or l.get("gcovr/excluded"):
                continue
            n = int(l["line_number"])
            lines[name][n] = max(lines[name].get(n, 0), int(l["count"]))
    return lines


def figures(lines):
    return sum(1 for c in lines.values() if c > 0), len(lines)


def cover(covered, total):
    text = f"{covered}/{total}"
    return f"{text} {100 * covered / total:.1f}%" if total else f"{text} -"


def main(argv):
    if len(argv) == 2 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) != 4:
        print("coverage_union: give ROOT, NATIVE.lcov and WINDOWS.json (see --help)", file=sys.stderr)
        return 2
    try:
        native, windows = native_lines(argv[1], argv[2]), windows_lines(argv[3])
    except (OSError, ValueError, KeyError) as e:
        print(f"coverage_union: cannot read the reports ({e}); run scripts/coverage --native "
              "--windows again", file=sys.stderr)
        return 1
    rows = {}
    for name in sorted(set(native) | set(windows)):
        n, w = native.get(name, {}), windows.get(name, {})
        both = {k: max(n.get(k, 0), w.get(k, 0)) for k in set(n) | set(w)}
        rows[name] = (figures(both), figures(n), figures(w))
    header = f"{'':40} {'either build':>22} {'native':>22} {'windows':>22}"
    print("== both builds, per file (lines any test reaches)")
    print(f"{'file':40}" + header[40:])
    for name, (b, n, w) in rows.items():
        print(f"{name:40} {cover(*b):>22} {cover(*n):>22} {cover(*w):>22}")
    print("== both builds, per folder")
    print(f"{'folder':40}" + header[40:])
    folders = defaultdict(lambda: [[0, 0], [0, 0], [0, 0]])
    for name, figs in rows.items():
        folder = "/".join(name.split("/")[:2])
        for sums, (c, t) in zip(folders[folder], figs):
            sums[0] += c
            sums[1] += t
    for folder in sorted(folders):
        b, n, w = folders[folder]
        print(f"{folder:40} {cover(*b):>22} {cover(*n):>22} {cover(*w):>22}")
    all_b = [sum(x) for x in zip(*(f[0] for f in folders.values()))] or [0, 0]
    print("== both builds, total")
    print(f"lines {cover(*all_b)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
