#!/usr/bin/env python3
"""Runs clang-tidy over the translation units of a build, skipping those already found clean.

A unit is known clean when the hash of what clang-tidy would read - its preprocessed text (every
header it includes, with the checkout's own path taken out), the clang-tidy version and every
.clang-tidy file of the checkout - stands in the list of clean hashes kept in the repository. Any
change to a unit, a header it includes, the configuration or the tool changes the hash, so the
unit is checked again; the list can only make the lint faster, never let a finding through.
The hashes of every unit found clean are written to --out, to replace the kept list with
(scripts/lint-cache).
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def tidy_version(clang_tidy):
    return subprocess.run([clang_tidy, "--version"], capture_output=True, text=True,
                          check=True).stdout


def configuration(source_root):
    text = []
    for folder, dirs, files in os.walk(source_root):
        dirs[:] = sorted(d for d in dirs if d not in ("build", ".git"))
        if ".clang-tidy" in files:
            path = os.path.join(folder, ".clang-tidy")
            with open(path, encoding="utf-8") as config:
                text.append(os.path.relpath(path, source_root) + "\n" + config.read())
    return "\n".join(text)


# Options of the compile command that name outputs or make dependency files, and take a value.
WITH_VALUE = ("-o", "-MF", "-MT", "-MQ")
ALONE = ("-c", "-MD", "-MMD")


def preprocessed(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg in WITH_VALUE:
            skip = True
        elif arg not in ALONE:
            kept.append(arg)
    result = subprocess.run(kept + ["-E", "-P", "-o", "-"], cwd=entry["directory"],
                            capture_output=True)
    return result.stdout if result.returncode == 0 else None


def unit_hash(entry, source_root, salt):
    text = preprocessed(entry)
    if text is None:
        return None
    text = text.replace(source_root.encode(), b"@SOURCE@")
    return hashlib.sha256(salt + text + entry["file"].replace(source_root, "@SOURCE@").encode()
                          ).hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clang-tidy", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--regex", required=True)
    parser.add_argument("--known", required=True, help="the kept list of clean hashes")
    parser.add_argument("--out", required=True, help="where to write the hashes found clean")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    options = parser.parse_args()

    source_root = os.path.realpath(options.source_root)
    with open(os.path.join(options.build_dir, "compile_commands.json"), encoding="utf-8") as db:
        entries = [e for e in json.load(db) if re.match(options.regex, e["file"])]
    known = set()
    if os.path.exists(options.known):
        with open(options.known, encoding="utf-8") as kept:
            known = {line.strip() for line in kept if line.strip()}
    salt = (tidy_version(options.clang_tidy) + configuration(source_root)).encode()

    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        hashes = list(pool.map(lambda e: unit_hash(e, source_root, salt), entries))

    to_check = [(e, h) for e, h in zip(entries, hashes) if h is None or h not in known]
    clean = {h for h in hashes if h is not None and h in known}

    def tidy(item):
        entry, digest = item
        result = subprocess.run([options.clang_tidy, "-quiet", "-p", options.build_dir,
                                 entry["file"]], capture_output=True, text=True)
        return entry["file"], digest, result

    failed = []
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for file, digest, result in pool.map(tidy, to_check):
            if result.returncode == 0:
                if digest is not None:
                    clean.add(digest)
            else:
                failed.append(file)
                sys.stdout.write(result.stdout + result.stderr)

    with open(options.out, "w", encoding="utf-8") as out:
        out.write("".join(h + "\n" for h in sorted(clean)))
    print(f"clang-tidy: {len(entries)} units, {len(entries) - len(to_check)} known clean, "
          f"{len(to_check)} checked, {len(failed)} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
