#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian reports no error; once
# installed, the vkn on PATH writes on a copy of the example kit what the
# build tree's vkn writes; then the package is removed again. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DVKN_TESTS=OFF > /dev/null
cmake --build build-deb -j"$(nproc)" > /dev/null
rm -f build-deb/velkarin_*.deb
(cd build-deb && cpack > /dev/null)
deb=$(ls build-deb/velkarin_*.deb)
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n '/Package:/,$p'

lintian --fail-on error "$deb"
echo "lintian: no errors"

work=$(mktemp -d)
trap 'dpkg -r velkarin > /dev/null || true; rm -rf "$work"' EXIT
dpkg -i "$deb" > /dev/null
[ "$(command -v vkn)" = /usr/bin/vkn ]
man -w vkn | grep -q '/usr/share/man/man1/vkn.1.gz'

mkdir "$work/installed" "$work/built"
cp /usr/share/doc/velkarin/examples/* "$work/installed/"
cp example/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work/built/"
for run in 1 2 3; do
  (cd "$work/installed" && vkn > console.txt)
  (cd "$work/built" && "$OLDPWD/build-deb/vkn" > console.txt)
  for file in QUOTE.ANS QUOTES.IDX console.txt; do
    cmp "$work/installed/$file" "$work/built/$file"
  done
done
echo "installed vkn: the same screens, index and console as the build tree's"
