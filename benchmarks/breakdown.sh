#!/usr/bin/env bash
# Where the JSON example's instructions go, by category, for anyone to rerun.
#
#   benchmarks/breakdown.sh [BUILD]        run from the project's root
#
# BUILD is a Release build tree (default build/release, which scripts/run.sh
# makes). Packs examples/json, generates (or reuses) a 1 MiB JSON input, runs
# `morvane` over it under callgrind with and without the actions, and prints
# each category's own instructions (self cost) per lexical token and its share
# of the whole process. Functions are put in a category by their name (the
# first rule that matches, see CATEGORIES below), so a category is as exact as
# the names are telling: the compile's and the loader's work counts in the
# whole process too (spread over the tokens), mostly under "loading and
# start-up", "scanning" (the scan automata's construction) and "other".
# Environment: WORK (default /tmp/morvane-breakdown); INPUT (a JSON file to use
# instead of the generated one).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
WORK=${WORK:-/tmp/morvane-breakdown}
morvane=$build/tools/morvane
pack=$build/tools/morvane-pack
[[ -x $morvane && -x $pack ]] || { echo "no $morvane or $pack: build the release tree first" >&2; exit 1; }
[[ -f examples/json/project.mvs ]] || { echo "run from the project's root" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "needs valgrind (callgrind)" >&2; exit 1; }
mkdir -p "$WORK"
"$pack" examples/json/project.mvs -o "$WORK/json.mvp"
input=${INPUT:-$WORK/in1.json}
if [[ ! -f $input ]]; then
    python3 - "$input" <<'EOF'
import random, sys
rng = random.Random(1)
words = ["alpha", "beta", "gamma", "delta", "line\\nbreak", "quote\\\"d", "u\\u00e9"]
parts, total = ["[\n"], 2
while total < 1 << 20:
    record = ('  {"id": %d, "name": "%s", "score": %s, "ok": %s, "tags": [%s], "pos": {"x": %d, "y": -%d.%d}, "none": null},\n'
              % (rng.randrange(10**6), rng.choice(words), rng.choice(["1.5e3", "42", "-0.25", "7"]),
                 rng.choice(["true", "false"]), ", ".join('"%s"' % rng.choice(words) for _ in range(3)),
                 rng.randrange(1000), rng.randrange(100), rng.randrange(100)))
    parts.append(record)
    total += len(record)
parts.append('  {"end": []}\n]\n')
open(sys.argv[1], "w").write("".join(parts))
EOF
fi

profile() {  # NAME ARGS...: callgrind output file of one run
    local out=$WORK/$1.callgrind
    shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "$morvane" -p "$WORK/json.mvp" -i "$input" "$@" \
        -o /dev/null >/dev/null 2>&1 || { echo "callgrind run failed" >&2; exit 1; }
    echo "$out"
}
with=$(profile actions)
without=$(profile noactions --no-actions)

python3 - "$input" "$with" "$without" <<'EOF'
import re, subprocess, sys

# (category, pattern on "file:qualified function name [object]") - the first match wins.
CATEGORIES = [
    ("allocation", r"malloc\.c|arena\.c|operator new|operator delete|\bmalloc\b|\bfree\b"),
    ("loading and start-up", r"ld-linux|/elf/|_dl_|do_lookup|BuildDeterministic|\binit\b"),
    ("output", r"COutput|CRunOutput|xsputn|ostream|streambuf|_M_replace"),
    ("scope events", r"OnAcceptToken|OnEnterProduction|OnExitProduction|OnBeginBranch|OnEndBranch|EnterEvents|ExitEvents"),
    ("progress, observer, trace and stack checks",
     r"Progress|StackBytesLeft|ThreadStackBounds|clock_gettime|TraceEnter|TraceExit|Notify|tls_get_addr"),
    ("graph steps", r"CProduction|CTableRun|steprun::|grammarrun::|CRunValue|CBSet|Traced<"),
    # The parse state's scan entry points hold the position's scanner inlined:
    # their own cost is the automaton's walk, so they count as scanning.
    ("scanning", r"CMV_Scanner|ScanAutomaton|RunWalk|CMV_Match|CMV_Dynamic|CMV_AtomProbe|regex|perl_matcher|re_detail|sub_match|"
                 r"ParseState<[^>]*>::(Scan|RunScan|ScanNext|ScanSkipped|TakeOverBySkip|ScanAtRuleEnd|ScanAtRuleEndInPlace|ScanFurther)\b"),
    ("parse state and token buffer", r"ParseState|CMV_Buffer|prod_log|CMV_Token"),
    ("interpreter calls", r"CCall::|CFunctionValue|CallScript|CMethodCall|CallValueMethod|ParamsToNewScope|BindParameters|"
                          r"CMVMachine|CCallFrame|ActivationFrame|ExecuteReturn|CReturn"),
    ("interpreter scopes", r"CScope|PopScope|PushScope"),
    ("interpreter values", r"CVariable|CValueBase|CNumValue|ival::Convert|MakeInt|PlaceNumber|BoxAs|Optional_payload|dyncast|dynamic_cast"),
    ("interpreter statements", r"ival::|itp::"),
    ("strings and copies", r"memcpy|memmove|memcmp|memset|strlen|basic_string"),
]
rules = [(name, re.compile(pattern)) for name, pattern in CATEGORIES]

text = open(sys.argv[1], encoding="utf-8").read()
token = re.compile(r'"(?:[^"\\]|\\.)*"|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|true|false|null|[{}\[\]:,]')
tokens = sum(1 for _ in token.finditer(text))


def strip_parameters(where):
    """file:name [object] without the function's parameter list and clone marks."""
    obj = ""
    m = re.search(r" (\[[^\]]*\])$", where)
    if m:
        where, obj = where[: m.start()], m.group(1)
    where = re.sub(r" \[clone [^\]]*\]|'\d+$", "", where).removesuffix(" const")
    if where.endswith(")"):
        depth = 0
        for i in range(len(where) - 1, -1, -1):
            depth += {")": 1, "(": -1}.get(where[i], 0)
            if depth == 0:
                where = where[:i]
                break
    return where + " " + obj


def by_category(path):
    out = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=100", path],
                         capture_output=True, text=True, check=True).stdout
    totals, whole = {}, 0
    for line in out.splitlines():
        m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*)$", line)
        if not m:
            continue
        count, where = int(m.group(1).replace(",", "")), m.group(2)
        if where.startswith("PROGRAM TOTALS"):
            whole = count
            continue
        # Match the file, the function's qualified name and the object, not the
        # parameter list (a node's step takes the parse state as a parameter).
        where = strip_parameters(where)
        name = next((name for name, rule in rules if rule.search(where)), "other")
        totals[name] = totals.get(name, 0) + count
    return totals, whole


with_actions, whole_with = by_category(sys.argv[2])
without_actions, whole_without = by_category(sys.argv[3])
print(f"Instructions per lexical token by category, {tokens} tokens, whole process (callgrind, self cost)")
print()
print("| category | with actions | share | without actions | share |")
print("|---|---:|---:|---:|---:|")
for name in [name for name, _ in CATEGORIES] + ["other"]:
    a, b = with_actions.get(name, 0), without_actions.get(name, 0)
    print(f"| {name} | {a / tokens:.0f} | {100 * a / whole_with:.1f} % | {b / tokens:.0f} | {100 * b / whole_without:.1f} % |")
print(f"| whole process | {whole_with / tokens:.0f} | 100 % | {whole_without / tokens:.0f} | 100 % |")
EOF
