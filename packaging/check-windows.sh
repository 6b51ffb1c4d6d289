#!/usr/bin/env bash
# Cross-compiles vkn.exe, vkncheck.exe and the tests with MinGW-w64, runs
# the tests under Wine, and checks that vkn.exe and vkncheck.exe write what
# the native ones write. The ZIP is reproducible: its members in the byte
# order of their names, each of the commit's time, and the same sources
# built in another folder make the same VKN.COM and the same ZIP.
set -euo pipefail
cd "$(dirname "$0")/.."
. packaging/package.sh
jobs=$(nproc)

export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
cleanup() {
  wineserver -k 2> /dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# a persistent server and a booted prefix, or every test waits on Wine's
# helper processes
wineserver -p
wineboot --init > /dev/null 2>&1

# VKN.COM, for the ZIP
cmake -S . -B build-dos --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake > /dev/null
cmake --build build-dos > /dev/null
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVKN_REQUIRE_TEST_TOOLS=ON -DVKN_WERROR=ON -DVKN_DOS_COM="$PWD/build-dos/VKN.COM" > /dev/null
cmake --build build-win -j"$jobs"
# Wine starts processes unreliably when many tests start them at once: at
# most four at a time, and a test whose program Wine failed to start (it
# ends at once with no output) is run once more; a real failure fails twice
ctest --test-dir build-win -j"$(( jobs < 4 ? jobs : 4 ))" --timeout 300 --output-on-failure \
  --repeat until-pass:2

read -ra emulator < build-win/emulator.txt

bash packaging/compare-runs.sh "${emulator[@]}" "$PWD/build-win/vkn.exe"

# The console as a Wine console in a terminal shows it: in an 80x25 tmux
# pane, every character whole (no U+FFFD) and no sequence shown as text, in
# colour, under NO_COLOR and under TERM=dumb, for vkn.exe and for
# vkncheck.exe --show; plain (TERM=dumb), the pane the native vkn's (in
# colour Wine's console breaks a row of 80 columns where no terminal does,
# a test program's one WriteFile of the banner too).
panekit=$(mktemp -d)
trap 'cleanup; rm -rf "$panekit"' EXIT
cp example/* "$panekit"
# pane ENV COMMAND: the pane's text, history and all, once COMMAND ended
pane() {
  local socket=vkn-wine-$$ text
  rm -f "$panekit"/{QUOTE.ANS,QUOTES.IDX}
  tmux -L "$socket" new-session -d -x 80 -y 25 -s check \
    "cd '$panekit' && env $1 WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all $2; echo '<<end>>'; sleep 60"
  for _ in $(seq 1 150); do
    text=$(tmux -L "$socket" capture-pane -p -S - -t check)
    grep -q '<<end>>' <<< "$text" && break
    sleep 0.2
  done
  tmux -L "$socket" kill-server
  grep -q '<<end>>' <<< "$text" || { echo "$1 $2 in a pane: no end after 30 seconds" >&2; return 1; }
  echo "$text"
}
# inpane ENV COMMAND TEXT: COMMAND under Wine shows TEXT, and nothing cut
inpane() {
  local text
  text=$(pane "$1" "wine $2")
  if grep -n -e $'\xef\xbf\xbd' -e '\[[0-9;]*[mHJK]' <<< "$text" >&2; then
    echo "$1 $2 in a Wine console: a character or a sequence cut in two (above)" >&2
    return 1
  fi
  grep -q -F "$3" <<< "$text" || { echo "$1 $2 in a Wine console: no \"$3\"" >&2; return 1; }
}
for conventions in COLORS=1 NO_COLOR=1 TERM=dumb; do
  inpane "$conventions" "$PWD/build-win/vkn.exe" $'\xe2\x96\xa0 Done'
  inpane "$conventions" "$PWD/build-win/vkncheck.exe --show 1" $'\xe2\x95\x9a\xe2\x95\x90'
done
# in colour Wine's console breaks a row of 80 columns where no terminal
# does (a test program's one WriteFile of the banner too): only the plain
# pane is compared
if [ "$(pane TERM=dumb "wine $PWD/build-win/vkn.exe")" != "$(pane TERM=dumb "$PWD/build/vkn")" ]; then
  echo "TERM=dumb: the Wine console's pane is not the native vkn's" >&2
  exit 1
fi
rm -rf "$panekit"
echo "Wine console: whole characters and sequences, in colour, NO_COLOR and TERM=dumb"

# The ZIP: one folder named for the version with the programs at its top,
# no Unix tree, nothing gzipped, every text with DOS line ends; unzipped
# into a scratch folder, its vkn.exe runs the example kit where it lies and
# its vkncheck.exe finds the kit clean.
rm -f build-win/velkarin-*.zip
(cd build-win && umask 022 && cpack -G ZIP > /dev/null)
zip=$(ls build-win/velkarin-*.zip)
unzipped=$(mktemp -d)
trap 'cleanup; rm -rf "$unzipped"' EXIT
(cd "$unzipped" && cmake -E tar xf "$OLDPWD/$zip")
name=$(basename "$zip" .zip)
[ "$(ls "$unzipped")" = "$name" ]
top=$unzipped/$name
echo "ZIP: $zip"
(cd "$top" && find . -type f | sed 's|^\./||' | sort)
for file in vkn.exe vkncheck.exe VKN.COM VKNDOS.TXT README.txt LICENSE.txt setup.txt vkn.txt \
  vkncheck.txt \
  example/VKN.CFG example/QUOTES.TXT example/HEADER.ANS example/FOOTER.ANS; do
  [ -f "$top/$file" ] || { echo "the ZIP has no $file" >&2; exit 1; }
done
if (cd "$top" && find . -name '*.gz' -o -name usr -o -name share -o -name bin | grep .); then
  echo "the ZIP holds a Unix tree or gzipped files" >&2
  exit 1
fi
while IFS= read -r -d '' file; do
  if [ "$(tr -cd '\n' < "$file" | wc -c)" -ne "$(LC_ALL=C grep -a -c $'\r$' "$file")" ]; then
    echo "$file: a line end that is not CR LF" >&2
    exit 1
  fi
done < <(find "$top" -type f ! -name '*.exe' ! -name '*.COM' -print0)
cmp "$top/VKN.COM" build-dos/VKN.COM
(cd "$top/example" && wine ../vkn.exe > console.txt)
cmp "$top/example/QUOTE.ANS" tests/golden/example-first.ans
report=$(cd "$top/example" && wine ../vkncheck.exe)
if grep -E ': (error|warning):' <<< "$report"; then
  echo "vkncheck.exe finds the ZIP's kit unclean" >&2
  exit 1
fi
rm "$top"/example/{QUOTE.ANS,QUOTES.IDX,console.txt}
bash packaging/compare-runs.sh --kit "$top/example" "${emulator[@]}" "$top/vkn.exe"
echo "ZIP: the Windows layout; its kit runs where it was unzipped and checks clean"

# the members in the byte order of their names, each of the sources' time
# (a ZIP keeps local time to the even second: read in UTC, within 2 s)
cmake -E tar tf "$zip" | LC_ALL=C sort -c
epoch=$(sourcedate)
timed=$(mktemp -d)
trap 'cleanup; rm -rf "$unzipped" "$timed"' EXIT
(cd "$timed" && TZ=UTC0 cmake -E tar xf "$OLDPWD/$zip")
while IFS= read -r -d '' file; do
  time=$(stat -c %Y "$file")
  if [ $((time - epoch)) -lt -2 ] || [ $((time - epoch)) -gt 2 ]; then
    echo "$file: of the time $time, not the sources' $epoch" >&2
    exit 1
  fi
done < <(find "$timed" -mindepth 1 -print0)
# built again in another folder, as a builder of a source tarball does,
# told the time
copy=$timed/elsewhere/a-folder-of-another-length
sourcecopy "$copy"
(
  cd "$copy"
  umask 077
  export SOURCE_DATE_EPOCH=$epoch
  cmake -S . -B build-dos --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake > /dev/null
  cmake --build build-dos > /dev/null
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVKN_TESTS=OFF -DVKN_DOS_COM="$PWD/build-dos/VKN.COM" > /dev/null
  cmake --build build-win -j"$jobs" > /dev/null
  # a ZIP keeps no mode of cpack's own making, so even cpack runs under 077
  cd build-win && cpack -G ZIP > /dev/null
)
cmp build-dos/VKN.COM "$copy/build-dos/VKN.COM"
cmp "$zip" "$copy/$zip"
echo "ZIP: reproducible: its members in order, of the sources' time; built again in another folder, the same VKN.COM and ZIP"
