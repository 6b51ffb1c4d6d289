#!/usr/bin/env bash
# Installs what the tests need and runs every test: the normal build and its
# suite (gcc), the same suite built by clang, a short run of each fuzz
# harness, the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Debian packages, the Windows build under
# Wine, the ARM builds under QEMU and VKN.COM under DOSBox, each checked
# against the native build byte for byte. It ends with
# a verdict: one line per stage (what it ran, its result, its time), then
# the whole. A stage that fails does not stop the ones after it, as each
# builds its own tree: one run shows every stage that fails. The exit status
# is 1 when any stage failed.
#
# The stages, in order: the native build (build) with warnings as errors;
# the suite by clang (build-clang); each fuzz harness for 30 seconds (a
# failing input kept in build-fuzz/crashes); the sanitizers (build-asan);
# the Debian package; the Windows build, its suite under Wine; both ARM
# builds, their suites under QEMU, with their packages; VKN.COM in DOSBox.
# Under Wine and QEMU the suite leaves out the tests that need a tool of
# the host (the terminal-emulator tests, the picture, the fault sweep), and
# on Windows the POSIX-only ones (pseudo-terminals, file-size limits,
# FIFOs, /dev/full, links). The packages are checked unpacked in a scratch
# folder, never installed.
#
# --quick builds and runs the native suite alone, and needs only its
# packages.
#
# Missing Debian packages are installed with apt-get when this runs as root;
# otherwise it names them and stops. Nothing else is installed on the host.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
quick=false
case ${1:-} in
  --quick) quick=true ;;
  "") ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

suite=(
  cmake make g++ pkg-config libgtest-dev googletest  # the suite (make: CMake's generator), and GoogleTest's sources for cross builds
  libvterm-dev                                  # the terminal-emulator tests
  strace                                        # the fault sweep
  tmux                                          # the tmux answer test
  groff-base man-db                             # the man pages
  libpng-dev console-data                       # the rendered picture
  ansilove                                      # the art the findings are held to
)
others=(
  clang libclang-rt-dev                         # the fuzz harnesses, and the runtime of that clang
  dpkg-dev lintian file                         # the Debian packages
  g++-mingw-w64-x86-64 wine wine64 zip tmux     # the Windows build, its ZIP in order, a terminal for its console
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user  # the ARM builds
  lld dosbox                                    # VKN.COM, and DOSBox to run it
)
need=("${suite[@]}")
$quick || need+=("${others[@]}")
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
# gcc builds every native tree (the suite, the sanitizers, the packages);
# the clang stage, the fuzz harnesses and VKN.COM name clang themselves,
# and the cross builds their toolchains' gcc. A tree already configured
# keeps the compiler it was configured with.
export CXX=g++

native() {
  cmake -S . -B build "${strict[@]}" > /dev/null
  cmake --build build -j"$jobs"
  ctest --test-dir build -j"$jobs" --output-on-failure --timeout 300
}
# the suite built by clang, strict as the native one: the build and the
# tests alone, which every other stage leaves to gcc
clangsuite() {
  CXX=clang++ cmake -S . -B build-clang "${strict[@]}" > /dev/null
  cmake --build build-clang -j"$jobs"
  ctest --test-dir build-clang -j"$jobs" --output-on-failure --timeout 300
}
fuzz() {
  bash fuzz/run.sh 30
}
sanitizers() {
  cmake -S . -B build-asan -DVKN_SANITIZE=ON "${strict[@]}" > /dev/null
  cmake --build build-asan -j"$jobs"
  ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 300
}
packages() {
  bash packaging/check-deb.sh
}
windows() {
  bash packaging/check-windows.sh
}
arm() {
  bash packaging/check-arm.sh arm64
  bash packaging/check-arm.sh armhf
}
dos() {
  bash packaging/check-dos.sh
}

# Each stage's output is shown as it comes and kept for its verdict line.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
verdict=()
failed=()
started=$SECONDS

# minutes:seconds since START
since() {
  local seconds=$((SECONDS - $1))
  printf '%d:%02d' $((seconds / 60)) $((seconds % 60))
}

# total SCRIPT LOG: the sum of the numbers that the sed script SCRIPT
# picks from the lines of LOG
total() {
  sed -n "$1" "$2" | awk '{ n += $1 } END { print n + 0 }'
}

# what a stage's log says it ran: ctest's tests, the fuzz harnesses and
# their inputs, the packages made, the runs of VKN.COM
ran() {
  local log=$1 said="" tests fails harnesses debs runs
  tests=$(total 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log")
  fails=$(total 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log")
  [ "$tests" -eq 0 ] || said+="; $tests tests"
  [ "$fails" -eq 0 ] || said+=", $fails failed"
  harnesses=$(grep -c '^fuzz_' "$log" || true)
  [ "$harnesses" -eq 0 ] ||
    said+="; $harnesses harnesses, $(total 's/^fuzz_.*: Done \([0-9]*\) runs .*/\1/p' "$log") inputs"
  debs=$(grep -c '^package: ' "$log" || true)
  [ "$debs" -eq 0 ] || said+="; $debs Debian package$([ "$debs" -eq 1 ] || echo s)"
  runs=$(total 's/^VKN.COM in DOSBox, \([0-9]*\) runs:.*/\1/p' "$log")
  [ "$runs" -eq 0 ] || said+="; $runs runs of VKN.COM"
  said=${said#; }
  echo "${said:-nothing counted}"
}

# stage NAME FUNCTION RERUN: runs the stage, which stops at its first
# failing command, and notes its verdict line
stages=0
stage() {
  local name=$1 function=$2 rerun=$3 log=$logs/$2.log start=$SECONDS status result=passed
  stages=$((stages + 1))
  echo "=== $name"
  set +e
  (set -e; "$function") 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    result=FAILED
    failed+=("$name")
  fi
  verdict+=("$(printf '%-11s %-7s %6s  %s' "$name" "$result" "$(since "$start")" "$(ran "$log")")")
  [ "$status" -eq 0 ] || verdict+=("$(printf '%-11s rerun alone: %s' '' "$rerun")")
}

stage native native "bash tests/all.sh --quick"
if ! $quick; then
  stage clang clangsuite "CXX=clang++ cmake -S . -B build-clang ${strict[*]} && cmake --build build-clang -j$jobs && ctest --test-dir build-clang --output-on-failure"
  stage fuzz fuzz "bash fuzz/run.sh 30"
  stage sanitizers sanitizers "cmake --build build-asan -j$jobs && ctest --test-dir build-asan --output-on-failure"
  stage packages packages "bash packaging/check-deb.sh"
  stage Windows windows "bash packaging/check-windows.sh"
  stage ARM arm "bash packaging/check-arm.sh arm64; bash packaging/check-arm.sh armhf"
  stage DOS dos "bash packaging/check-dos.sh"
fi

echo
echo "verdict:"
printf '  %s\n' "${verdict[@]}"
if [ ${#failed[@]} -eq 0 ]; then
  printf '  %-11s %-7s %6s  %s\n' all passed "$(since "$started")" "$($quick && echo 'the native suite alone (--quick)' || echo "$stages stages")"
else
  printf '  %-11s %-7s %6s  %s\n' all FAILED "$(since "$started")" "${#failed[@]} of $stages stages failed: ${failed[*]}"
  exit 1
fi
