#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each for a bounded time
# (seconds, default 30), all at once. New inputs go to a scratch corpus; the
# seeds in fuzz/corpus are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
CXX=clang++ cmake -S . -B build-fuzz -DVKN_FUZZ=ON -DVKN_TESTS=OFF > /dev/null
cmake --build build-fuzz -j"$(nproc)" > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for harness in config index quotes copy; do
  mkdir -p "$work/$harness"
  build-fuzz/fuzz/fuzz_$harness -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$work/$harness-" "$work/$harness" "fuzz/corpus/$harness" \
    > "$work/$harness.log" 2>&1 &
  pids+=("$!")
done
failed=0
i=0
for harness in config index quotes copy; do
  if wait "${pids[$i]}"; then
    echo "fuzz_$harness: $(grep -E '^Done' "$work/$harness.log")"
  else
    echo "fuzz_$harness FAILED:"
    tail -n 40 "$work/$harness.log"
    for crash in "$work/$harness"-*; do
      [ -e "$crash" ] && { echo "input: $crash"; od -An -c "$crash" | head -20; }
    done
    failed=1
  fi
  i=$((i + 1))
done
exit $failed
