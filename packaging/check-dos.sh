#!/usr/bin/env bash
# Builds VKN.COM and the native vkn, runs VKN.COM in DOSBox (headless) on
# scratch kits in a mounted folder, and checks that it writes what the
# native vkn writes there: the screen, the index, the exit status and the
# console, redirected to a file (DOS text: CR LF line ends and code page
# 437 bytes, where the native console gives LF and UTF-8). All the cases
# run in one start of DOSBox. Then vkncheck's model of ANSI-BBS terminals
# is held to DOSBox's console (tests/dosbox_test.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$(date +%s%N)

cmake -S . -B build-dos --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake -DVKN_WERROR=ON > /dev/null
cmake --build build-dos
cmake -S . -B build > /dev/null
cmake --build build -j"$jobs" --target vkn > /dev/null
native=$PWD/build/vkn

work=$(mktemp -d)
[ -n "${VKN_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir "$work/dos" "$work/native"
cp build-dos/VKN.COM build-dos/SCREEN.COM build-dos/BYTES.COM "$work/dos/"
batch=$work/dos/RUN.BAT
printf '@echo off\r\n' > "$batch"
# the byte routines of the DOS build on a table of cases, and the same
# source on the C library's
printf 'BYTES.COM > BYTES.TXT\r\n' >> "$batch"
c++ -std=c++17 -O2 tests/dosbytes.cpp -o "$work/bytes"
"$work/bytes" > "$work/native/BYTES.TXT"
printf '1\r\n' > "$work/dos/ONE.TXT"

# kit NAME: a copy of the example kit for each side, in folder NAME
kit() {
  for side in dos native; do
    mkdir "$work/$side/$1"
    cp example/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work/$side/$1/"
  done
}
# edit NAME FILE COMMAND...: the same change to a file of both sides
edit() {
  local name=$1 file=$2
  shift 2
  for side in dos native; do
    (cd "$work/$side/$name" && "$@" "$file" > "$file.new" && mv "$file.new" "$file")
  done
}
# setline NAME N VALUE: line N of the configuration set to VALUE
setline() {
  edit "$1" VKN.CFG sed "$2s/^[^ ]*/$3/"
}
# run NAME ROUND [ARG]: a run in folder NAME, queued for DOSBox and made
# natively now; its console and exit status are kept as ROUND's
run() {
  local name=$1 round=$2 arg=${3:-}
  # a redirection holds for the whole if, whatever its condition: the
  # status 1 is a copy
  printf 'cd \\%s\r\necho 0 > RC%s.TXT\r\n..\\VKN.COM %s > LOG%s.TXT\r\nif errorlevel 1 copy \\ONE.TXT RC%s.TXT\r\n' \
    "$name" "$round" "$arg" "$round" "$round" >> "$batch"
  for file in QUOTE.ANS QUOTES.IDX; do
    printf 'if exist %s copy %s %s%s > NUL\r\n' "$file" "$file" "${file%%.*}" "$round.${file#*.}" >> "$batch"
  done
  local status
  status=$(cd "$work/native/$name" && $native $arg 2> /dev/null | cat > "LOG$round.TXT"; echo "${PIPESTATUS[0]}")
  echo "$status" > "$work/native/$name/RC$round.TXT"
  for file in QUOTE.ANS QUOTES.IDX; do
    [ ! -f "$work/native/$name/$file" ] ||
      cp "$work/native/$name/$file" "$work/native/$name/${file%%.*}$round.${file#*.}"
  done
}

# screen NAME [ARG]: a run on the PC's screen, by the BIOS: the files and
# the status, and what the screen shows then (SCREEN.COM reads it back);
# natively the console's transcript, which the screen must show
screen() {
  local name=$1 arg=${2:-}
  printf 'cd \\%s\r\necho 0 > RC1.TXT\r\ncls\r\n..\\VKN.COM %s\r\nif errorlevel 1 copy \\ONE.TXT RC1.TXT > NUL\r\n..\\SCREEN.COM\r\n' \
    "$name" "$arg" >> "$batch"
  for file in QUOTE.ANS QUOTES.IDX; do
    printf 'if exist %s copy %s %s1.%s > NUL\r\n' "$file" "$file" "${file%%.*}" "${file#*.}" >> "$batch"
  done
  local status
  status=$(cd "$work/native/$name" && $native $arg 2> /dev/null | cat > LOG1.TXT; echo "${PIPESTATUS[0]}")
  echo "$status" > "$work/native/$name/RC1.TXT"
  for file in QUOTE.ANS QUOTES.IDX; do
    [ ! -f "$work/native/$name/$file" ] ||
      cp "$work/native/$name/$file" "$work/native/$name/${file%%.*}1.${file#*.}"
  done
  mv "$work/native/$name/LOG1.TXT" "$work/native/$name/SHOWN.TXT"
}
# rows EXTRA < TRANSCRIPT: the 25 rows of 80 columns that show the
# transcript in code page 437 and then the line EXTRA (standard error),
# the cursor on the row after them
rows() {
  { iconv -f UTF-8 -t CP437; [ -z "${1:-}" ] || printf '%s\n' "$1"; } | awk '
    { line[n++] = $0 }
    END {
      line[n++] = ""
      for (i = n < 25 ? 0 : n - 25; i < n; i++) printf "%-80s\r\n", line[i]
      for (; i < 25; i++) printf "%80s\r\n", ""
    }'
}

# the example kit: the index made by the first run, then the quotes in turn.
# What runs that died left of the screen's and the index's temporary files
# (a day old) is removed; a younger one may be another node's and stays, and
# so do other files' temporary files and the sysop's own files
kit KIT
for name in QUOTE~.ANK QUOTES~.IDZ QUOTE~.TXA OTHER~.ANK QUOTE~.AN QUOTE.~AB; do
  touch -d '2 days ago' "$work/dos/KIT/$name"
done
touch "$work/dos/KIT/QUOTE~.AN7"
for round in 1 2 3 4; do run KIT $round; done
# the screen and the index with one name before the dot: each run's sweep
# tells their temporary files apart
kit SAME
setline SAME 6 QUOTE.IDX
touch -d '2 days ago' "$work/dos/SAME/QUOTE~.IDA" "$work/dos/SAME/QUOTE~.ANB"
touch "$work/dos/SAME/QUOTE~.ID7"
run SAME 1
run SAME 2
# after the last quote, the first again
kit WRAP
for side in dos native; do printf '34\r\n34\r\n' > "$work/$side/WRAP/QUOTES.IDX"; done
run WRAP 1
# every file with DOS line ends, and every file with Unix ones
kit CRLF
kit LF
for file in VKN.CFG QUOTES.TXT HEADER.ANS FOOTER.ANS; do
  edit CRLF "$file" sed 's/\r*$/\r/'
  edit LF "$file" sed 's/\r$//'
done
run CRLF 1
run LF 1
# the reports: a missing configuration, a colour code out of range, a
# missing footer
kit NOCFG
run NOCFG 1 MISSING.CFG
kit COLOUR
setline COLOUR 1 9
run COLOUR 1
kit NOFOOT
rm "$work"/{dos,native}/NOFOOT/FOOTER.ANS
run NOFOOT 1
# a collection of 10 MB: counted, then its last quote shown
kit BIG
quotes=27000
awk -v quotes=$quotes 'BEGIN {
  for (n = 1; n <= quotes; n++) {
    printf "Quote %d, the one of a collection of ten megabytes.\r\n", n
    for (k = 1; k <= 5; k++)
      printf "A line of its text that runs on to fill the quote, %d of five.\r\n", k
    printf "%%\r\n"
  }
}' > "$work/big.txt"
[ "$(stat -c %s "$work/big.txt")" -ge 10000000 ] || { echo "the big collection is under 10 MB" >&2; exit 1; }
kit LAST
for side in dos native; do
  cp "$work/big.txt" "$work/$side/BIG/QUOTES.TXT"
  cp "$work/big.txt" "$work/$side/LAST/QUOTES.TXT"
  printf '%d\r\n%d\r\n' $quotes $((quotes - 1)) > "$work/$side/LAST/QUOTES.IDX"
done
run BIG 1
run LAST 1
# outputs that are inputs: the screen the quote file, the index the
# configuration by another name; refused, every file kept
kit CLASH
setline CLASH 9 QUOTES.TXT
run CLASH 1
kit CLASHCFG
setline CLASHCFG 6 '.\/VKN.CFG'
run CLASHCFG 1
# configuration lines swapped on a kit that has run (natively, on both
# sides): the index or the screen names a file of another kind, refused,
# every file kept; and a last quote past 16 bits goes on at quote 1
for name in SWAP56 SWAP89; do
  kit $name
  for side in dos native; do (cd "$work/$side/$name" && $native > /dev/null); done
done
setline SWAP56 5 QUOTES.IDX
setline SWAP56 6 QUOTES.TXT
run SWAP56 1
setline SWAP89 8 QUOTE.ANS
setline SWAP89 9 FOOTER.ANS
run SWAP89 1
kit PAST16
for side in dos native; do printf '34\r\n99999\r\n' > "$work/$side/PAST16/QUOTES.IDX"; done
run PAST16 1
kit SCREEN
screen SCREEN
kit SCREENNO
screen SCREENNO MISSING.CFG
# at random: a quote in range, stored as the last shown
kit RANDOM
edit RANDOM VKN.CFG sed '10s/^0/1/'
run RANDOM 1
# --help as DOS users read it: no man, and DOS's paths
mkdir "$work/dos/HELP"
printf 'cd \\HELP\r\n..\\VKN.COM --help > HELP.TXT\r\n' >> "$batch"
printf 'cd \\\r\nexit\r\n' >> "$batch"

cat > "$work/dosbox.conf" << EOF
[sdl]
output=surface
[cpu]
cycles=max
[autoexec]
mount c "$work/dos"
c:
RUN.BAT
EOF
before=$(date +%s)
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
  dosbox -conf "$work/dosbox.conf" -noconsole -exit > "$work/dosbox.log" 2>&1 || {
  cat "$work/dosbox.log" >&2
  echo "DOSBox did not finish" >&2
  exit 1
}

after=$(date +%s)

# the DOS side's console as the native one gives it: LF line ends, UTF-8
plain() { sed 's/\r$//' "$1" | iconv -f CP437 -t UTF-8; }
fails=0
same() {
  local name=$1 file=$2 how=${3:-cmp}
  local dos=$work/dos/$name/$file there=$work/native/$name/$file
  if [ ! -e "$dos" ] && [ ! -e "$there" ]; then
    return
  fi
  if [ "$how" = console ]; then
    if ! plain "$dos" | cmp -s - "$there"; then
      echo "$name/$file: the console differs from the native one" >&2
      diff <(plain "$dos") "$there" >&2 || true
      fails=$((fails + 1))
    fi
  elif [ "$how" = status ]; then
    if [ "$(tr -d '\r ' < "$dos")" != "$(cat "$there")" ]; then
      echo "$name/$file: exit status $(tr -d '\r ' < "$dos"), natively $(cat "$there")" >&2
      fails=$((fails + 1))
    fi
  elif ! cmp "$dos" "$there"; then
    fails=$((fails + 1))
  fi
}
compare() {
  local name=$1 round=$2
  same "$name" "QUOTE$round.ANS"
  same "$name" "QUOTES$round.IDX"
  same "$name" "RC$round.TXT" status
  same "$name" "LOG$round.TXT" console
}
for round in 1 2 3 4; do compare KIT $round; done
for name in WRAP CRLF LF NOCFG COLOUR NOFOOT CLASH CLASHCFG; do compare $name 1; done
compare SAME 1
compare SAME 2
for name in CLASH CLASHCFG; do
  for file in VKN.CFG QUOTES.TXT; do
    cmp "$work/dos/$name/$file" "$work/native/$name/$file" || fails=$((fails + 1))
  done
  [ ! -e "$work/dos/$name/QUOTES.IDX" ] && [ ! -e "$work/dos/$name/QUOTE.ANS" ] ||
    { echo "$name: an output was written" >&2; fails=$((fails + 1)); }
done
compare BIG 1
compare LAST 1
compare SCREEN 1
compare SCREENNO 1
# what the screen shows: the transcript's text; the banner's rows in white
# on blue and white on magenta from edge to edge, the rest light gray,
# the closing message yellow
rows < "$work/native/SCREEN/SHOWN.TXT" | cmp - "$work/dos/SCREEN/SCREEN.TXT" || fails=$((fails + 1))
rows "vkn: MISSING.CFG: File not found" < "$work/native/SCREENNO/SHOWN.TXT" |
  cmp - "$work/dos/SCREENNO/SCREEN.TXT" || fails=$((fails + 1))
attrs=$(tr -d '\r' < "$work/dos/SCREENNO/ATTRS.TXT")
want=$(printf '1F%.0s' {1..80}; echo; printf '5F%.0s' {1..80}; echo
       for row in {3..25}; do printf '07%.0s' {1..80}; echo; done)
[ "$attrs" = "$want" ] || { echo "SCREENNO: the colours on the screen differ" >&2; fails=$((fails + 1)); }
thanks=$(grep -n "^Thank you for using VELKARIN" "$work/dos/SCREEN/SCREEN.TXT" | cut -d: -f1)
if [ -z "$thanks" ] ||
  ! sed -n "${thanks}p;$((thanks + 1))p" "$work/dos/SCREEN/ATTRS.TXT" | cut -c1-68 | grep -qx '\(0E\)*'; then
  echo "SCREEN: the closing message is not yellow" >&2
  fails=$((fails + 1))
fi
grep -q "^$quotes   Number" "$work/dos/BIG/QUOTES1.IDX" ||
  { echo "BIG: not $quotes quotes counted" >&2; fails=$((fails + 1)); }
grep -q "Quote $quotes, the one" "$work/dos/LAST/QUOTE1.ANS" ||
  { echo "LAST: not the last quote" >&2; fails=$((fails + 1)); }

# at random: the index holds the count and a quote in range, and the screen
# is that quote's, as the native vkn shows it in turn
last=$(sed -n '2s/^ *\([0-9]*\) .*/\1/p' "$work/dos/RANDOM/QUOTES1.IDX")
if [ -z "$last" ] || [ "$last" -lt 1 ] || [ "$last" -gt 34 ] ||
  ! grep -q "^   34   Number" "$work/dos/RANDOM/QUOTES1.IDX"; then
  echo "RANDOM: the index holds no quote from 1 to 34" >&2
  fails=$((fails + 1))
else
  mkdir "$work/native/TURN"
  cp example/{VKN.CFG,QUOTES.TXT,HEADER.ANS,FOOTER.ANS} "$work/native/TURN/"
  printf '34\n%d\n' $((last - 1)) > "$work/native/TURN/QUOTES.IDX"
  (cd "$work/native/TURN" && $native > /dev/null)
  cmp "$work/dos/RANDOM/QUOTE1.ANS" "$work/native/TURN/QUOTE.ANS" || fails=$((fails + 1))
  cmp "$work/dos/RANDOM/QUOTES1.IDX" "$work/native/TURN/QUOTES.IDX" || fails=$((fails + 1))
  grep -q $'^\xfe Randomly choosing quote in quote file\r$' "$work/dos/RANDOM/LOG1.TXT" ||
    { echo "RANDOM: no random choice on the console" >&2; fails=$((fails + 1)); }
  # and it is the quote that a second of the run draws: DOSBox's clock is
  # the host's local time, and the seed its calendar seconds
  zone=$(date +%z)
  offset=$(( ${zone:0:1}(10#${zone:1:2} * 3600 + 10#${zone:3:2} * 60) ))
  drawn=""
  for ((t = before - 1; t <= after + 1; t++)); do
    state=$(( ((t + offset) & 0xffff) * 22695477 + 1 & 0xffffffff ))
    drawn+=" $(( 34 * ((state >> 16) & 0x7fff) / 32768 + 1 ))"
  done
  grep -qw "$last" <<< "$drawn" ||
    { echo "RANDOM: quote $last, but the run's seconds draw$drawn" >&2; fails=$((fails + 1)); }
fi

# the native usage, then two notes of DOS's own: no man, and DOS's paths
help=$(plain "$work/dos/HELP/HELP.TXT")
if [ "$(head -n -2 <<< "$help")" != "$($native --help | head -n -2)" ] ||
  grep -q -e 'man ' -e '\./' <<< "$help" || ! grep -qF ' .\--help.' <<< "$help" ||
  ! grep -q 'VKNDOS\.TXT' <<< "$help"; then
  echo "HELP: not the native usage with DOS's notes:" >&2
  echo "$help" >&2
  fails=$((fails + 1))
fi

# the guide --help names, beside VKN.COM in the build, as DOS text
guide=build-dos/VKNDOS.TXT
if [ ! -s "$guide" ] ||
  [ "$(tr -cd '\n' < "$guide" | wc -c)" -ne "$(LC_ALL=C grep -a -c $'\r$' "$guide")" ]; then
  echo "VKNDOS.TXT: not beside VKN.COM as DOS text" >&2
  fails=$((fails + 1))
fi

cmp "$work/dos/BYTES.TXT" "$work/native/BYTES.TXT" ||
  { echo "BYTES.COM: the DOS byte routines differ from the C library's" >&2; fails=$((fails + 1)); }

# DOS text: every line end of the console CR LF
for log in "$work"/dos/*/LOG*.TXT; do
  if [ "$(tr -cd '\n' < "$log" | wc -c)" -ne "$(LC_ALL=C grep -a -c $'\r$' "$log")" ]; then
    echo "$log: a line end that is not CR LF" >&2
    fails=$((fails + 1))
  fi
done

# no temporary file of a run left anywhere, and only the leftovers a day
# old of the files the runs wrote removed
left=$(cd "$work/dos" && find . -name '*~*' | sort | tr '\n' ' ')
kept="./KIT/OTHER~.ANK ./KIT/QUOTE.~AB ./KIT/QUOTE~.AN ./KIT/QUOTE~.AN7 ./KIT/QUOTE~.TXA ./SAME/QUOTE~.ID7 "
[ "$left" = "$kept" ] ||
  { echo "temporary files: $left where $kept should be" >&2; fails=$((fails + 1)); }

# the checker's model of ANSI-BBS terminals against DOSBox's console: its
# own start of DOSBox, for screens of random kits (tests/dosbox_test.cpp)
cmake --build build -j"$jobs" --target vkn_tests > /dev/null
console=$(VKN_SCREEN_COM=$PWD/build-dos/SCREEN.COM build/tests/vkn_tests --gtest_filter='DOSBox.*' 2>&1) ||
  { echo "$console" >&2; fails=$((fails + 1)); }
grep -q '^\[       OK \] DOSBox\.' <<< "$console" ||
  { echo "$console" >&2; echo "the DOSBox console test did not run" >&2; fails=$((fails + 1)); }
grep '^[0-9]* kits' <<< "$console" || true

if [ "$fails" -ne 0 ]; then
  echo "VKN.COM: $fails differences from the native vkn" >&2
  exit 1
fi
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
echo "VKN.COM in DOSBox, $(grep -c 'VKN\.COM' "$batch") runs: the same screens, index, exit status and console as the native vkn;" \
  "the suite took $((elapsed / 1000)).$(printf '%03d' $((elapsed % 1000))) seconds"
