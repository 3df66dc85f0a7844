#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The project's include graph, read from its #include "..." lines.

  includegraph.py --root DIR fanin HEADER PATTERN...
      Every file that includes HEADER, directly or through other headers of
      the project, must match one of the PATTERNs (shell patterns on paths
      below DIR, such as tests/window/*). Names each file that does not,
      with the chain of includes that reaches HEADER.
  includegraph.py --root DIR cycles FOLDER
      The includes among the files in FOLDER (editor) form no circle; names
      each circle found.

Only the folders of sources are read (app, bench, editor, loader,
maskbuild, samples, tests, toolkit), never a build tree.
A quoted include is looked for beside the including file, then below DIR,
then below DIR/tests (where the tests' helpers live); one found nowhere is
not the project's and is left out. Exits 0 when the rule holds, 1 when it
does not, 2 on a wrong call.
"""
import argparse
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')
# The folders of our sources. Build trees, wherever they are (build/, the
# package's obj-*/), hold generated sources whose includes reach ours by
# relative paths, and are no part of the graph.
SOURCE_FOLDERS = ('app', 'bench', 'editor', 'loader', 'maskbuild', 'samples', 'tests', 'toolkit')


def project_files(root):
    files = []
    for top in SOURCE_FOLDERS:
        files += folder_files(root, os.path.join(root, top))
    return files


def folder_files(root, start):
    files = []
    for folder, subfolders, names in os.walk(start):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith('.'))
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                files.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/'))
    return files


def include_graph(root):
    files = set(project_files(root))
    graph = {}
    for f in sorted(files):
        with open(os.path.join(root, f), encoding='utf-8', errors='replace') as text:
            included = INCLUDE.findall(text.read())
        edges = []
        for inc in included:
            for candidate in (os.path.join(os.path.dirname(f), inc), inc, os.path.join('tests', inc)):
                candidate = os.path.normpath(candidate).replace(os.sep, '/')
                if candidate in files:
                    edges.append(candidate)
                    break
        graph[f] = edges
    return graph


def chain_to(graph, start, target):
    """The shortest chain of includes from start to target, or None."""
    seen = {start: None}
    queue = [start]
    while queue:
        f = queue.pop(0)
        for g in graph.get(f, []):
            if g in seen:
                continue
            seen[g] = f
            if g == target:
                chain = [g]
                while seen[chain[-1]] is not None:
                    chain.append(seen[chain[-1]])
                return chain[::-1]
            queue.append(g)
    return None


def fanin(graph, header, patterns):
    if header not in graph:
        print(f'includegraph: no {header} in the project', file=sys.stderr)
        return 2
    faults = users = 0
    for f in sorted(graph):
        if f == header:
            continue
        chain = chain_to(graph, f, header)
        users += chain is not None
        if chain and not any(fnmatch.fnmatchcase(f, p) for p in patterns):
            print(f'{f} includes {header}: ' + ' -> '.join(chain))
            faults += 1
    if faults:
        print(f'{faults} file(s) include {header} but may not; allowed: {" ".join(patterns)}')
    else:
        print(f'{header}: included by {users} file(s), each of them allowed')
    return 1 if faults else 0


def cycles(graph, folder):
    prefix = folder.rstrip('/') + '/'
    inside = {f: [g for g in edges if g.startswith(prefix)] for f, edges in graph.items() if f.startswith(prefix)}
    if not inside:
        print(f'includegraph: no sources in {folder}', file=sys.stderr)
        return 2
    # Tarjan's strongly connected components, without recursion: a
    # component of more than one file, or a file including itself, is a
    # circle.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(inside):
        if start in index:
            continue
        work = [(start, 0)]
        while work:
            f, i = work.pop()
            if i == 0:
                index[f] = low[f] = counter
                counter += 1
                stack.append(f)
                on_stack.add(f)
            edges = inside[f]
            if i < len(edges):
                work.append((f, i + 1))
                g = edges[i]
                if g not in index:
                    work.append((g, 0))
                elif g in on_stack:
                    low[f] = min(low[f], index[g])
                continue
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[f])
            if low[f] == index[f]:
                component = []
                while True:
                    g = stack.pop()
                    on_stack.discard(g)
                    component.append(g)
                    if g == f:
                        break
                if len(component) > 1 or f in inside[f]:
                    found.append(sorted(component))
    for component in found:
        first = component[0]
        back = next(g for g in inside[first] if g in component) if len(component) > 1 else first
        chain = [first] + (chain_to({k: [g for g in v if g in component] for k, v in inside.items()}, back, first)
                           if back != first else [first])
        print(f'a circle of {len(component)} file(s) in {folder}: ' + ' -> '.join(chain))
    if not found:
        print(f'{folder}: {len(inside)} files, no circle of includes')
    return 1 if found else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--root', required=True, help='the source tree')
    commands = parser.add_subparsers(dest='command', required=True)
    f = commands.add_parser('fanin', help='who may include a header')
    f.add_argument('header')
    f.add_argument('patterns', nargs='+')
    c = commands.add_parser('cycles', help='no circle of includes in a folder')
    c.add_argument('folder')
    args = parser.parse_args()
    if not os.path.isdir(args.root):
        print(f'includegraph: {args.root} is not a folder', file=sys.stderr)
        return 2
    graph = include_graph(args.root)
    if args.command == 'fanin':
        return fanin(graph, args.header, args.patterns)
    return cycles(graph, args.folder)


if __name__ == '__main__':
    sys.exit(main())
