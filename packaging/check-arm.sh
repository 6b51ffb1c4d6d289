#!/usr/bin/env bash
# Cross-compiles vkn, vkncheck and the tests for ARM, runs the tests under
# QEMU user emulation, checks that the ARM programs write what the native
# ones write, and builds and checks the Debian package: lintian reports no
# error, no warning and no hardening tag.
# Usage: check-arm.sh arm64|armhf
set -euo pipefail
cd "$(dirname "$0")/.."
. packaging/package.sh
jobs=$(nproc)
case ${1:-} in
  arm64) triple=aarch64-linux-gnu ;;
  armhf) triple=arm-linux-gnueabihf ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
out=build-$1

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="cmake/$triple.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVKN_REQUIRE_TEST_TOOLS=ON -DVKN_WERROR=ON > /dev/null
cmake --build "$out" -j"$jobs"
ctest --test-dir "$out" -j"$jobs" --timeout 300 --output-on-failure

# under QEMU, as the tests ran
read -ra emulator < "$out/emulator.txt"
bash packaging/compare-runs.sh "${emulator[@]}" "$PWD/$out/vkn"

package "$out"
