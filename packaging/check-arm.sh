#!/usr/bin/env bash
# Cross-compiles vkn and its tests for ARM, runs the tests under QEMU user
# emulation, checks that the ARM vkn writes what the native vkn writes, and
# builds and checks the Debian package: lintian reports no error and no
# warning.
# Usage: check-arm.sh arm64|armhf
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
case ${1:-} in
  arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  armhf) triple=arm-linux-gnueabihf qemu=qemu-arm ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
out=build-$1

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="cmake/$triple.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVKN_REQUIRE_TEST_TOOLS=ON -DVKN_WERROR=ON > /dev/null
cmake --build "$out" -j"$jobs"
ctest --test-dir "$out" -j"$jobs" --timeout 300 --output-on-failure

cmake -S . -B build > /dev/null
cmake --build build -j"$jobs" --target vkn > /dev/null
prefix=$(dirname "$(dirname "$(realpath "$("$triple-gcc" -print-file-name=libc.so.6)")")")
bash packaging/compare-runs.sh build/vkn "$qemu" -L "$prefix" "$PWD/$out/vkn"

rm -f "$out"/velkarin_*.deb
(cd "$out" && cpack > /dev/null)
deb=$(ls "$out"/velkarin_*.deb)
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n '/Package:/,$p'
dpkg-deb -c "$deb"
lintian --fail-on error,warning "$deb"
echo "lintian: no errors or warnings"
