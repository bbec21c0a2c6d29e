#!/usr/bin/env bash
# The project's main job: install what is missing, build the release tree,
# then pack every example project and run it on each of its samples with the
# command-line host `morvane` (a file run, so that the project's encoding
# options decide how the sample is read and the output written), showing each
# command, its output, and whether the output is the sample's expected one;
# last, one input the JSON example refuses, with the host's message.
#   scripts/run.sh
# Exit status 0 when every sample gave its expected output, 1 otherwise.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build/release"
"$src/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF

morvane="$build/tools/morvane"
pack="$build/tools/morvane-pack"
packed="$build/examples"
mkdir -p "$packed"

# Prints a command as it would be typed in the source folder.
show() {
  local line word
  line=$(basename "$1")
  shift
  for word in "$@"; do
    word=${word#"$src/"}
    [[ "$word" =~ ^[A-Za-z0-9_./=-]+$ ]] || word="'$word'"
    line+=" $word"
  done
  echo "\$ $line"
}

"$morvane" --version
failed=0
cd "$src"
for folder in examples/*/; do
  folder=${folder%/}
  name=$(basename "$folder")
  [ -f "$folder/project.mvs" ] || continue
  echo
  echo "== $name"
  show "$pack" "$folder/project.mvs" -o "$packed/$name.mvp"
  "$pack" "$folder/project.mvs" -o "$packed/$name.mvp"
  for sample in "$folder"/*; do
    case "$sample" in
      */project.mvs|*.expected|*.args) continue ;;
    esac
    options=()
    if [ -f "$sample.args" ]; then
      # The options file's words; xargs keeps a double-quoted text as one word.
      mapfile -t options < <(xargs printf '%s\n' < "$sample.args")
    fi
    output=$(mktemp)
    status=0
    show "$morvane" -p "$packed/$name.mvp" -i "$sample" -o "$output" "${options[@]}"
    "$morvane" -p "$packed/$name.mvp" -i "$sample" -o "$output" "${options[@]}" || status=$?
    cat "$output"
    if [ "$status" -eq 0 ] && cmp -s "$output" "$sample.expected"; then
      echo "(as expected: $(basename "$sample").expected)"
    else
      echo "(NOT as expected: exit code $status, or the output differs from $sample.expected)"
      failed=1
    fi
    rm -f "$output"
  done
done

# A text the JSON example refuses: the message names the place, the exit code is 1.
echo
echo "== a refused input"
show "$morvane" -p "$packed/json.mvp" -t '[1, 2,]'
status=0
"$morvane" -p "$packed/json.mvp" -t '[1, 2,]' 2>&1 || status=$?
if [ "$status" -eq 1 ]; then
  echo "(exit code 1, as expected)"
else
  echo "(NOT as expected: exit code $status instead of 1)"
  failed=1
fi
exit "$failed"
