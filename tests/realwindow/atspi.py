#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Reads the program's windows through the accessibility bus, as a screen
reader does.

  atspi.py text WINDOW NAME [--wait MS] [--starts PREFIX] [--has LINE]...
      the text of the object called NAME in the window titled WINDOW; with
      conditions, reads again until they hold (exit 1 if they never do)
  atspi.py describe WINDOW NAME
      "ROLE|NAME|DESCRIPTION" of that object
  atspi.py items WINDOW NAME [--wait MS] [--has TEXT]...
      the names of the rows of the list called NAME, one a line; with
      conditions, reads again until some row contains each TEXT
"""
import sys
import time

import pyatspi

APP = "Velumbra"


def find(node, test, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if test(node):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), test, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # an object that went away while we looked
        return None
    return None


def lookup(window, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != APP:
            continue
        win = find(app, lambda n: n.name == window and n.getRoleName() in ("frame", "window", "dialog"))
        if win is not None:
            # A label may carry the same name as what it labels: the
            # labelled object comes first.
            return find(win, lambda n: n.name == name and n.getRoleName() != "label") or find(
                win, lambda n: n.name == name)
    return None


def text_of(obj):
    try:
        t = obj.queryText()
        return t.getText(0, -1)
    except NotImplementedError:
        return obj.name


def main(argv):
    if len(argv) >= 3 and argv[0] == "describe":
        deadline = time.time() + 15
        while True:
            obj = lookup(argv[1], argv[2])
            if obj is not None:
                print("%s|%s|%s" % (obj.getRoleName(), obj.name, obj.description))
                return 0
            if time.time() > deadline:
                print("no object %r in %r" % (argv[2], argv[1]))
                return 1
            time.sleep(0.2)
    if len(argv) >= 3 and argv[0] == "text":
        window, name, rest = argv[1], argv[2], argv[3:]
        wait_ms, starts, has = 0, None, []
        while rest:
            opt, val, rest = rest[0], rest[1], rest[2:]
            if opt == "--wait":
                wait_ms = int(val)
            elif opt == "--starts":
                starts = val
            elif opt == "--has":
                has.append(val)
            else:
                print("unknown option " + opt)
                return 2
        deadline = time.time() + wait_ms / 1000.0
        last = None
        while True:
            obj = lookup(window, name)
            if obj is not None:
                last = text_of(obj)
                lines = last.split("\n")
                if (starts is None or last.startswith(starts)) and all(h in lines for h in has):
                    print(last)
                    return 0
            if time.time() >= deadline:
                print("the text of %r in %r is:\n%s" % (name, window, last))
                return 1
            time.sleep(0.1)
    if len(argv) >= 3 and argv[0] == "items":
        return items(argv[1], argv[2], argv[3:])
    print(__doc__)
    return 2


def rows_of(obj):
    names = []
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None and child.getRoleName() in ("list item", "table cell"):
            names.append(child.name)
    return names


def items(window, name, rest):
    wait_ms, has = 0, []
    while rest:
        opt, val, rest = rest[0], rest[1], rest[2:]
        if opt == "--wait":
            wait_ms = int(val)
        elif opt == "--has":
            has.append(val)
        else:
            print("unknown option " + opt)
            return 2
    deadline = time.time() + wait_ms / 1000.0
    last = []
    while True:
        obj = lookup(window, name)
        if obj is not None:
            try:
                last = rows_of(obj)
            except Exception:  # rows that went away while we read them
                last = []
            if all(any(h in row for row in last) for h in has):
                print("\n".join(last))
                return 0
        if time.time() >= deadline:
            print("the rows of %r in %r are:\n%s" % (name, window, "\n".join(last)))
            return 1
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
