#!/usr/bin/env bash
# The bash completions of vkn and vkncheck in FOLDER (the source tree's, or
# an unpacked package's), as bash runs them for a line typed so far: the
# options that each program's --help lists, configuration files and the
# folders on the way to them for the argument, and nothing where the
# program takes nothing more.
# Usage: completion.sh FOLDER VKN VKNCHECK
set -euo pipefail
folder=$(realpath "$1")
vkn=$(realpath "$2")
vkncheck=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir kits
touch VKN.CFG node2.cfg QUOTES.TXT HEADER.ANS kits/NODE3.CFG -- -odd.cfg
. "$folder/vkn"
. "$folder/vkncheck"

# the options of a --help text: the words that open its option lines
options() {
  "$1" --help | sed -n 's/^  \(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p' | tr -d , | tr ' ' '\n' |
    LC_ALL=C sort | tr '\n' ' '
}
vknoptions=$(options "$vkn")
checkoptions=$(options "$vkncheck")
# without --show, --as-bbs, --as-vt and --recount, once one of them is given
checkothers=$(tr ' ' '\n' <<< "$checkoptions" | grep -vx -e --show -e --as-bbs -e --as-vt -e --recount -e '' |
  tr '\n' ' ')

# offered LINE: what the completion offers for the last word of LINE (an
# empty word after a trailing space), sorted, each followed by a space
offered() {
  local line=$1 function
  read -ra COMP_WORDS <<< "$line"
  [[ $line != *' ' ]] || COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  COMPREPLY=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
}

files="-odd.cfg VKN.CFG kits node2.cfg "
fails=0
while IFS='|' read -r line want; do
  got=$(offered "$line")
  if [ "$got" != "$want" ]; then
    echo "'$line': offered '$got', not '$want'" >&2
    fails=$((fails + 1))
  fi
done << CASES
vkn -|$vknoptions
vkn --v|--version 
vkn |$files
vkn n|node2.cfg 
vkn kits/|kits/NODE3.CFG 
vkn Q|
vkn VKN.CFG |
vkn --help |
vkncheck -|$checkoptions
vkncheck --re|--recount 
vkncheck --show |
vkncheck --show 3 -|$checkothers
vkncheck --as-bbs |
vkncheck --as-vt 3 -|$checkothers
vkncheck --recount -|$checkothers
vkncheck --recount |$files
vkncheck -- -|-odd.cfg 
vkncheck -- --show |
vkncheck -- |$files
vkncheck kits/|kits/NODE3.CFG 
vkncheck VKN.CFG |
vkncheck --show 3 VKN.CFG |
vkncheck VKN.CFG -|$checkoptions
vkncheck --show 3 |$files
CASES
[ "$fails" -eq 0 ]
echo "completion: vkn and vkncheck offer the options of their --help, and configuration files"
