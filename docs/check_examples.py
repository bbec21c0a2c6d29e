#!/usr/bin/env python3
"""Runs every example of the user's guide and compares it with its page.

    check_examples.py --morvane PATH --pack PATH [--docs DIR] [--skip PAGE] [--jobs N]
                      [--pkg-config-path DIR] [--python-preload LIB] [PAGE ...]
    check_examples.py --extract FOLDER [--docs DIR] [--skip PAGE] [PAGE ...]

Without PAGE every `*.md` page of DIR (default: this script's folder) is
checked. The marking convention (described for writers in docs/README.md):

- A fenced block whose info string carries `example=NAME` belongs to the
  example NAME of its page. Every example runs in a fresh empty folder, its
  blocks in page order:
  - a block with `file=PATH` (any language) writes its text to PATH; an
    ```` ```mvs ```` block without `file=` writes NAME.mvs;
  - a ```` ```console ```` block is a session: each line `$ COMMAND` is run by
    the shell in the example's folder with `morvane` and `morvane-pack` on
    PATH; the lines up to the next `$` line are what it prints (standard
    error, then standard output). A line `[exit N]` at the end of the printed
    lines says the command ends with exit code N; without it, 0.
- A project source on a page (```` ```mvs ````) must belong to an example, and
  every example must hold a session, so no example project goes unrun.

The embedding pages compile C programs with `pkg-config --cflags --libs
morvane` and load the library from Python: --pkg-config-path names the folder
of the build tree's pkg-config file (put on PKG_CONFIG_PATH), and
--python-preload the libraries (separated by blanks) that `python3` in the
sessions loads first (the sanitizer runtime and the C++ runtime, when the
engine library is instrumented).

With --extract nothing runs: each project source that a session runs with
`morvane -p PROJECT` and an input (`-t TEXT` or `-i FILE`, with `--config`
and `--extra` when given) is written to FOLDER/PAGE.EXAMPLE[.N]/ (with the example's other project
sources as they stand at that command), beside a
case table of the same name (`.cases`, the end-to-end suite's format) that
holds those runs with their inputs as the page has them at that command. A
project whose text a later block changes gets a folder of its own (.N). The
suite that compares the engine's run forms reads these folders, so that the
pages' projects are compared as the end-to-end projects are.

Printed text is compared exactly, line by line, except that the final line
end is not compared (the page cannot show whether there is one). Exit code 0
when every example agrees; else a report naming the page, the example, the
command and the difference.
"""
import argparse
import concurrent.futures
import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r'^(```+)\s*(.*)$')
EXIT_LINE = re.compile(r'^\[exit (\d+)\]$')


class Block:
    def __init__(self, page, line, language, attributes, text):
        self.page = page
        self.line = line
        self.language = language
        self.attributes = attributes
        self.text = text


def parse_info(info):
    """`mvs example=a file=b.mvs` -> ('mvs', {'example': 'a', 'file': 'b.mvs'})."""
    words = shlex.split(info) if info else []
    language = ''
    attributes = {}
    for word in words:
        if '=' in word:
            key, value = word.split('=', 1)
            attributes[key] = value
        elif not language:
            language = word
        else:
            attributes[word] = ''
    return language, attributes


def read_blocks(path):
    """Every fenced block of a page, with its opening line number."""
    blocks = []
    with open(path, encoding='utf-8') as handle:
        lines = handle.read().split('\n')
    index = 0
    while index < len(lines):
        opened = FENCE.match(lines[index])
        if not opened:
            index += 1
            continue
        fence = opened.group(1)
        language, attributes = parse_info(opened.group(2).strip())
        start = index + 1
        index = start
        while index < len(lines) and lines[index].rstrip() != fence:
            index += 1
        if index >= len(lines):
            raise ValueError(f'{os.path.basename(path)}:{start}: a fenced block is not closed')
        body = lines[start:index]
        blocks.append(Block(os.path.basename(path), start, language, attributes,
                            '\n'.join(body) + '\n' if body else ''))
        index += 1
    return blocks


def examples_of(path):
    """The page's examples in page order: {name: [blocks]}; raises on a marking fault."""
    examples = {}
    for block in read_blocks(path):
        name = block.attributes.get('example')
        if name is None:
            if block.language == 'mvs':
                raise ValueError(f'{block.page}:{block.line}: a project source without example=NAME is never run')
            continue
        if not re.fullmatch(r'[A-Za-z0-9_.-]+', name):
            raise ValueError(f'{block.page}:{block.line}: example name "{name}" is not a plain word')
        examples.setdefault(name, []).append(block)
    for name, blocks in examples.items():
        if not any(block.language == 'console' for block in blocks):
            raise ValueError(f'{blocks[0].page}:{blocks[0].line}: example "{name}" has no console session')
        for block in blocks:
            if block.language == 'console':
                session_steps(block)  # refuses a session that is not one
            elif block.language != 'mvs' and 'file' not in block.attributes:
                raise ValueError(f'{block.page}:{block.line}: a block of example "{name}" '
                                 'that is no session needs file=PATH')
    return examples


def session_steps(block):
    """A console block as [(line, command, expected lines, exit code)]."""
    steps = []
    for offset, line in enumerate(block.text.rstrip('\n').split('\n')):
        if line.startswith('$ '):
            steps.append([block.line + 1 + offset, line[2:], [], 0])
        elif not steps:
            raise ValueError(f'{block.page}:{block.line + 1 + offset}: a session begins with "$ COMMAND"')
        else:
            steps[-1][2].append(line)
    for step in steps:
        if step[2]:
            ended = EXIT_LINE.match(step[2][-1])
            if ended:
                step[3] = int(ended.group(1))
                step[2].pop()
    return steps


def page_list(args):
    """The pages named, else every page of the docs folder not skipped."""
    return args.pages or sorted(os.path.join(args.docs, page)
                                for page in os.listdir(args.docs)
                                if page.endswith('.md') and page not in args.skip)


def run_example(page, name, blocks, tools, pkg_config_path):
    """Runs one example; a list of failure reports (empty when it agrees)."""
    failures = []
    with tempfile.TemporaryDirectory(prefix='docs-') as folder:
        environment = dict(os.environ)
        environment['PATH'] = tools + os.pathsep + environment.get('PATH', '')
        environment['LC_ALL'] = 'C'
        if pkg_config_path:
            environment['PKG_CONFIG_PATH'] = pkg_config_path
        # As in the other end-to-end tests of hosts that load the engine with
        # dlopen: LeakSanitizer's exit-time scan crashes in some of them.
        environment.setdefault('ASAN_OPTIONS', 'detect_leaks=0')
        for block in blocks:
            target = block.attributes.get('file')
            if target is None and block.language == 'mvs':
                target = name + '.mvs'
            if target is not None:
                path = os.path.join(folder, target)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'wb') as handle:
                    handle.write(block.text.encode('utf-8'))
                continue
            if block.language != 'console':
                continue
            for line, command, expected, code in session_steps(block):
                where = f'{page}:{line}: example "{name}": $ {command}'
                try:
                    done = subprocess.run(['bash', '-c', command], cwd=folder, env=environment,
                                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, timeout=120)
                except subprocess.TimeoutExpired:
                    return [f'{where}\n  still running after 120 s']
                printed = (done.stderr + done.stdout).decode('utf-8', 'backslashreplace')
                actual = printed[:-1].split('\n') if printed.endswith('\n') else printed.split('\n')
                if printed == '':
                    actual = []
                if actual != expected:
                    difference = '\n'.join(difflib.unified_diff(expected, actual, 'page', 'printed', lineterm=''))
                    failures.append(f'{where}\n  printed text differs:\n{difference}')
                if done.returncode != code:
                    failures.append(f'{where}\n  exit code {done.returncode}, the page says {code}')
                if failures:
                    return failures
    return failures


def quoted(text):
    """A case table's double-quoted value of `text`."""
    escapes = {'\\': '\\\\', '"': '\\"', '\n': '\\n', '\r': '\\r', '\t': '\\t'}
    value = ''
    for character in text:
        if character in escapes:
            value += escapes[character]
        elif ord(character) < 0x20 or ord(character) == 0x7f:
            value += f'\\x{ord(character):02x}'
        else:
            value += character
    return f'"{value}"'


def morvane_run(command):
    """(project, option -> value) of a plain `morvane -p P` command with an
    input, else None: pipes, substitutions and other programs are no runs."""
    if any(mark in command for mark in ('|', '&&', ';', '$(', '`', '<')):
        return None
    try:
        words = shlex.split(command)
    except ValueError:
        return None
    words = [word for word in words if not re.match(r'^\d*>', word)]
    if not words or words[0] != 'morvane':
        return None
    options = {}
    index = 1
    while index < len(words):
        word = words[index]
        if word in ('-p', '-t', '-i', '--config', '--extra', '-o', '-O', '--backup'):
            if index + 1 >= len(words):
                return None
            options.setdefault(word, words[index + 1])
            index += 2
        else:
            index += 1
    if '-p' not in options or ('-t' not in options and '-i' not in options):
        return None
    return options['-p'], options


def extract_example(page, name, blocks, folder):
    """Writes the example's projects and their runs under `folder`; the
    number of projects written."""
    files = {}  # path -> text, as the page has them so far
    projects = {}  # (path, text) -> (folder, [run blocks])
    for block in blocks:
        target = block.attributes.get('file')
        if target is None and block.language == 'mvs':
            target = name + '.mvs'
        if target is not None:
            files[os.path.normpath(target)] = block.text
            continue
        if block.language != 'console':
            continue
        for line, command, _, _ in session_steps(block):
            found = morvane_run(command)
            if found is None:
                continue
            project, options = found
            source = os.path.normpath(os.path.splitext(project)[0] + '.mvs')
            if source not in files:
                continue
            run = [f'[{"file" if "-i" in options else "run"} line{line}]']
            if '-i' in options:
                path = os.path.normpath(options['-i'])
                if path not in files:
                    continue
                run.append(f'input = {quoted(files[path])}')
            else:
                run.append(f'input = {quoted(options["-t"])}')
            for option, key in (('--config', 'config'), ('--extra', 'extra')):
                if option in options:
                    run.append(f'{key} = {quoted(options[option])}')
            key = (source, files[source])
            if key not in projects:
                number = sum(1 for known in projects if known[0] == source)
                where = f'{os.path.splitext(page)[0]}.{name}' + (f'.{number}' if number else '')
                projects[key] = (os.path.join(folder, where), dict(files), [])
            projects[key][2].append('\n'.join(run))
    for (source, _), (where, written, runs) in projects.items():
        # The other project sources beside it too: a project may name
        # another as its preprocessor.
        for path, text in written.items():
            if path.endswith('.mvs'):
                os.makedirs(os.path.dirname(os.path.join(where, path)), exist_ok=True)
                with open(os.path.join(where, path), 'wb') as handle:
                    handle.write(text.encode('utf-8'))
        stem = os.path.splitext(source)[0]
        with open(os.path.join(where, stem + '.cases'), 'wb') as handle:
            handle.write((f'# The runs of example "{name}" of {page}.\n\n' +
                          '\n\n'.join(runs) + '\n').encode('utf-8'))
    return len(projects)


def extract(args, pages):
    """--extract: the pages' projects and runs as case tables; 0 when every
    page reads."""
    if os.path.isdir(args.extract):
        shutil.rmtree(args.extract)
    os.makedirs(args.extract)
    faults = []
    count = 0
    for page in pages:
        try:
            for name, blocks in examples_of(page).items():
                count += extract_example(os.path.basename(page), name, blocks, args.extract)
        except (OSError, ValueError) as fault:
            faults.append(str(fault))
    for fault in faults:
        print(fault)
    print(f'{count} projects of {len(pages)} pages written to {args.extract}')
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--morvane')
    parser.add_argument('--pack')
    parser.add_argument('--extract', help='write the projects and runs into this folder')
    parser.add_argument('--docs', default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument('--jobs', type=int, default=3)
    parser.add_argument('--skip', action='append', default=[], help='a page of DIR not to check')
    parser.add_argument('--pkg-config-path', default='')
    parser.add_argument('--python-preload', default='')
    parser.add_argument('pages', nargs='*')
    args = parser.parse_args()
    if args.extract:
        return extract(args, page_list(args))
    if not args.morvane or not args.pack:
        parser.error('--morvane and --pack are needed to run the examples')

    # The sessions call the tools by their plain names, as a reader does.
    tools = tempfile.mkdtemp(prefix='docs-tools-')
    os.symlink(os.path.abspath(args.morvane), os.path.join(tools, 'morvane'))
    os.symlink(os.path.abspath(args.pack), os.path.join(tools, 'morvane-pack'))
    if args.python_preload:
        wrapper = os.path.join(tools, 'python3')
        with open(wrapper, 'w') as handle:
            # Python keeps its own objects at exit, which the leak scan
            # would report as the example's; the engine's leaks are checked
            # by the suites that link it.
            handle.write('#!/bin/sh\nASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" '
                         'LD_PRELOAD=%s exec %s "$@"\n'
                         % (shlex.quote(args.python_preload), shlex.quote(sys.executable)))
        os.chmod(wrapper, 0o755)

    pages = page_list(args)
    jobs = []
    faults = []
    for page in pages:
        try:
            for name, blocks in examples_of(page).items():
                jobs.append((os.path.basename(page), name, blocks))
        except (OSError, ValueError) as fault:
            faults.append(str(fault))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = pool.map(lambda job: run_example(job[0], job[1], job[2], tools,
                                                    args.pkg_config_path), jobs)
        for failures in results:
            faults.extend(failures)
    for path in os.listdir(tools):
        os.unlink(os.path.join(tools, path))
    os.rmdir(tools)

    for fault in faults:
        print(fault)
    print(f'{len(jobs)} examples on {len(pages)} pages, {len(faults)} failed')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
