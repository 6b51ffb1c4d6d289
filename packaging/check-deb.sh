#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it on this
# machine: lintian reports no error, no warning and no hardening tag; the
# hardening flags of the build are Debian's; unpacked into a scratch root,
# its programs, manuals, set-up guide and bash completions are where they
# belong, the completions offer the programs' options, and its vkn
# and vkncheck write on the package's copy of the example kit what the
# native build writes. An install right after the README's first command,
# which builds vkn and vkncheck alone, works too. The package is
# reproducible: its members have the commit's time (SOURCE_DATE_EPOCH, as
# cmake/source-date.cmake finds it), and the same sources built in another
# folder, under another umask, make the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
. packaging/package.sh

cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DVKN_TESTS=OFF > /dev/null
cmake --build build-deb -j"$(nproc)" > /dev/null
package build-deb

# the values used where dpkg-buildflags is missing are its own
flags=$(cmake -DARCH="$(dpkg --print-architecture)" -P cmake/hardening.cmake)
if [ "$(sed -n 's/^dpkg: //p' <<< "$flags")" != "$(sed -n 's/^fallback: //p' <<< "$flags")" ]; then
  echo "the fallback hardening flags are not dpkg-buildflags' own:" >&2
  echo "$flags" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
for program in vkn vkncheck; do
  [ -x "$root/usr/bin/$program" ]
  MANPATH=$root/usr/share/man man -w "$program" | grep -qx "$root/usr/share/man/man1/$program.1.gz"
done
[ -f "$root/usr/share/doc/velkarin/setup.md" ]
bash tests/completion.sh "$root/usr/share/bash-completion/completions" "$root/usr/bin/vkn" \
  "$root/usr/bin/vkncheck"
# the README's first command builds the two programs alone: an install
# right after it installs what it built
cmake -S . -B build-install -DVKN_TESTS=OFF > /dev/null
cmake --build build-install -j"$(nproc)" --target vkn vkncheck > /dev/null
cmake --install build-install --prefix "$work/prefix" > /dev/null
[ -x "$work/prefix/bin/vkn" ] && [ -x "$work/prefix/bin/vkncheck" ]

bash packaging/compare-runs.sh --kit "$root/usr/share/doc/velkarin/examples" "$root/usr/bin/vkn"

# every member of the package of the sources' time: the commit's, in a git
# checkout; outside one, the newest entry of the changelog's
epoch=$(sourcedate)
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --show-toplevel > /dev/null 2>&1; then
  [ "$epoch" = "$(git log -1 --format=%ct)" ] ||
    { echo "the packages' time $epoch is not the commit's, $(git log -1 --format=%ct)" >&2; exit 1; }
fi
want=$(TZ=UTC0 date -d "@$epoch" '+%F %T')
listing=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC0 tar -tv --full-time)
if grep -v " $want \\./" <<< "$listing"; then
  echo "members of the package whose time is not $want" >&2
  exit 1
fi
# on the checkout's own file system: cpack counts the folders' own sizes
# into Installed-Size, which differ from one kind of file system to
# another (tmpfs and ext4), though not from one folder to another
copy=$PWD/build-elsewhere/a-folder-of-another-length
rm -rf build-elsewhere
trap 'rm -rf "$work" build-elsewhere' EXIT
sourcecopy "$copy"
changelog=$(sed -n 's/^ -- .*>  //p' packaging/changelog | head -n 1)
fallback=$(cd "$copy" && env -u SOURCE_DATE_EPOCH cmake -DROOT=. -P cmake/source-date.cmake)
[ "$fallback" = "$(date -d "$changelog" +%s) (packaging/changelog's newest entry)" ] ||
  { echo "outside git the packages' time is $fallback, not the changelog's $changelog" >&2; exit 1; }
# the second build as a builder of a source tarball makes it, told the time
(
  cd "$copy"
  umask 077
  export SOURCE_DATE_EPOCH=$epoch
  cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DVKN_TESTS=OFF > /dev/null
  cmake --build build-deb -j"$(nproc)" > /dev/null
  cd build-deb && umask 022 && cpack -G DEB > /dev/null
)
cmp "$deb" "$copy/build-deb/$(basename "$deb")"
echo "reproducible: the members have the time $want; built again in another folder, the same bytes"
