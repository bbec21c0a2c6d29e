#!/usr/bin/env python3
"""Checks that each engine folder links with only the folders built before it.

    scripts/check_link_layers.py --objects LIST [--nm NM] [--readelf READELF]
                                 [--layers LAYERS_TXT]
    scripts/check_link_layers.py --self-test [--nm NM] [--readelf READELF] [--cxx CXX]

LIST is a text file (the build writes it) with one line per engine folder in
build order: the folder's name, then its object files, separated by
semicolons. Each folder's objects are linked in the mind with the objects of
its own folder and of the folders before it: a symbol they leave undefined
that only a later folder defines is a call upwards, which the include check
(scripts/check_layers.py) cannot see when a header of a lower folder declares
what a higher folder defines. Such a symbol is refused, naming both folders
and the symbol, unless the edge "lower -> higher: why" is listed in
scripts/layers.txt (the list the include check reads: an edge the design
needs may be both included and linked). Symbols that no engine folder
defines come from the system's libraries and are not looked at.

A class's type information lies with its virtual table, in the folder that
defines its first virtual function. UndefinedBehaviorSanitizer's type checks
(-fsanitize=vptr) name the type information of every class whose members a
file calls, in records of their own in the writable data (.data.rel), also
when the call goes through the object's table. Type information that a
folder names only there is no call and is not refused; named anywhere else
(a dynamic_cast, typeid, a derived class), it is.

The self-test compiles small folders with a planted upward call and checks
that the checker refuses it, and passes the same call downwards or listed.
Uses the standard library and binutils' nm and readelf only; exit status 0 when every
folder links downwards, 1 when one does not, 2 for a malformed input.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

EDGE = re.compile(r"^\s*([a-z_]+)\s*->\s*([a-z_]+)\s*:\s*(\S.*)$")


def read_allowed(path):
    """The listed edges {(lower, higher)}; '#' starts a comment line."""
    allowed = set()
    if not path or not os.path.exists(path):
        return allowed
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            match = EDGE.match(line)
            if match and not line.lstrip().startswith("#"):
                allowed.add((match.group(1), match.group(2)))
    return allowed


def read_folders(path):
    """[(folder, [objects])] in build order."""
    folders = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            words = [word for word in line.strip().split(";") if word]
            if words:
                folders.append((words[0], words[1:]))
    return folders


def symbols(nm, objects):
    """The global symbols (defined, undefined) of the objects, mangled."""
    defined, undefined = set(), set()
    if not objects:
        return defined, undefined
    # -P prints "name type [value size]"; -g keeps the global ones only.
    text = subprocess.run([nm, "-g", "-P"] + objects, check=True, capture_output=True,
                          text=True).stdout
    for line in text.splitlines():
        fields = line.split()
        if len(fields) < 2 or line.endswith(":"):
            continue  # the file name lines nm prints for several files
        name, kind = fields[0], fields[1]
        if kind in ("U",):
            undefined.add(name)
        elif kind not in ("w", "v"):  # weak undefined references need no definition
            defined.add(name)
    return defined, undefined - defined


def demangle(names):
    try:
        text = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                              capture_output=True, text=True).stdout
        return text.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return list(names)


def sanitizer_records_only(readelf, objects, name):
    """Whether the objects name `name` only in the sanitizer's type-check records."""
    sections = set()
    for obj in objects:
        text = subprocess.run([readelf, "-rW", obj], check=True, capture_output=True,
                              text=True).stdout
        section = None
        for line in text.splitlines():
            if line.startswith("Relocation section"):
                section = line.split("'")[1]
            elif name in line.split():
                sections.add(section)
    return bool(sections) and sections <= {".rela.data.rel"}


def check(folders, nm, allowed, readelf="readelf"):
    """The refused references as (lower, higher, symbol) and the used listed edges."""
    tables = [(folder,) + symbols(nm, objects) for folder, objects in folders]
    objects_of = dict(folders)
    refused = []
    used = set()
    for index, (folder, _, undefined) in enumerate(tables):
        below = set()
        for _, defined, _ in tables[: index + 1]:
            below |= defined
        for name in sorted(undefined - below):
            owners = [higher for higher, defined, _ in tables[index + 1:] if name in defined]
            if not owners:
                continue  # a system library's
            higher = owners[0]
            if (folder, higher) in allowed:
                used.add((folder, higher))
                continue
            if name.startswith("_ZTI") and sanitizer_records_only(readelf, objects_of[folder],
                                                                  name):
                continue
            refused.append((folder, higher, name))
    return refused, used


def run(objects_list, nm, layers_txt, readelf="readelf"):
    try:
        folders = read_folders(objects_list)
    except OSError as error:
        print(f"link layers: {error}")
        return 2
    if not folders:
        print(f"link layers: {objects_list} names no folder")
        return 2
    allowed = read_allowed(layers_txt)
    refused, used = check(folders, nm, allowed, readelf)
    names = demangle([name for _, _, name in refused])
    for (lower, higher, name), readable in zip(refused, names):
        print(f"link layers: {lower} needs {readable} ({name}), which only {higher} defines, "
              f"but {higher} is built after {lower}")
    if refused:
        print("link layers: put what the lower folder calls behind an interface of its own "
              "(virtual, implemented in the higher folder), or list the edge in "
              "scripts/layers.txt as \"lower -> higher: why\" when the design needs it")
        return 1
    count = sum(len(objects) for _, objects in folders)
    print(f"link layers: {len(folders)} folders ({count} objects) link downwards"
          + (f"; listed edges used: {', '.join(f'{a} -> {b}' for a, b in sorted(used))}"
             if used else ""))
    return 0


def self_test(nm, cxx, readelf):
    """Small folders compiled for real; a checker that passes everything fails here."""
    lower_call = "int Higher(int);\nint Lower(int n) { return Higher(n) + 1; }\n"
    lower_alone = "int Lower(int n) { return n + 1; }\n"
    higher_def = "int Higher(int n) { return n * 2; }\n"
    higher_call = "int Lower(int);\nint Higher(int n) { return Lower(n) * 2; }\n"
    # A member function declared in the lower folder's header, defined above it:
    # the case the include check cannot see.
    member_call = ("struct CPlugin { void Parse(); };\n"
                   "void Run(CPlugin& p) { p.Parse(); }\n")
    member_def = "struct CPlugin { void Parse(); };\nvoid CPlugin::Parse() {}\n"
    # The same member made virtual: the call goes through the object's table.
    virtual_call = ("struct CPlugin { virtual ~CPlugin(); virtual void Parse(); };\n"
                    "void Run(CPlugin& p) { p.Parse(); }\n")
    virtual_def = ("struct CPlugin { virtual ~CPlugin(); virtual void Parse(); };\n"
                   "CPlugin::~CPlugin() = default;\nvoid CPlugin::Parse() {}\n")
    system_call = "#include <cstdlib>\nint Lower(int n) { return std::abs(n); }\n"
    # A cast that needs the higher folder's type information.
    cast_call = ("struct CBase { virtual ~CBase(); };\n"
                 "struct CPlugin : CBase { ~CPlugin() override; };\n"
                 "bool IsPlugin(CBase* b) { return dynamic_cast<CPlugin*>(b) != nullptr; }\n")
    cast_def = ("struct CBase { virtual ~CBase(); };\n"
                "struct CPlugin : CBase { ~CPlugin() override; };\n"
                "CBase::~CBase() = default;\nCPlugin::~CPlugin() = default;\n")
    vptr = ["-fsanitize=vptr"]
    cases = [
        # ({folder: source} in build order, layers.txt text, expected status, expected text,
        #  compiler options of the lower folders)
        ({"grammar": lower_call, "engine": higher_def}, "", 1,
         "grammar needs Higher(int) (_Z6Higheri), which only engine defines"),
        ({"grammar": lower_alone, "engine": higher_call}, "", 0, "link downwards"),
        ({"grammar": lower_call, "engine": higher_def},
         "grammar -> engine: the graph asks the engine\n", 0, "listed edges used"),
        ({"grammar": lower_call, "engine": higher_def},
         "# grammar -> engine: a comment lists nothing\n", 1, "only engine defines"),
        ({"grammar": member_call, "engine": member_def}, "", 1, "CPlugin::Parse()"),
        ({"grammar": virtual_call, "engine": virtual_def}, "", 0, "link downwards"),
        ({"foundation": system_call, "grammar": lower_alone}, "", 0, "link downwards"),
        ({"foundation": lower_call, "grammar": lower_alone, "engine": higher_def}, "", 1,
         "foundation needs Higher(int)"),
        # Under the sanitizer's type checks a virtual call names the class's type
        # information: no call upwards; a plain member call still is one.
        ({"grammar": virtual_call, "engine": virtual_def}, "", 0, "link downwards", vptr),
        ({"grammar": member_call, "engine": member_def}, "", 1, "CPlugin::Parse()", vptr),
        ({"grammar": cast_call, "engine": cast_def}, "", 1, "typeinfo for CPlugin"),
    ]
    failures = 0
    for number, (sources, listed, expected, text, *flags) in enumerate(cases, 1):
        options = flags[0] if flags else []
        with tempfile.TemporaryDirectory() as root:
            lines = []
            for folder, source in sources.items():
                path = os.path.join(root, folder + ".cpp")
                with open(path, "w", encoding="utf-8") as out:
                    out.write(source)
                obj = os.path.join(root, folder + ".o")
                subprocess.run([cxx, "-O0", "-c", path, "-o", obj]
                               + (options if folder != list(sources)[-1] else []), check=True)
                lines.append(f"{folder};{obj}")
            objects_list = os.path.join(root, "objects.txt")
            with open(objects_list, "w", encoding="utf-8") as out:
                out.write("\n".join(lines) + "\n")
            layers_txt = os.path.join(root, "layers.txt")
            with open(layers_txt, "w", encoding="utf-8") as out:
                out.write(listed)
            output = subprocess.run([sys.executable, __file__, "--objects", objects_list,
                                     "--nm", nm, "--readelf", readelf, "--layers", layers_txt],
                                    capture_output=True, text=True)
        if output.returncode != expected or text not in output.stdout:
            failures += 1
            print(f"link layers self-test case {number}: status {output.returncode}, "
                  f"expected {expected} with \"{text}\"; output:\n{output.stdout}")
    print(f"link layers self-test: {len(cases) - failures} of {len(cases)} cases right")
    return 1 if failures else 0


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--objects", help="the folders' object list the build writes")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--cxx", default="c++", help="the compiler the self-test uses")
    parser.add_argument("--layers", default=os.path.join(os.path.dirname(__file__), "layers.txt"))
    parser.add_argument("--self-test", action="store_true")
    options = parser.parse_args(arguments)
    if options.self_test:
        return self_test(options.nm, options.cxx, options.readelf)
    if not options.objects:
        parser.print_usage()
        return 2
    return run(options.objects, options.nm, options.layers, options.readelf)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
