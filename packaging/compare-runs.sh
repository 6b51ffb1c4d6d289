#!/usr/bin/env bash
# Checks that another build of vkn writes the very bytes the native build
# writes: on copies of the example kit, the screen, the index and the
# console over four runs; for a missing configuration, the report and the
# exit status 1. The vkncheck beside each vkn gives the same report on the
# kit and shows the same screen.
# Usage: compare-runs.sh NATIVE-VKN COMMAND...   (COMMAND runs the other vkn;
# its paths absolute, as the runs are made in scratch folders)
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "$1")
shift
other=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in native other; do
  mkdir "$work/$side"
  cp example/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work/$side/"
done

# one run in a side's folder, the console through a pipe, which must end
# with the given status
run() {
  local side=$1 want=$2
  shift 2
  local status
  status=$(cd "$work/$side" && "$@" | cat > console.txt; echo "${PIPESTATUS[0]}")
  if [ "$status" -ne "$want" ]; then
    echo "$*: exit status $status, not $want" >&2
    cat "$work/$side/console.txt" >&2
    exit 1
  fi
}

for round in 1 2 3 4; do
  run native 0 "$native"
  run other 0 "${other[@]}"
  for file in QUOTE.ANS QUOTES.IDX console.txt; do
    cmp "$work/native/$file" "$work/other/$file"
  done
done
run native 1 "$native" missing.cfg
run other 1 "${other[@]}" missing.cfg
cmp "$work/native/console.txt" "$work/other/console.txt"

nativecheck=$(dirname "$native")/vkncheck
last=${other[-1]}
othercheck=("${other[@]}")
othercheck[-1]=$(dirname "$last")/$(basename "$last" | sed 's/^vkn/vkncheck/')
for args in "" "--show 3"; do
  run native 0 "$nativecheck" $args
  run other 0 "${othercheck[@]}" $args
  cmp "$work/native/console.txt" "$work/other/console.txt"
done
echo "${other[*]}: the same screens, index, console and report as the native vkn, and vkncheck too"
