#!/usr/bin/env bash
# Checks that another build of vkn writes the very bytes the native build
# writes: on copies of the example kit, the screen, the index and the
# console over four runs; for a missing configuration, the report and the
# exit status 1, and on standard error the line that names the file (the
# system's words differ). The vkncheck beside each vkn gives the same report on the
# kit and shows the same screen. The native vkn and vkncheck are built
# first, in build. Run by check-deb.sh (the package's programs),
# check-windows.sh (under Wine, and the ZIP's) and check-arm.sh (under QEMU).
# Usage: compare-runs.sh [--kit FOLDER] COMMAND...
#   COMMAND runs the other vkn, its paths absolute, as the runs are made in
#   scratch folders; the vkncheck beside it is named alike. --kit gives the
#   other side the kit in FOLDER (a package's own copy) instead of example.
set -euo pipefail
cd "$(dirname "$0")/.."
kit=$PWD/example
if [ "${1:-}" = --kit ]; then
  kit=$(realpath "$2")
  shift 2
fi
other=("$@")

cmake -S . -B build > /dev/null
cmake --build build -j"$(nproc)" --target vkn vkncheck > /dev/null
native=$PWD/build/vkn

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/native" "$work/other"
cp example/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work/native/"
cp "$kit"/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work/other/"

# one run in a side's folder, the console through a pipe into console.txt,
# standard error into errors.txt; it must end with the given status
run() {
  local side=$1 want=$2
  shift 2
  local status
  status=$(cd "$work/$side" && "$@" 2> errors.txt | cat > console.txt; echo "${PIPESTATUS[0]}")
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
for side in native other; do
  grep -q '^vkn: missing.cfg: .' "$work/$side/errors.txt"
  [ "$(wc -l < "$work/$side/errors.txt")" -eq 1 ]
done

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
