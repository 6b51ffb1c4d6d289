#!/usr/bin/env bash
# The example kit's screen renders to a picture 80 columns of 8 pixels wide.
set -euo pipefail
vkn=$1
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/example/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work"
(cd "$work" && "$vkn" > /dev/null)
"$root/scripts/render-screen.sh" "$work/QUOTE.ANS" "$work/screen.png"
signature=$(head -c 8 "$work/screen.png" | od -An -tx1 | tr -d ' \n')
width=$(od -An -j16 -N4 -tu1 "$work/screen.png" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
height=$(od -An -j20 -N4 -tu1 "$work/screen.png" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
[ "$signature" = 89504e470d0a1a0a ] || { echo "not a PNG: $signature"; exit 1; }
[ "$width" -eq 640 ] || { echo "width $width, expected 640"; exit 1; }
[ "$height" -ge 16 ] && [ $((height % 16)) -eq 0 ] || { echo "height $height"; exit 1; }
echo "rendered $width x $height"
