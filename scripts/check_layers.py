#!/usr/bin/env python3
"""Fails when a folder includes a header from a layer it must not look at.

Dependencies only point down:
    tools, desktop, automation -> engine -> instruments -> platform
and inside the engine: api -> storage -> operations -> statistics -> synthesis -> model.
The simulated bench is a plug-in of the VISA library and sits beside the
instruments, on the platform; the numeric control stands on the platform alone.
Tests and benchmarks are not layers and are not checked.
"""
import os
import re
import sys

ENGINE = ["engine/model", "engine/synthesis", "engine/statistics", "engine/operations", "engine/storage", "engine/api"]

# Folder -> the folders (besides itself) whose headers it may include.
ALLOWED = {
    "platform/fft": [],
    "platform/parallel": [],
    "platform/visa": [],
    "platform/automation": [],
    "simulator": ["platform/fft", "platform/visa"],
    "instruments": ["platform/visa", "platform/parallel"],
    "engine/include": [],
    "numeric_control": ["platform/automation"],
    "tools": ["engine/include", "numeric_control"],
    "desktop": ["engine/include", "numeric_control", "platform/automation"],
    "automation": ENGINE + ["engine/include", "instruments", "platform/automation", "platform/visa", "platform/fft",
                            "platform/parallel"],
}
# Each engine layer sees the ones below it, the public header, the instruments and the FFT.
for i, layer in enumerate(ENGINE):
    ALLOWED[layer] = ENGINE[:i] + ["engine/include", "instruments", "platform/fft", "platform/visa", "platform/parallel"]

SKIP_PARTS = {"tests", "fuzz", "build"}
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    best = None
    for folder in ALLOWED:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main(root):
    headers = {}  # relative path of every header, by its file name
    sources = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and not d.startswith("build")]
        for name in filenames:
            if not SOURCE.search(name):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            headers.setdefault(name, []).append(rel)
            if not SKIP_PARTS.intersection(rel.split(os.sep)) and layer_of(rel):
                sources.append(rel)
    problems = []
    for rel in sorted(sources):
        own = layer_of(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            candidates = [h for h in headers.get(os.path.basename(included), [])
                          if h.endswith(os.path.normpath(included))
                          and not SKIP_PARTS.intersection(h.split(os.sep))]
            if not candidates:
                continue  # a system or generated header
            layers = {layer_of(h) for h in candidates}
            if own in layers or any(l in ALLOWED[own] for l in layers if l):
                continue
            problems.append(f"{rel}: includes \"{included}\" from {', '.join(sorted(l or '?' for l in layers))}, "
                            f"which {own} must not look at")
    for p in problems:
        print(p)
    print(f"{len(sources)} files checked, {len(problems)} layering problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
