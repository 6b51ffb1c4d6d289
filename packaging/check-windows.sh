#!/usr/bin/env bash
# Cross-compiles vkn.exe, vkncheck.exe and the tests with MinGW-w64, runs
# the tests under Wine, and checks that vkn.exe and vkncheck.exe write what
# the native ones write.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
cleanup() {
  wineserver -k 2> /dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# a persistent server and a booted prefix, or every test waits on Wine's
# helper processes
wineserver -p
wineboot --init > /dev/null 2>&1

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVKN_REQUIRE_TEST_TOOLS=ON -DVKN_WERROR=ON > /dev/null
cmake --build build-win -j"$jobs"
# Wine starts processes unreliably when many tests start them at once
ctest --test-dir build-win -j"$(( jobs < 4 ? jobs : 4 ))" --timeout 300 --output-on-failure

read -ra emulator < build-win/emulator.txt
bash packaging/compare-runs.sh "${emulator[@]}" "$PWD/build-win/vkn.exe"
