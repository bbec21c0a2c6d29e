#!/usr/bin/env python3
"""Checks that the engine's folders include only folders built before them.

    scripts/check_layers.py [ROOT]          check the tree at ROOT (default: the
                                            tree this script belongs to)
    scripts/check_layers.py --self-test     check the checker on small trees

The engine folders are built in the order of LAYERS. A file in one of them
(its tests included) may include its own folder and the folders before it;
an include of a later folder, or of a folder that sits on top of the engine
(TOP), is refused unless the edge "lower -> higher" is listed, with its
reason, in scripts/layers.txt. Tests under <folder>/tests/ may include the
shared helpers in tests/. Files of the TOP folders are not checked: they sit
on the interfaces they use. An edge listed in layers.txt that no include
uses any more is refused too, so that the list says only what is true.

Two engine folders that include each other are refused whatever the list
says: each edge is counted from the includes of the folder and its tests,
so one of them has to go (a small interface in the lower folder) before
either can be read without the other. The option --two-way-fails, which
asked for this before it was the rule, is still accepted and changes
nothing. The include edges between engine folders are printed with their
counts, the upward ones marked, so that a change to the layers can show them
before and after.

Only includes that name a folder ("folder/file.h" or <folder/file.h>) are
looked at; system and third-party headers never start with these names.
Uses the standard library only; exit status 0 when the tree keeps its layers,
1 when it does not, 2 for a malformed layers.txt.
"""
import os
import re
import sys
import tempfile

LAYERS = ["foundation", "persistence", "runtime", "interpreter", "grammar", "project",
          "notation", "compiler", "analysis", "engine", "mailplugin"]
TOP = ["ivalrun", "tools", "tests", "benchmarks", "fuzz"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
EDGE = re.compile(r"^\s*([a-z_]+)\s*->\s*([a-z_]+)\s*:\s*(\S.*)$")


class MalformedList(Exception):
    pass


def read_allowed(path):
    """The listed edges {(lower, higher): reason}; '#' starts a comment line."""
    allowed = {}
    if not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            match = EDGE.match(line)
            if not match:
                raise MalformedList(f'{path}:{number}: expected "lower -> higher: why", '
                                    f"found: {line.strip()}")
            lower, higher, reason = match.groups()
            for name in (lower, higher):
                if name not in LAYERS and name not in TOP:
                    raise MalformedList(f"{path}:{number}: {name} is no engine folder")
            allowed[(lower, higher)] = reason
    return allowed


def refused_edge(source_folder, in_tests, target_folder):
    """Whether an include from source_folder of target_folder crosses the layers."""
    if target_folder == "tests" and in_tests:
        return False  # the shared test helpers serve every folder's tests
    if target_folder in TOP:
        return True
    return LAYERS.index(target_folder) > LAYERS.index(source_folder)


def check(root, allowed):
    """The refused includes as texts, the used listed edges, the file count and
    the include counts {(folder, target): n} between engine folders."""
    refused = []
    used = set()
    edges = {}
    files = 0
    for folder in LAYERS:
        base = os.path.join(root, folder)
        for directory, subfolders, names in os.walk(base):
            subfolders.sort()
            relative = os.path.relpath(directory, root).replace(os.sep, "/")
            in_tests = relative == f"{folder}/tests" or relative.startswith(f"{folder}/tests/")
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                files += 1
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as lines:
                    for number, line in enumerate(lines, 1):
                        match = INCLUDE.match(line)
                        if not match or "/" not in match.group(1):
                            continue
                        target = match.group(1).split("/", 1)[0]
                        if target not in LAYERS and target not in TOP:
                            continue
                        if target in LAYERS and target != folder:
                            edges[(folder, target)] = edges.get((folder, target), 0) + 1
                        if not refused_edge(folder, in_tests, target):
                            continue
                        if (folder, target) in allowed:
                            used.add((folder, target))
                            continue
                        where = f"{relative}/{name}:{number}"
                        order = ("sits on top of the engine" if target in TOP
                                 else f"is built after {folder}")
                        refused.append(f"{where}: includes {match.group(1)}, but {target} {order}")
    return refused, used, files, edges


def two_way_pairs(edges):
    """The folder pairs (lower, higher) with includes in both directions."""
    return sorted(((a, b) for (a, b) in edges
                   if (b, a) in edges and LAYERS.index(a) < LAYERS.index(b)),
                  key=lambda pair: (LAYERS.index(pair[0]), LAYERS.index(pair[1])))


def print_edges(edges):
    order = sorted(edges, key=lambda edge: (LAYERS.index(edge[0]), LAYERS.index(edge[1])))
    upward = sum(1 for a, b in order if LAYERS.index(b) > LAYERS.index(a))
    print(f"layers: include edges between engine folders ({len(order)}, {upward} upward):")
    for lower, higher in order:
        mark = "  up" if LAYERS.index(higher) > LAYERS.index(lower) else ""
        print(f"layers:   {lower} -> {higher}: {edges[(lower, higher)]}{mark}")


def run(root):
    list_path = os.path.join(root, "scripts", "layers.txt")
    try:
        allowed = read_allowed(list_path)
    except MalformedList as error:
        print(f"layers: {error}")
        return 2
    refused, used, files, edges = check(root, allowed)
    stale = sorted(set(allowed) - used)
    pairs = two_way_pairs(edges)
    print_edges(edges)
    for text in refused:
        print(f"layers: {text}")
    if refused:
        print(f"layers: list the edge in scripts/layers.txt as \"lower -> higher: why\" "
              f"only when the design needs it; otherwise include downwards or put a small "
              f"interface in the lower folder")
    for lower, higher in stale:
        print(f"layers: scripts/layers.txt lists {lower} -> {higher}, but no include uses it")
    for lower, higher in pairs:
        print(f"layers: {lower} and {higher} include each other ({lower} -> {higher}: "
              f"{edges[(lower, higher)]}, {higher} -> {lower}: {edges[(higher, lower)]}); "
              f"put what {lower} needs of {higher} behind a small interface in {lower} or below")
    if refused or stale or pairs:
        return 1
    print(f"layers: {files} files keep the build order "
          f"({len(allowed)} listed edge{'s' if len(allowed) != 1 else ''})")
    return 0


def self_test():
    """Small trees with a known answer; a checker that passes everything fails here."""
    cases = [
        # (files {path: text}, layers.txt text, expected status)
        ({"foundation/a.h": '#include "foundation/b.h"\n'}, "", 0),
        ({"notation/a.cpp": '#include "persistence/b.h"\n#include <vector>\n'}, "", 0),
        ({"persistence/a.cpp": '#include "notation/p.h"\n'}, "", 1),
        ({"persistence/a.cpp": '  #  include <notation/p.h>\n'}, "", 1),
        ({"persistence/a.cpp": '#include "notation/p.h"\n'},
         "# header\npersistence -> notation: the options set the parsers' defaults\n", 0),
        ({"persistence/a.cpp": '#include "notation/p.h"\n'},
         "persistence -> notation\n", 2),
        ({"foundation/a.cpp": ""}, "foundation -> runtime: stale\n", 1),
        ({"runtime/a.h": '#include "ivalrun/x.h"\n'}, "", 1),
        ({"runtime/a.h": '#include "tests/support/x.h"\n'}, "", 1),
        ({"runtime/tests/a_test.cpp": '#include "tests/support/x.h"\n'}, "", 0),
        ({"foundation/tests/a_test.cpp": '#include "runtime/x.h"\n'}, "", 1),
        ({"ivalrun/a.cpp": '#include "engine/x.h"\n'}, "", 0),
        ({"engine/a.cpp": '#include "foundation/x.h"\n#include "mailplugin/y.h"\n'}, "", 1),
        # Two folders including each other: refused although the upward edge is listed,
        # also when one direction comes from the folder's tests only.
        ({"grammar/a.cpp": '#include "project/m.h"\n', "project/b.cpp": '#include "grammar/p.h"\n'},
         "grammar -> project: a terminal runs its token's member function\n", 1),
        ({"grammar/tests/a_test.cpp": '#include "project/m.h"\n',
          "project/b.cpp": '#include "grammar/p.h"\n'},
         "grammar -> project: the tests build member functions\n", 1),
        ({"grammar/a.cpp": '#include "runtime/m.h"\n', "project/b.cpp": '#include "grammar/p.h"\n',
          "project/c.cpp": '#include "runtime/q.h"\n'}, "", 0),
        # A pair whose upward direction comes from the higher folder's tests only
        # (the tests of a folder count as the folder).
        ({"compiler/a.cpp": '#include "analysis/s.h"\n',
          "analysis/tests/b_test.cpp": '#include "compiler/c.h"\n'},
         "compiler -> analysis: the store owns the scanners\n", 1),
        # A pair refused although neither edge is listed: each edge is also refused
        # on its own, and the pair is reported besides.
        ({"grammar/a.cpp": '#include "compiler/s.h"\n', "compiler/b.cpp": '#include "grammar/p.h"\n'},
         "", 1),
        # An upward edge without its way back is no pair: listed, it passes.
        ({"notation/a.cpp": '#include "compiler/c.h"\n', "compiler/b.cpp": '#include "grammar/p.h"\n'},
         "notation -> compiler: the rule parser registers the nodes it builds\n", 0),
        # Downward edges only, with two folders that both include a third: no pair.
        ({"compiler/a.cpp": '#include "grammar/p.h"\n', "analysis/b.cpp": '#include "grammar/q.h"\n',
          "analysis/c.cpp": '#include "compiler/r.h"\n'}, "", 0),
    ]
    failures = 0
    for number, (files, listed, expected) in enumerate(cases, 1):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                    out.write(text)
            os.makedirs(os.path.join(root, "scripts"))
            with open(os.path.join(root, "scripts", "layers.txt"), "w", encoding="utf-8") as out:
                out.write(listed)
            with open(os.devnull, "w") as quiet:
                saved, sys.stdout = sys.stdout, quiet
                try:
                    status = run(root)
                finally:
                    sys.stdout = saved
        if status != expected:
            failures += 1
            print(f"layers self-test case {number}: status {status}, expected {expected}: {files}")
    print(f"layers self-test: {len(cases) - failures} of {len(cases)} cases right")
    return 1 if failures else 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if arguments and arguments[0] == "--two-way-fails":
        arguments = arguments[1:]  # the rule now; kept for the callers that pass it
    if len(arguments) > 1:
        print(__doc__)
        return 2
    root = arguments[0] if arguments else os.path.join(os.path.dirname(__file__), "..")
    return run(os.path.abspath(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
