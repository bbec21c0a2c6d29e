#!/usr/bin/env python3
"""Installs a build tree into a temporary prefix and builds programs against it.

    install_check.py --build DIR [--cc CC] [--cmake CMAKE]

`cmake --install DIR --prefix TMP`, then checks what a user of the install
meets: the public header alone (nothing internal) under include/morvane, the
libraries with their soname links, `bin/morvane --version`; a small C program
compiled and linked through `pkg-config --cflags --libs morvane` and a small
CMake project through `find_package(Morvane)` (target Morvane::engine), each
of which loads a project packed by the installed `morvane-pack`, compiles it
and transforms a text; then the install without its development link
`lib/libkiv_engine.so` (a distribution's run-time package) still runs
`bin/morvane`, and the uninstall of docs/install.md (the manifest's files,
then Morvane's own folders left empty) leaves no file and none of Morvane's
folders. Exit code 0 when all holds; else the failing step with its output.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

PROJECT = """[token Word]
[a-z]+

[production upper]
( Word {= out << "<" << xState.str() << ">"; =} )* EOF
"""

PROGRAM = r"""#include <stdio.h>
#include <morvane/kiv_engine.h>

static void OnException(const char* text) { fprintf(stderr, "exception: %s\n", text); }

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    _Init();
    _SetOnException(&OnException);
    if (!_LoadProject(argv[1]) || !_CompileProject()) return 3;
    const char* result = _TransformTextToText(argv[2], true, true, "");
    if (result == NULL) return 1;
    printf("%s|%d.%d.%d\n", result, _GetVersionMajor(), _GetVersionMinor(), _GetVersionRelease());
    _Free();
    return 0;
}
"""

CONSUMER = """cmake_minimum_required(VERSION 3.16)
project(consumer LANGUAGES C)
find_package(Morvane 1.7 REQUIRED)
add_executable(consumer consumer.c)
target_link_libraries(consumer PRIVATE Morvane::engine)
"""

EXPECTED = "<ab><cd>|1.7.5"


class Failure(Exception):
    pass


def run(command, **options):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **options)
    if done.returncode != 0:
        raise Failure(f"$ {' '.join(command)}\nexit code {done.returncode}\n"
                      + done.stdout.decode("utf-8", "backslashreplace"))
    return done.stdout.decode("utf-8", "backslashreplace")


def check(condition, text):
    if not condition:
        raise Failure(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="install-check-")
    try:
        prefix = os.path.join(folder, "prefix")
        run([args.cmake, "--install", args.build, "--prefix", prefix])

        headers = sorted(os.listdir(os.path.join(prefix, "include", "morvane")))
        check(headers == ["kiv_engine.h"], f"installed headers: {headers}")
        lib = os.path.join(prefix, "lib")
        for name in ("libkiv_engine.so", "libkiv_engine.so.1", "libkiv_ivalrun.so",
                     "pkgconfig/morvane.pc", "cmake/Morvane/MorvaneConfig.cmake",
                     "cmake/Morvane/MorvaneConfigVersion.cmake"):
            check(os.path.exists(os.path.join(lib, name)), f"not installed: lib/{name}")
        check(os.path.realpath(os.path.join(lib, "libkiv_engine.so")).endswith(
            "libkiv_engine.so.1.7.5"), "libkiv_engine.so does not lead to its versioned file")
        soname = run(["objdump", "-p", os.path.join(lib, "libkiv_engine.so.1.7.5")])
        check("SONAME               libkiv_engine.so.1" in soname, "the soname is not libkiv_engine.so.1")
        docs = os.path.join(prefix, "share", "doc", "morvane")
        for name in ("README.md", "install.md", "embedding.md", "examples/json/project.mvs"):
            check(os.path.exists(os.path.join(docs, name)), f"not installed: share/doc/morvane/{name}")
        check(not os.path.exists(os.path.join(docs, "check_examples.py")),
              "the guide's checker is installed")

        environment = dict(os.environ)
        environment["PKG_CONFIG_PATH"] = os.path.join(lib, "pkgconfig")
        environment.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        version = run([os.path.join(prefix, "bin", "morvane"), "--version"], env=environment)
        check(version.strip() == "morvane 1.7.5 (engine 1.7.5)", f"morvane --version: {version}")

        work = os.path.join(folder, "work")
        os.makedirs(work)
        with open(os.path.join(work, "upper.mvs"), "w") as handle:
            handle.write(PROJECT)
        with open(os.path.join(work, "consumer.c"), "w") as handle:
            handle.write(PROGRAM)
        with open(os.path.join(work, "CMakeLists.txt"), "w") as handle:
            handle.write(CONSUMER)
        run([os.path.join(prefix, "bin", "morvane-pack"), os.path.join(work, "upper.mvs")],
            env=environment)
        project = os.path.join(work, "upper.mvp")

        # C through pkg-config.
        flags = run(["pkg-config", "--cflags", "--libs", "morvane"], env=environment).split()
        libdir = run(["pkg-config", "--variable=libdir", "morvane"], env=environment).strip()
        check(os.path.realpath(libdir) == os.path.realpath(lib), f"pkg-config libdir {libdir}")
        program = os.path.join(work, "by-pkg-config")
        run([args.cc, "-o", program, os.path.join(work, "consumer.c")] + flags
            + ["-Wl,-rpath," + libdir], env=environment)
        printed = run([program, project, "ab cd"], env=environment).strip()
        check(printed == EXPECTED, f"the pkg-config program printed {printed!r}")

        # CMake through find_package.
        tree = os.path.join(work, "build")
        run([args.cmake, "-S", work, "-B", tree, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
             "-DCMAKE_C_COMPILER=" + args.cc], env=environment)
        run([args.cmake, "--build", tree], env=environment)
        printed = run([os.path.join(tree, "consumer"), project, "ab cd"], env=environment).strip()
        check(printed == EXPECTED, f"the find_package program printed {printed!r}")

        # A run-time install: the host loads the engine by its soname.
        os.remove(os.path.join(lib, "libkiv_engine.so"))
        printed = run([os.path.join(prefix, "bin", "morvane"), "-p", project, "-t", "ab cd"],
                      env=environment)
        check(printed == "<ab><cd>", f"morvane without libkiv_engine.so printed {printed!r}")

        # The uninstall as docs/install.md gives it for a shared prefix.
        with open(os.path.join(args.build, "install_manifest.txt")) as handle:
            for path in handle.read().splitlines():
                if os.path.lexists(path):
                    os.remove(path)
        run(["find", "include/morvane", "lib/cmake/Morvane", "share/doc/morvane", "-depth",
             "-type", "d", "-empty", "-delete"], cwd=prefix)
        left = [os.path.relpath(os.path.join(root, name), prefix)
                for root, folders, files in os.walk(prefix) for name in files]
        check(not left, f"files left after the uninstall: {left}")
        for kept in ("include/morvane", "lib/cmake/Morvane", "share/doc/morvane"):
            check(not os.path.exists(os.path.join(prefix, kept)),
                  f"left after the uninstall: {kept}")
    except Failure as failure:
        print(failure)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("installed, built and ran through pkg-config and find_package")
    return 0


if __name__ == "__main__":
    sys.exit(main())
