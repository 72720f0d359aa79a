#!/usr/bin/env python3
"""Checks the include rules of the code against tools/layers.txt.

Every quoted #include of every source under src/ and apps/ is looked up in
the table: a folder may include its own headers and those of the folders
its row names. Anything else is reported with the file, the line and the
include, and the check fails. A source in a folder the table does not know
fails too, so a new folder gets its row before it gets code.

  check_layers.py [--root DIR] [--table FILE]
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cc', '.inc')


def read_table(path):
    """Returns {folder: (rank, set of allowed folders)}."""
    table = {}
    with open(path, encoding='utf-8') as f:
        for n, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].split()
            if not line:
                continue
            if len(line) < 3 or not line[0].isdigit():
                raise SystemExit(f'{path}:{n}: expected "rank folder includes..."')
            rank, folder, allowed = int(line[0]), line[1], line[2:]
            if folder in table:
                raise SystemExit(f'{path}:{n}: {folder} has a second row')
            table[folder] = (rank, set() if allowed == ['-'] else set(allowed))
    for folder, (_, allowed) in table.items():
        for other in allowed:
            if other not in table:
                raise SystemExit(f'{path}: {folder} may include {other}, which has no row')
    return table


def folder_of(path, table):
    """The table's folder that holds `path` (relative to src/ or the root),
    the longest that matches, or None."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check(root, table):
    faults = []
    for top in ('src', 'apps'):
        base = os.path.join(root, top)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                # src/ paths are named from inside src/, as the includes name them.
                key = os.path.relpath(full, base) if top == 'src' else rel
                here = folder_of(os.path.dirname(key), table)
                if here is None:
                    faults.append(f'{rel}: its folder has no row in the layer table')
                    continue
                rank, allowed = table[here]
                with open(full, encoding='utf-8', errors='replace') as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        inc = m.group(1)
                        if '/' not in inc:
                            continue  # a header beside the source
                        there = folder_of(os.path.dirname(inc), table)
                        if there is None or there == here or there in allowed:
                            continue
                        other = table[there][0]
                        if other > rank:
                            why = f'{here} includes {there}, a layer above it'
                        elif other == rank:
                            why = f'{here} includes its sibling {there}'
                        else:
                            why = f'{here} may not include {there}'
                        faults.append(f'{rel}:{n}: #include "{inc}": {why}')
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description='Checks the include rules of the layers.')
    ap.add_argument('--root', default=os.path.dirname(here))
    ap.add_argument('--table', default=os.path.join(here, 'layers.txt'))
    args = ap.parse_args()
    table = read_table(args.table)
    faults = check(args.root, table)
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f'layers: {len(faults)} include(s) break the layer table', file=sys.stderr)
        return 1
    print('layers: every include keeps to the layer table')
    return 0


if __name__ == '__main__':
    sys.exit(main())
