#!/usr/bin/env python3
"""Sums gcov's line counts of a coverage build per source folder.

    coverage_report.py SOURCE_ROOT BUILD_DIR

Runs gcov (JSON output) on every counter file of BUILD_DIR, merges the lines
of each source file over all objects that compiled it (a header counts once
per line, executed if any object executed it) and prints one row per folder.
"""
import collections
import gzip
import json
import os
import subprocess
import sys
import tempfile


def gcov_files(build):
    for folder, _, names in os.walk(build):
        for name in names:
            if name.endswith(".gcda"):
                yield os.path.join(folder, name)


def main():
    root, build = (os.path.realpath(p) for p in sys.argv[1:3])
    lines = collections.defaultdict(dict)  # source path -> {line: executed}
    with tempfile.TemporaryDirectory() as out:
        for gcda in gcov_files(build):
            subprocess.run(["gcov", "--json-format", "--object-directory", os.path.dirname(gcda),
                            gcda], cwd=out, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=False)
            for name in os.listdir(out):
                path = os.path.join(out, name)
                with gzip.open(path, "rt") as report:
                    data = json.load(report)
                os.remove(path)
                for entry in data.get("files", []):
                    source = os.path.realpath(os.path.join(data.get("current_working_directory", ""),
                                                           entry["file"]))
                    if not source.startswith(root + os.sep):
                        continue
                    known = lines[source]
                    for line in entry["lines"]:
                        number = line["line_number"]
                        known[number] = known.get(number, False) or line["count"] > 0
    totals = collections.defaultdict(lambda: [0, 0])
    for source, known in lines.items():
        parts = os.path.relpath(source, root).split(os.sep)
        if parts[0] == "build" or "tests" in parts[1:] or parts[0] == "tests":
            continue
        folder = parts[0] if len(parts) > 1 else "."
        totals[folder][0] += sum(known.values())
        totals[folder][1] += len(known)
    if not totals:
        print("coverage: no counters found; did the tests run?")
        return 1
    print(f"{'folder':<14}{'lines':>9}{'executed':>10}{'coverage':>10}")
    all_run = all_lines = 0
    for folder in sorted(totals):
        run, count = totals[folder]
        all_run += run
        all_lines += count
        print(f"{folder:<14}{count:>9}{run:>10}{100.0 * run / count:>9.1f}%")
    print(f"{'all':<14}{all_lines:>9}{all_run:>10}{100.0 * all_run / all_lines:>9.1f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main())
