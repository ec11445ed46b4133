#!/usr/bin/env python3
"""Worst-case stack depth of the image, from the compiler's own call graph.

Reads the .ci files that GCC writes with -fcallgraph-info=su (one node per function with its
frame size, one edge per call) under a build folder, or those beside the objects named, and
finds the deepest path from the thread root. Each interrupt level (handlers that can pre-empt everything below them) adds its deepest
handler path plus the exception frame the core pushes on entry: the first level interrupts
thread code that uses the FPU, so its frame holds the floating-point state too.

Prints a report and writes the worst total, in bytes, to the output file.
"""
import argparse
import pathlib
import re
import shutil
import subprocess
import sys

FRAME_BASIC = 32 + 4  # r0-r3, r12, lr, pc, xpsr, and up to one word of alignment
FRAME_FP = FRAME_BASIC + 72  # plus s0-s15, fpscr and one reserved word

NODE = re.compile(r'node:\s*\{\s*title:\s*"([^"]+)"\s*label:\s*"([^"]*)"')
EDGE = re.compile(r'edge:\s*\{\s*sourcename:\s*"([^"]+)"\s*targetname:\s*"([^"]+)"')
FRAME = re.compile(r"(\d+) bytes \((static|dynamic|dynamic,bounded)\)")


class Graph:
    def __init__(self):
        self.frame = {}  # title -> bytes
        self.kind = {}  # title -> static / dynamic
        self.calls = {}  # title -> set of titles
        self.names = {}  # plain name -> title

    def load(self, path):
        text = path.read_text()
        for title, label in NODE.findall(text):
            self.names.setdefault(title.split(":")[-1], title)
            match = FRAME.search(label)
            if match:
                self.frame[title] = int(match.group(1))
                self.kind[title] = match.group(2)
            self.calls.setdefault(title, set())
        for source, target in EDGE.findall(text):
            self.calls.setdefault(source, set()).add(target)

    def resolve(self, title):
        """An external call names the callee by its plain name; use its definition."""
        if title in self.frame:
            return title
        return self.names.get(title.split(":")[-1], title)

    def deepest(self, title, unknown, stack=()):
        title = self.resolve(title)
        if title in stack:
            raise SystemExit(f"stack report: recursion through {title}")
        if title not in self.frame:
            unknown.add(title)
        below = [self.deepest(c, unknown, stack + (title,)) for c in sorted(self.calls.get(title, ()))]
        best = max(below, key=lambda p: p[0], default=(0, []))
        return self.frame.get(title, 0) + best[0], [title] + best[1]


def plain(title):
    return title.split(":")[-1]


def readable(titles):
    """The path with C++ names demangled by binutils' c++filt, when it is there."""
    names = [plain(t) for t in titles]
    tool = shutil.which("arm-none-eabi-c++filt") or shutil.which("c++filt")
    if tool:
        names = subprocess.run([tool, "--no-params", *names], capture_output=True, text=True,
                               check=True).stdout.split("\n")[: len(names)]
    return " > ".join(names)


def graph_files(args):
    """The call graphs of the objects named, or those the pattern finds under the build folder."""
    if args.objects:
        files = [obj.with_suffix(".ci") for obj in args.objects]
        missing = [str(f) for f in files if not f.is_file()]
        if missing:
            sys.exit(f"stack report: no call graph {', '.join(missing)}")
        return files
    files = sorted(args.build_dir.rglob(args.graphs))
    if not files:
        sys.exit(f"stack report: no {args.graphs} files under {args.build_dir}")
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", type=pathlib.Path, required=True)
    parser.add_argument("--graphs", default="*.ci",
                        help="pattern of the call-graph files, searched under the build folder")
    parser.add_argument("--objects", nargs="+", type=pathlib.Path, default=[],
                        help="object files, each with its call graph beside it (.ci in place of"
                             " its extension), read in place of the --graphs pattern")
    parser.add_argument("--output", type=pathlib.Path, required=True)
    parser.add_argument("--thread", required=True, help="root of thread code")
    parser.add_argument("--level", action="append", default=[],
                        help="comma-separated handlers of one pre-emption level, lowest first")
    args = parser.parse_args()

    graph = Graph()
    files = graph_files(args)
    for path in files:
        graph.load(path)
    dynamic = sorted(plain(t) for t, k in graph.kind.items() if k != "static")
    if dynamic:
        sys.exit(f"stack report: frames of dynamic size in {', '.join(dynamic)}")

    unknown = set()
    thread, path = graph.deepest(args.thread, unknown)
    print(f"stack: thread {thread} B via {readable(path)}")
    total = thread
    for index, level in enumerate(args.level):
        frame = FRAME_FP if index == 0 else FRAME_BASIC
        depth, path = max((graph.deepest(h, unknown) for h in level.split(",")), key=lambda p: p[0])
        print(f"stack: + level {index + 1} {frame} B frame + {depth} B via {readable(path)}")
        total += frame + depth
    if unknown:
        print(f"stack: no frame size known for {', '.join(sorted(plain(t) for t in unknown))}"
              " (library code, counted as 0)")
    print(f"stack: worst path {total} B")
    args.output.write_text(f"{total}\n")


if __name__ == "__main__":
    main()
