# Sourced by the package checks. package BUILD-DIR makes the Debian package
# of a configured and built tree with cpack, shows its control fields and
# files, and checks it with lintian, informational tags shown: no error, no
# warning and no hardening tag. The package's path is left in $deb.
package() {
  local out=$1 report
  rm -f "$out"/velkarin_*.deb
  (cd "$out" && cpack -G DEB > /dev/null)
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
  echo "lintian: no errors, warnings or hardening tags"
}
