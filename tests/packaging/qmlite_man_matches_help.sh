#!/usr/bin/env bash
# Checks that `qmlite --help` and man/qmlite.1 agree: every command the help lists has an
# item under COMMANDS whose tag names the same options, and every item there is a command
# of the help.
#   qmlite_man_matches_help.sh QMLITE MANPAGE
set -uo pipefail
qmlite=$1 manpage=$2
help=$("$qmlite" --help </dev/null) || { echo "FAIL: $qmlite --help exited with $?"; exit 1; }

# "command option..." a line: from the help's "  qmlite COMMAND ..." lines, and from the tag
# line of each .TP item of COMMANDS, troff's fonts and escapes undone.
from_help=$(printf '%s\n' "$help" | sed -n 's/^  qmlite //p')
from_man=$(awk '/^\.SH COMMANDS/ { on = 1; next } /^\.SH/ { on = 0 }
                on && previous == ".TP" { print } { previous = $0 }' "$manpage" |
           sed 's/^\.B[IR]* //; s/\\f[BIR]//g; s/\\-/-/g; s/"//g')
words() {
  while read -r command rest; do
    printf '%s %s\n' "$command" "$(grep -o -- '--[a-z-]*' <<<"$rest" | sort -u | tr '\n' ' ')"
  done | sort
}
[ -n "$from_help" ] || { echo "FAIL: no commands in the help"; exit 1; }
if [ "$(words <<<"$from_help")" != "$(words <<<"$from_man")" ]; then
  echo "FAIL: the commands and options of the help (<) and of $manpage (>) differ:"
  diff <(words <<<"$from_help") <(words <<<"$from_man")
  exit 1
fi
echo "every command of qmlite --help has its item, with its options, in $manpage"
