#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""docpaths.py ROOT DOC...: every file and folder of the source tree that
the documents name exists, and every link from one document to another
leads to a file.

A name counts as a path of the tree when it starts with one of the tree's
top folders and a slash (editor/form1.h, tests/window/); `NAME.*` stands
for the files of that name, `<part>` for any one folder, and a name without
an ending for a header or source of that name (toolkit/internal/rasterops).
Prints each one that is not there; exits 1 when there is any, 2 on a
wrong call.
"""
import glob
import os
import re
import sys

TOP = ('app', 'bench', 'data', 'debian', 'docs', 'editor', 'loader', 'maskbuild', 'samples', 'scripts', 'tests',
       'toolkit')
PATH = re.compile(r'(?<![\w./-])((?:' + '|'.join(TOP) + r')/[\w./<>*-]*)')
LINK = re.compile(r'\]\(([^)#\s]+)(?:#[^)]*)?\)')


def exists(root, name):
    name = name.rstrip('.,;:')
    pattern = re.sub(r'<[^>]+>', '*', name)
    if glob.glob(os.path.join(root, pattern)):
        return True
    # A header or source named without its ending.
    return not os.path.splitext(pattern)[1] and bool(glob.glob(os.path.join(root, pattern + '.*')))


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, docs = sys.argv[1], sys.argv[2:]
    missing = 0
    for doc in docs:
        path = os.path.join(root, doc)
        try:
            with open(path, encoding='utf-8') as f:
                lines = f.read().split('\n')
        except OSError as e:
            print(f'docpaths: cannot read {doc}: {e.strerror}', file=sys.stderr)
            return 2
        for number, line in enumerate(lines, 1):
            for name in PATH.findall(line):
                if not exists(root, name):
                    print(f'{doc}:{number}: no {name.rstrip(".,;:")} in the tree')
                    missing += 1
            for target in LINK.findall(line):
                if re.match(r'^[a-z]+:', target):
                    continue
                if not os.path.exists(os.path.normpath(os.path.join(os.path.dirname(path), target))):
                    print(f'{doc}:{number}: the link to {target} leads nowhere')
                    missing += 1
    if not missing:
        print(f'docpaths: every path named in {" ".join(docs)} is there')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
