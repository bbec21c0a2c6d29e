#!/usr/bin/env python3
"""The examples against outside references, on generated inputs.

    differential_check.py --morvane PATH --pack PATH --xml-check PATH --examples DIR

Inputs come from a random generator with a fixed seed, so every run checks
the same cases. Each input goes through the command-line host `morvane`
with the packed example project, and its result is compared with a judge
that is not part of this project:

- json: Python's json module decides acceptance (constants such as NaN are
  refused, as JSON has none) and the value; the example's compact output
  must load to the same value.
- calc: Python's arithmetic computes every line; the example's output must
  be Python's value printed with "%.12g".
- csv2xml: Python's csv module reads the fields; the example's XML text, and
  its XML document with `--config dom`, must be well-formed for the Xerces
  parser (a small checker linked to Xerces-C) and hold the same fields for
  Python's XML reader.

Exit code 0 when every case agrees; else one line per disagreement.
"""
import argparse
import csv
import io
import json
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SEED = 20261215


def run_host(args, project, data, extra=(), file_run=False):
    """Runs `morvane -p project -i file` on the bytes; (exit code, stdout, stderr).
    With `file_run` it is a file run (`-o target`), and stdout is the target's bytes."""
    with tempfile.NamedTemporaryFile(dir=args.work, delete=False) as handle:
        handle.write(data)
        path = handle.name
    target = path + '.out'
    try:
        command = [args.morvane, "-p", project, "-i", path, *extra]
        if file_run:
            command += ["-o", target]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        out = done.stdout
        if file_run:
            out = b''
            if os.path.exists(target):
                with open(target, 'rb') as written:
                    out = written.read()
        return done.returncode, out, done.stderr
    finally:
        os.unlink(path)
        if os.path.exists(target):
            os.unlink(target)


# ---- json -------------------------------------------------------------------

def random_string(rng):
    pieces = []
    for _ in range(rng.randrange(0, 8)):
        kind = rng.randrange(6)
        if kind == 0:
            pieces.append(rng.choice(['\\"', '\\\\', '\\/', '\\b', '\\f', '\\n', '\\r', '\\t']))
        elif kind == 1:
            pieces.append('\\u%04x' % rng.choice([0x41, 0xe9, 0x20ac, 0x1f, 0xd83d]))
        elif kind == 2:
            pieces.append(rng.choice(['é', 'ß', '€', '☃']))
        else:
            pieces.append(rng.choice('abcxyz 019{}[]:,'))
    return '"' + ''.join(pieces) + '"'


def random_number(rng):
    text = rng.choice(['-', '']) + rng.choice(['0', str(rng.randrange(1, 10**rng.randrange(1, 12)))])
    if rng.random() < 0.4:
        text += '.' + str(rng.randrange(0, 1000))
    if rng.random() < 0.3:
        text += rng.choice('eE') + rng.choice(['', '+', '-']) + str(rng.randrange(0, 30))
    return text


def blank(rng):
    return rng.choice(['', '', ' ', '\n', '\t', ' \r\n  '])


def random_value(rng, depth):
    kind = rng.randrange(7 if depth < 4 else 5)
    if kind == 0:
        return random_string(rng)
    if kind == 1:
        return random_number(rng)
    if kind == 2:
        return rng.choice(['true', 'false', 'null'])
    if kind in (3, 4) and depth >= 4:
        return random_number(rng)
    if kind in (3, 5):
        items = [random_value(rng, depth + 1) for _ in range(rng.randrange(0, 4))]
        return '[' + blank(rng) + (blank(rng) + ',' + blank(rng)).join(items) + blank(rng) + ']'
    members = [random_string(rng) + blank(rng) + ':' + blank(rng) + random_value(rng, depth + 1)
               for _ in range(rng.randrange(0, 4))]
    return '{' + blank(rng) + (',' + blank(rng)).join(members) + blank(rng) + '}'


def damaged(rng, text):
    """The text with one small change that usually breaks JSON."""
    at = rng.randrange(len(text) + 1)
    change = rng.randrange(4)
    if change == 0 and text:
        return text[:at] + text[at + 1:]
    if change == 1:
        return text[:at] + rng.choice([',', ']', '}', '"', ':', '01', 'tru', '\x01', 'NaN']) + text[at:]
    if change == 2:
        return text + rng.choice([',', ' 1', '}', ']'])
    return rng.choice(['[', '{', '"']) + text


def no_constants(name):
    raise ValueError('not JSON: ' + name)


def judge_json(text):
    try:
        return True, json.loads(text, parse_constant=no_constants)
    except ValueError:
        return False, None


def check_json(args, rng, faults):
    project = os.path.join(args.work, 'json.mvp')
    pack(args, 'json', project)
    texts = []
    for _ in range(args.count):
        text = blank(rng) + random_value(rng, 0) + blank(rng)
        texts.append(text)
        texts.append(damaged(rng, text))
    accepted = refused = 0
    for text in texts:
        expected_ok, expected = judge_json(text)
        code, out, err = run_host(args, project, text.encode('utf-8'))
        if code not in (0, 1):
            faults.append('json: exit %d for %r: %s' % (code, text, err.decode('utf-8', 'replace')))
            continue
        if (code == 0) != expected_ok:
            faults.append('json: %s %r, Python %s it' % ('accepted' if code == 0 else 'refused', text,
                                                        'accepts' if expected_ok else 'refuses'))
            continue
        if code != 0:
            refused += 1
            continue
        accepted += 1
        ok, value = judge_json(out.decode('utf-8'))
        if not ok or value != expected:
            faults.append('json: %r gave %r, another value' % (text, out))
    print('json: %d accepted, %d refused, as Python decides' % (accepted, refused))


# ---- calc -------------------------------------------------------------------

def random_calc_number(rng):
    """A number as the example reads it and the same number as a Python float."""
    whole = str(rng.randrange(0, 1000))
    kind = rng.randrange(3)
    if kind == 0:
        return whole, whole + '.0'
    if kind == 1:
        text = whole + '.' + str(rng.randrange(0, 100))
        return text, text
    text = '.' + str(rng.randrange(0, 100))
    return text, text


def random_expression(rng, depth):
    """An expression as the example reads it and as Python computes it in floats,
    the example's doubles, with the same operators in the same order."""
    kind = rng.randrange(5 if depth < 5 else 1)
    if kind == 0:
        return random_calc_number(rng)
    if kind == 1:
        text, python = random_expression(rng, depth + 1)
        return '(' + text + ')', '(' + python + ')'
    if kind == 2:
        text, python = random_expression(rng, depth + 1)
        return '-' + text, '-' + python
    operator = rng.choice(['+', '-', '*', '/'])
    space = rng.choice(['', ' '])
    left, left_python = random_expression(rng, depth + 1)
    right, right_python = random_expression(rng, depth + 1)
    return (left + space + operator + space + right,
            left_python + ' ' + operator + ' ' + right_python)


def check_calc(args, rng, faults):
    project = os.path.join(args.work, 'calc.mvp')
    pack(args, 'calc', project)
    lines, expected = [], []
    while len(lines) < args.count * 4:
        line, python = random_expression(rng, 0)
        try:
            # Python's own arithmetic on the same expression: the operators,
            # their precedence and unary minus are Python's too.
            value = eval(python, {'__builtins__': {}}, {})  # noqa: S307 - generated arithmetic only
        except ZeroDivisionError:
            continue
        lines.append(line)
        expected.append('%.12g' % value)
    code, out, err = run_host(args, project, ('\n'.join(lines) + '\n').encode('ascii'))
    results = out.decode('ascii', 'replace').split('\n')[:-1]
    if code != 0:
        faults.append('calc: exit %d: %s' % (code, err.decode('utf-8', 'replace')))
        return
    if len(results) != len(lines):
        faults.append('calc: %d results for %d lines' % (len(results), len(lines)))
        return
    for line, result, value in zip(lines, results, expected):
        if result != value:
            faults.append('calc: %s gave %s, Python %s' % (line, result, value))
    print('calc: %d lines, each as Python computes it' % len(lines))


# ---- csv2xml ----------------------------------------------------------------

def random_field(rng):
    plain = 'abc xyz019&<>\'é€'
    if rng.random() < 0.5:
        return ''.join(rng.choice(plain) for _ in range(rng.randrange(1, 6)))
    quoted = plain + ',"\n'
    inner = ''.join(rng.choice(quoted) for _ in range(rng.randrange(0, 6)))
    return '"' + inner.replace('"', '""') + '"'


def random_csv(rng):
    records = []
    for _ in range(rng.randrange(1, 8)):
        fields = [random_field(rng) for _ in range(rng.randrange(1, 5))]
        if fields == ['""']:
            # One empty field reads as an empty line, which the example skips.
            fields = ['x']
        records.append(','.join(fields))
    end = rng.choice(['\n', '\r\n'])
    return end.join(records) + rng.choice(['', end])


def rows_of(xml_bytes):
    root = ElementTree.fromstring(xml_bytes)
    return [[field.text or '' for field in row] for row in root]


def check_csv(args, rng, faults):
    project = os.path.join(args.work, 'csv2xml.mvp')
    pack(args, 'csv2xml', project)
    outputs = []
    for number in range(args.count):
        text = random_csv(rng)
        expected = [row for row in csv.reader(io.StringIO(text, newline='')) if row]
        for extra in ((), ('--config', 'dom')):
            # The example reads and writes UTF-8 files: it runs as a file run.
            code, out, err = run_host(args, project, text.encode('utf-8'), extra, file_run=True)
            mode = 'dom' if extra else 'text'
            if code != 0:
                faults.append('csv2xml (%s): exit %d for %r: %s'
                              % (mode, code, text, err.decode('utf-8', 'replace')))
                continue
            path = os.path.join(args.work, 'csv%d_%s.xml' % (number, mode))
            with open(path, 'wb') as handle:
                handle.write(out)
            outputs.append(path)
            try:
                rows = rows_of(out)
            except ElementTree.ParseError as error:
                faults.append('csv2xml (%s): %r gave no XML: %s' % (mode, text, error))
                continue
            # The project decodes its UTF-8 source, so both modes hold the
            # fields as Python reads them.
            wanted = expected
            if rows != wanted:
                faults.append('csv2xml (%s): %r gave rows %r, Python %r' % (mode, text, rows, wanted))
    if outputs:
        done = subprocess.run([args.xml_check, *outputs], stdout=subprocess.PIPE, timeout=120)
        if done.returncode != 0:
            faults.append('csv2xml: Xerces finds outputs not well-formed:\n'
                          + done.stdout.decode('utf-8', 'replace'))
    print('csv2xml: %d outputs, well-formed for Xerces, with the fields Python reads' % len(outputs))


def pack(args, example, project):
    source = os.path.join(args.examples, example, 'project.mvs')
    subprocess.run([args.pack, source, '-o', project], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--morvane', required=True)
    parser.add_argument('--pack', required=True)
    parser.add_argument('--xml-check', required=True)
    parser.add_argument('--examples', required=True)
    parser.add_argument('--count', type=int, default=10, help='documents per example')
    args = parser.parse_args()
    rng = random.Random(SEED)
    faults = []
    with tempfile.TemporaryDirectory() as work:
        args.work = work
        check_json(args, rng, faults)
        check_calc(args, rng, faults)
        check_csv(args, rng, faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
