#!/usr/bin/env bash
# Cross-compiles vkn.exe and its tests with MinGW-w64, runs the tests under
# Wine, and checks that vkn.exe writes on the example kit the very bytes the
# Linux vkn writes: screen, index and console transcript.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
work=$(mktemp -d)
cleanup() {
  wineserver -k 2> /dev/null || true
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
# a persistent server and a booted prefix, or every test waits on Wine's
# helper processes
wineserver -p
wineboot --init > /dev/null 2>&1

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-win -j"$jobs"
ctest --test-dir build-win -j"$jobs" --timeout 300 --output-on-failure

cmake -S . -B build > /dev/null
cmake --build build -j"$jobs" --target vkn > /dev/null
mkdir "$work/linux" "$work/windows"
for side in linux windows; do
  cp example/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work/$side/"
done
for run in 1 2 3 4; do
  (cd "$work/linux" && "$OLDPWD/build/vkn" | cat > console.txt)
  (cd "$work/windows" && wine "$OLDPWD/build-win/vkn.exe" | cat > console.txt)
  for file in QUOTE.ANS QUOTES.IDX console.txt; do
    cmp "$work/linux/$file" "$work/windows/$file"
  done
done
# and a failing run: the same report and exit status
linux=0
windows=0
(cd "$work/linux" && "$OLDPWD/build/vkn" missing.cfg > console.txt) || linux=$?
(cd "$work/windows" && wine "$OLDPWD/build-win/vkn.exe" missing.cfg > console.txt) || windows=$?
[ "$linux" -eq 1 ] && [ "$windows" -eq 1 ]
cmp "$work/linux/console.txt" "$work/windows/console.txt"
echo "vkn.exe under Wine: the same screens, index and console as the Linux vkn"
