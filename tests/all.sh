#!/usr/bin/env bash
# Installs what the tests need and runs every test: the normal build and its
# suite, a short run of each fuzz harness, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Debian packages, the
# Windows build under Wine, the ARM builds under QEMU and VKN.COM under
# DOSBox, each checked against the native build byte for byte.
#
# Missing Debian packages are installed with apt-get when this runs as root;
# otherwise it names them and stops. Nothing else is installed on the host.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

need=(
  cmake make g++ pkg-config libgtest-dev googletest  # the suite (make: CMake's generator), and GoogleTest's sources for cross builds
  clang libclang-rt-dev                         # the fuzz harnesses, and the runtime of that clang
  libvterm-dev                                  # the terminal-emulator tests
  strace                                        # the fault sweep
  groff-base man-db                             # the man pages
  libpng-dev console-data                       # the rendered picture
  dpkg-dev lintian file                         # the Debian packages
  g++-mingw-w64-x86-64 wine wine64              # the Windows build
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user  # the ARM builds
  lld dosbox                                    # VKN.COM, and DOSBox to run it
)
missing=()
for package in "${need[@]}"; do
  dpkg -s "$package" > /dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The tests need these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update > /dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" > /dev/null
fi

strict=(-DVKN_REQUIRE_TEST_TOOLS=ON -DVKN_WERROR=ON)

cmake -S . -B build "${strict[@]}" > /dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 300

bash fuzz/run.sh 30

cmake -S . -B build-asan -DVKN_SANITIZE=ON "${strict[@]}" > /dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 300

bash packaging/check-deb.sh
bash packaging/check-windows.sh
bash packaging/check-arm.sh arm64
bash packaging/check-arm.sh armhf
bash packaging/check-dos.sh
