#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each for a bounded time
# (seconds, default 30), all at once. New inputs go to a scratch corpus; the
# seeds in fuzz/corpus are only read. An input that makes a harness fail is
# kept in build-fuzz/crashes, and its path is printed. One harness alone,
# once this built them (new inputs go to the first folder):
#   build-fuzz/fuzz/fuzz_index -max_total_time=30 $(mktemp -d) fuzz/corpus/index
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
CXX=clang++ cmake -S . -B build-fuzz -DVKN_FUZZ=ON -DVKN_TESTS=OFF -DVKN_WERROR=ON > /dev/null
cmake --build build-fuzz -j"$(nproc)" > /dev/null
crashes=$PWD/build-fuzz/crashes
mkdir -p "$crashes"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -ra harnesses < build-fuzz/fuzz/harnesses.txt
pids=()
for harness in "${harnesses[@]}"; do
  mkdir -p "$work/$harness"
  build-fuzz/fuzz/fuzz_$harness -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$crashes/$harness-" "$work/$harness" "$PWD/fuzz/corpus/$harness" \
    > "$work/$harness.log" 2>&1 &
  pids+=("$!")
done
failed=0
for i in "${!harnesses[@]}"; do
  harness=${harnesses[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$harness: $(grep -E '^Done' "$work/$harness.log")"
  else
    echo "fuzz_$harness FAILED:"
    tail -n 40 "$work/$harness.log"
    for crash in "$crashes/$harness"-*; do
      [ -e "$crash" ] && echo "failing input kept: $crash (rerun: build-fuzz/fuzz/fuzz_$harness $crash)"
    done
    failed=1
  fi
done
exit $failed
