#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it on this
# machine: lintian reports no error and no warning; unpacked into a scratch
# root, its vkn writes on a copy of the example kit what the build tree's
# vkn writes, and its man page is found where man looks.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DVKN_TESTS=OFF > /dev/null
cmake --build build-deb -j"$(nproc)" > /dev/null
rm -f build-deb/velkarin_*.deb
(cd build-deb && cpack > /dev/null)
deb=$(ls build-deb/velkarin_*.deb)
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n '/Package:/,$p'
dpkg-deb -c "$deb"

lintian --fail-on error,warning "$deb"
echo "lintian: no errors or warnings"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
for program in vkn vkncheck; do
  [ -x "$root/usr/bin/$program" ]
  MANPATH=$root/usr/share/man man -w "$program" | grep -qx "$root/usr/share/man/man1/$program.1.gz"
done

mkdir "$work/packaged" "$work/built"
cp "$root"/usr/share/doc/velkarin/examples/* "$work/packaged/"
cp example/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work/built/"
for run in 1 2 3; do
  (cd "$work/packaged" && "$root/usr/bin/vkn" > console.txt)
  (cd "$work/built" && "$OLDPWD/build-deb/vkn" > console.txt)
  for file in QUOTE.ANS QUOTES.IDX console.txt; do
    cmp "$work/packaged/$file" "$work/built/$file"
  done
done
(cd "$work/packaged" && "$root/usr/bin/vkncheck" > check.txt)
(cd "$work/built" && "$OLDPWD/build-deb/vkncheck" > check.txt)
cmp "$work/packaged/check.txt" "$work/built/check.txt"
echo "packaged vkn and vkncheck: the same screens, index, console and report as the build tree's"
