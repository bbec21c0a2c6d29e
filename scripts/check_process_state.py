#!/usr/bin/env python3
"""Checks that the state the libraries and the host keep per process is listed.

    scripts/check_process_state.py [--readelf READELF] [--list PROCESS_STATE_TXT] BINARY...
    scripts/check_process_state.py --self-test [--readelf READELF] [--cxx CXX]

BINARY is a built shared library or program (libkiv_engine.so,
libkiv_ivalrun.so, libkivfilter.so, morvane). Its mutable objects with static
storage are the symbols of kind OBJECT in the writable data (.data, .bss) and
every symbol in the thread-local sections (.tdata, .tbss): namespace-scope
variables, static members, function-local statics (a function-local static
with a dynamic initialiser shows up also as its guard variable, which counts
as the object itself) and `thread_local` objects. Read-only data (.rodata,
.data.rel.ro: constants, virtual tables, type information) is not state.

Each such object must stand in scripts/process_state.txt with the reason it
stays process-wide instead of living in the engine, the application or the
host's own object:

    [thread_local] NAME: why

NAME is the demangled name as c++filt prints it; an object of a file-local
namespace that two files both have is one entry. What the compiler and the
system's libraries keep (the stream initialiser, the exception handling's
references, Boost's and the standard library's own statics, sanitizer and
coverage counters) is not the project's and is not looked at. An object not
listed is refused, and so is a listed one that none of the binaries has any
more, so that the list says only what is true.

The self-test compiles a small library with a planted global, a function-local
static and a thread_local, and checks that the checker refuses each while it is
not listed and passes it once it is. Uses the standard library and binutils'
readelf only; exit status 0 when every object is listed, 1 when one is not or a
listed one is gone, 2 for a malformed list.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ENTRY = re.compile(r"^(thread_local\s+)?(\S.*?):\s+(\S.*)$")
WRITABLE = {".data", ".bss"}
THREAD_LOCAL = {".tdata", ".tbss"}
# What the compiler, the C and C++ run-times and the dependencies keep.
NOT_OURS = re.compile(
    r"^(completed\.\d+|__TMC_END__|__dso_handle|__tls_guard|DW\.ref\..*|.*@GLIBC.*|"
    r"std::__ioinit|__asan.*|___asan.*|__odr_asan.*|__ubsan.*|__sancov.*|__gcov.*|__llvm.*|"
    r"__bss_start|_edata|_end|\..*|"
    r"(boost|std|__gnu_cxx|__cxxabiv1|testing)::.*)$")


def read_list(path):
    """{(thread_local, name): reason}; '#' starts a comment line."""
    listed = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            match = ENTRY.match(text)
            if not match:
                raise ValueError(f"{path}:{number}: not \"[thread_local] NAME: why\": {text}")
            listed[(bool(match.group(1)), match.group(2))] = match.group(3)
    return listed


def sections_of(readelf, path):
    names = {}
    text = subprocess.run([readelf, "-SW", path], check=True, capture_output=True,
                          text=True).stdout
    for line in text.splitlines():
        match = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)", line)
        if match:
            names[match.group(1)] = match.group(2)
    return names


def demangle(names):
    try:
        text = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                              capture_output=True, text=True).stdout
        return text.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return list(names)


def plain(name):
    """The object's own name: no LTO suffix, no clone note, no guard variable."""
    name = re.sub(r"\.lto_priv\.\d+$", "", name)
    name = re.sub(r"\.(isra|constprop|part)\.\d+$", "", name)
    return name


def state_of(readelf, path):
    """{(thread_local, demangled name)} of one binary."""
    sections = sections_of(readelf, path)
    found = []
    text = subprocess.run([readelf, "-sW", "--syms", path], check=True, capture_output=True,
                          text=True).stdout
    for line in text.splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].endswith(":"):
            continue
        kind, index, name = fields[3], fields[6], fields[7]
        section = sections.get(index, "")
        if section in THREAD_LOCAL or kind == "TLS":
            found.append((True, plain(name)))
        elif kind == "OBJECT" and section in WRITABLE:
            found.append((False, plain(name)))
    names = demangle([name for _, name in found])
    state = set()
    for (thread_local, _), readable in zip(found, names):
        readable = re.sub(r" \[clone [^\]]*\]$", "", readable)
        readable = re.sub(r"^guard variable for ", "", readable)
        if NOT_OURS.match(readable):
            continue
        state.add((thread_local, readable))
    return state


def show(key):
    return ("thread_local " if key[0] else "") + key[1]


def run(binaries, readelf, list_path):
    try:
        listed = read_list(list_path)
    except (OSError, ValueError) as error:
        print(f"process state: {error}")
        return 2
    found = set()
    for path in binaries:
        try:
            found |= state_of(readelf, path)
        except (OSError, subprocess.CalledProcessError) as error:
            print(f"process state: cannot read {path}: {error}")
            return 2
    unlisted = sorted(found - set(listed), key=lambda key: key[1])
    gone = sorted(set(listed) - found, key=lambda key: key[1])
    for key in unlisted:
        print(f"process state: {show(key)} is kept per process but not listed in {list_path}")
    for key in gone:
        print(f"process state: {show(key)} is listed in {list_path} but no binary has it")
    if unlisted:
        print("process state: give the object an owner (the engine, the application or the "
              "host's object), or list it as \"[thread_local] NAME: why\" when it has to stay "
              "process-wide")
    if unlisted or gone:
        return 1
    tls = sum(1 for key in found if key[0])
    print(f"process state: {len(found)} objects kept per process ({tls} thread_local), "
          f"all listed with their reasons, in {len(binaries)} binaries")
    return 0


def self_test(readelf, cxx):
    """A small library compiled for real; a checker that passes everything fails here."""
    source = ("int g_planted = 1;\n"
              "static int s_counter;\n"
              "int Next() { static int serial = Next2(); return ++serial + ++s_counter; }\n"
              "thread_local int t_depth;\n"
              "int Depth() { return ++t_depth; }\n"
              "const int kLimit = 3;\n"
              "int Limit() { return kLimit; }\n")
    source = "int Next2();\n" + source + "int Next2() { return 4; }\n"
    everything = ("g_planted: planted\ns_counter: planted\nNext()::serial: planted\n"
                  "thread_local t_depth: planted\n")
    cases = [
        # (list text, expected status, expected text)
        ("", 1, "g_planted is kept per process but not listed"),
        (everything.replace("g_planted: planted\n", ""), 1, "g_planted is kept per process"),
        (everything.replace("Next()::serial: planted\n", ""), 1, "Next()::serial is kept"),
        (everything.replace("thread_local t_depth: planted\n", ""), 1,
         "thread_local t_depth is kept per process"),
        (everything.replace("thread_local t_depth", "t_depth"), 1, "t_depth is listed"),
        (everything, 0, "4 objects kept per process (1 thread_local)"),
        (everything + "g_removed: gone since\n", 1, "g_removed is listed"),
        (everything + "kLimit: a constant is no state\n", 1, "kLimit is listed"),
        (everything + "no reason here\n", 2, "not \"[thread_local] NAME: why\""),
        (everything + "# g_planted: a comment lists nothing\n", 0, "all listed"),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        path = os.path.join(root, "planted.cpp")
        with open(path, "w", encoding="utf-8") as out:
            out.write(source)
        library = os.path.join(root, "libplanted.so")
        subprocess.run([cxx, "-O0", "-shared", "-fPIC", path, "-o", library], check=True)
        for number, (listed, expected, text) in enumerate(cases, 1):
            list_path = os.path.join(root, "process_state.txt")
            with open(list_path, "w", encoding="utf-8") as out:
                out.write(listed)
            output = subprocess.run([sys.executable, __file__, "--readelf", readelf,
                                     "--list", list_path, library],
                                    capture_output=True, text=True)
            if output.returncode != expected or text not in output.stdout:
                failures += 1
                print(f"process state self-test case {number}: status {output.returncode}, "
                      f"expected {expected} with \"{text}\"; output:\n{output.stdout}")
    print(f"process state self-test: {len(cases) - failures} of {len(cases)} cases right")
    return 1 if failures else 0


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("binaries", nargs="*")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--cxx", default="c++", help="the compiler the self-test uses")
    parser.add_argument("--list",
                        default=os.path.join(os.path.dirname(__file__), "process_state.txt"))
    parser.add_argument("--self-test", action="store_true")
    options = parser.parse_args(arguments)
    if options.self_test:
        return self_test(options.readelf, options.cxx)
    if not options.binaries:
        parser.print_usage()
        return 2
    return run(options.binaries, options.readelf, options.list)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
