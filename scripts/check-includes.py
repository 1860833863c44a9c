#!/usr/bin/env python3
"""Fails when a folder includes a folder above it in the library order.

The order is the one written in the top-level CMakeLists.txt (the commented
list under "The library order"): a file under src/<folder>/ (or tools/) may
include "x/..." only where x sits on the folder's own level or below. A
subfolder the list names with its parent ("core/actions") has a level of its
own: files under it, and includes of it, go by that level, not the parent's.
A header whose source sits only in another folder fails too: a class is
declared in the folder that defines it, or a lower folder could include a
higher one's class through its own header.
    scripts/check-includes.py        exit status 1 and file:line per fault
"""
import re
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent


def read_order():
    """Folder name -> level (0 is the lowest), from the CMakeLists comment."""
    lines = (root / "CMakeLists.txt").read_text().splitlines()
    start = next(i for i, line in enumerate(lines) if "The library order" in line)
    levels = {}
    for line in lines[start + 1 :]:
        if not line.startswith("#"):
            break
        # Names, then perhaps a remark in parentheses.
        entry = re.fullmatch(r"#\s{3,}([\w/, ]+?)(?:\s+\(.*\))?", line)
        if entry:
            level = len(set(levels.values()))
            for name in entry.group(1).split(","):
                levels[name.strip()] = level
    return levels


def sources():
    for top in ("src", "tools"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix in (".h", ".cpp"):
                yield path


def folder_of(path, levels):
    parts = path.relative_to(root).parts
    if parts[0] == "tools":
        return "tools"
    if len(parts) > 3 and f"{parts[1]}/{parts[2]}" in levels:
        return f"{parts[1]}/{parts[2]}"
    return parts[1]


def included_folder(match, levels):
    """The library an include names: "core/actions/X.h" is core/actions when
    the order lists it, else core."""
    nested = f"{match.group(1)}/{match.group(2)}" if match.group(2) else None
    return nested if nested in levels else match.group(1)


def misplaced_headers(files):
    """Headers and sources of one name that sit in different folders, each
    alone in its own."""
    present = set(files)
    alone = [p for p in files if p.with_suffix(".cpp" if p.suffix == ".h" else ".h") not in present]
    sources_by_name = {p.stem: p for p in alone if p.suffix == ".cpp"}
    for header in (p for p in alone if p.suffix == ".h"):
        if header.stem in sources_by_name:
            yield header, sources_by_name[header.stem]


def main():
    levels = read_order()
    include = re.compile(r'\s*#\s*include\s+"(\w+)/(?:(\w+)/)?')
    files = list(sources())
    faults = [f"{h.relative_to(root)}: declared here, defined in {c.relative_to(root)}"
              for h, c in misplaced_headers(files)]
    for path in files:
        folder = folder_of(path, levels)
        if folder not in levels:
            faults.append(f"{path.relative_to(root)}: folder {folder} is not in the library order")
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = include.match(line)
            target = match and included_folder(match, levels)
            if target in levels and levels[target] > levels[folder]:
                faults.append(f"{path.relative_to(root)}:{number}: {folder} includes {target}, "
                              f"which is above it in the library order: {line.strip()}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} fault(s) against the library order (see CMakeLists.txt)",
              file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
