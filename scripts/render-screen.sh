#!/usr/bin/env bash
# Renders a screen file to a PNG picture as a caller's terminal shows it:
# 80 columns by ROWS (default 25) in the PC's VGA font. Builds vknrender in
# build/ first; it needs Debian libvterm-dev, libpng-dev and console-data.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 SCREEN.ANS PICTURE.PNG [ROWS]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" > /dev/null
cmake --build "$root/build" --target vknrender > /dev/null
"$root/build/tests/vknrender" "$@"
