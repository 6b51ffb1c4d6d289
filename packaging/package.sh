# Sourced by the package checks. package BUILD-DIR makes the Debian package
# of a configured and built tree with cpack, shows its control fields and
# files, and checks it with lintian, informational tags shown: no error, no
# warning and no hardening tag, and every program whose fortify tag is
# overridden calls fortified functions. The package's path is left in $deb.
package() {
  local out=$1 report
  rm -f "$out"/velkarin_*.deb
  # the parts of a .deb take their modes from cpack's umask
  (cd "$out" && umask 022 && cpack -G DEB > /dev/null)
  deb=$(ls "$out"/velkarin_*.deb)
  echo "package: $deb"
  dpkg-deb -I "$deb" | sed -n '/Package:/,$p'
  dpkg-deb -c "$deb"
  if ! report=$(lintian --display-info --fail-on error,warning "$deb" 2> /dev/null); then
    echo "$report"
    echo "lintian: errors or warnings" >&2
    return 1
  fi
  [ -z "$report" ] || echo "$report"
  if grep -q hardening <<< "$report"; then
    echo "lintian: a hardening tag" >&2
    return 1
  fi
  # what the override of hardening-no-fortify-functions rests on: each
  # program it names calls fortified functions (lintian tags no other)
  local program root
  root=$(mktemp -d)
  dpkg-deb -x "$deb" "$root"
  for program in $(sed -n 's|^velkarin: hardening-no-fortify-functions \[\(.*\)\]$|\1|p' \
                     "$(dirname "${BASH_SOURCE[0]}")/lintian-overrides"); do
    program=$root/$program
    # grep reads all of it: under pipefail a grep -q that stops early fails
    if [ "$(readelf --dyn-syms -W "$program" | grep -c ' __[a-z]*_chk@')" -eq 0 ]; then
      echo "${program#"$root"}: no fortified call" >&2
      rm -rf "$root"
      return 1
    fi
  done
  rm -rf "$root"
  echo "lintian: no errors, warnings or hardening tags; the programs of the fortify override call fortified functions"
}

# sourcedate: the time the packages give their members, the seconds alone
sourcedate() {
  cmake -DROOT="$PWD" -P cmake/source-date.cmake | cut -d' ' -f1
}

# sourcecopy FOLDER: the sources as they are here, without the build trees
# and git's history, copied into FOLDER, every file and folder of a mode
# that umask 077 gives, for a second build to make the same package from
sourcecopy() {
  mkdir -p "$1"
  tar --exclude='./build*' --exclude=./.git -cf - . |
    (umask 077 && tar -xf - --no-same-permissions -C "$1")
}
