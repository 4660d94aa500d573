#!/usr/bin/env python3
"""The layers of the code, from the bottom up, and the check that keeps them.

Each tree is a list of layers, lowest first; a layer is a folder (or one file) of the tree.
A file may include files of its own layer and of layers below it, never one above it, and
no two file pairs (name.h with name.cpp) may depend on each other, inside a layer or not.
Every source file must lie in a listed layer, so a new folder has to be placed in the order.
ARCHITECTURE.md describes the same order; this list is the one that counts.

  include_layers.py ROOT     check the project at ROOT; exit 1 naming each fault
"""
import os
import re
import sys

# (tree, the folder its includes are rooted at, layers lowest first). A layer named with
# ".cpp" is that one file; "tool" of qmlite is a folder of its own whose files include each
# other by bare name. portable/, included from ROOT as "portable/<name>.h", lies below both
# trees and includes neither.
TREES = [
    ("qmlite", "qmlite/src",
     ["../../portable", "base", "platform", "store", "shared", "queue", "mqi", "admin",
      "../tool"]),
    ("src", "src",
     ["../portable", "base", "startup", "mq", "delivery", "pump", "vantrel.cpp"]),
]
SOURCE = re.compile(r".*\.(h|cpp|c)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_paths(base, layers):
    """The folder or file of each layer, relative to ROOT, in order."""
    return [os.path.normpath(os.path.join(base, layer)) for layer in layers]


def layer_of(path, paths):
    """The index of the layer that holds `path` (relative to ROOT), or None."""
    for index, layer in enumerate(paths):
        if path == layer or path.startswith(layer + os.sep):
            return index
    return None


def source_files(root, tops):
    """Every source file under the folders (or the files) `tops`, relative to ROOT, once."""
    found = set()
    for top in tops:
        if os.path.isfile(os.path.join(root, top)):
            found.add(top)
        for folder, _, files in os.walk(os.path.join(root, top)):
            found.update(os.path.relpath(os.path.join(folder, f), root)
                         for f in files if SOURCE.match(f))
    return sorted(found)


def unit(path):
    """A file pair: name.h and name.cpp are one unit."""
    return os.path.splitext(path)[0]


def find_cycle(edges):
    """One cycle of the unit graph as a list of units, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check_tree(root, name, base, layers):
    faults = []
    paths = layer_paths(base, layers)
    edges = {}
    for path in source_files(root, [base] + paths):
        own = layer_of(path, paths)
        if own is None:
            faults.append(f"{path}: in no layer of {name} (add its folder to the list)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            candidates = [os.path.normpath(os.path.join(base, included)),
                          os.path.normpath(os.path.join(os.path.dirname(path), included)),
                          os.path.normpath(included)]
            target = next((c for c in candidates
                           if os.path.isfile(os.path.join(root, c))), None)
            if target is None:
                continue  # outside the tree: the MQI header, a test's own
            theirs = layer_of(target, paths)
            if theirs is None:
                continue
            if theirs > own:
                faults.append(f"{path}: includes {included}, of layer "
                              f"'{layers[theirs]}' above its own '{layers[own]}'")
            if unit(target) != unit(path):
                edges.setdefault(unit(path), set()).add(unit(target))
    cycle = find_cycle(edges)
    if cycle:
        faults.append(f"{name}: file pairs depend on each other: " + " -> ".join(cycle))
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    root = argv[1]
    faults = []
    for name, base, layers in TREES:
        faults += check_tree(root, name, base, layers)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("every include points to its own layer or one below, and no file pairs form a loop")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
