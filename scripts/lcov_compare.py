#!/usr/bin/env python3
"""Sets two lcov tracefiles of the same sources side by side: lists each line that has code in
both and was run in one but not in the other, by file and line, with the two counts.

    lcov_compare.py [--root DIR] A.info B.info      (names A and B by their file names)
"""
import argparse
import os
import sys
from collections import defaultdict


def line_counts(path):
    """{source file: {line: count}} of a tracefile's DA records."""
    counts = defaultdict(dict)
    source = None
    with open(path, encoding="utf-8") as tracefile:
        for record in tracefile:
            record = record.strip()
            if record.startswith("SF:"):
                source = record[3:]
            elif record.startswith("DA:") and source is not None:
                line, count = record[3:].split(",")[:2]
                counts[source][int(line)] = counts[source].get(int(line), 0) + int(count)
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default="", help="shown paths are relative to it")
    parser.add_argument("first")
    parser.add_argument("second")
    args = parser.parse_args()
    names = [os.path.splitext(os.path.basename(p))[0] for p in (args.first, args.second)]
    first, second = line_counts(args.first), line_counts(args.second)
    differ = 0
    compared = 0
    for source in sorted(set(first) & set(second)):
        shown = os.path.relpath(source, args.root) if args.root else source
        for line in sorted(set(first[source]) & set(second[source])):
            a, b = first[source][line], second[source][line]
            compared += 1
            if (a == 0) != (b == 0):
                differ += 1
                print(f"{shown}:{line}  {names[0]} {a}, {names[1]} {b}")
    print(f"{differ} of {compared} lines with code on both run on one only")
    return 0


if __name__ == "__main__":
    sys.exit(main())
