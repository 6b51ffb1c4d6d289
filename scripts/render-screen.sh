#!/usr/bin/env bash
# Renders a screen file to a PNG picture, 80 columns in the standard 80x25
# PC font, with ansilove (Debian package ansilove).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 SCREEN.ANS PICTURE.PNG" >&2
  exit 2
fi
ansilove -q -f 80x25 -c 80 -o "$2" "$1" > /dev/null
[ -s "$2" ]
