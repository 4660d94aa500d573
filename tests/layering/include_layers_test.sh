#!/usr/bin/env bash
# Shows that include_layers.py catches what it exists to catch, on a copy of the tree: an
# include of a layer above, two file pairs that include each other (as file_system and
# file_descriptor once did), and a file outside every layer, in qmlite and in src; and an
# include of either tree from portable/, which lies below both.
#   include_layers_test.sh CHECKER SOURCE-ROOT
set -uo pipefail
checker="$1" source="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/include-layers-test.XXXXXX")"
fail() { echo "FAIL: $*"; echo "kept $work"; exit 1; }

fresh() {
  rm -rf "$work/root" && mkdir -p "$work/root/qmlite" &&
    cp -r "$source/src" "$source/portable" "$work/root/" &&
    cp -r "$source/qmlite/src" "$source/qmlite/tool" "$work/root/qmlite/"
}
# expect_fault NAME TEXT: the checker fails and prints TEXT.
expect_fault() {
  out=$(python3 "$checker" "$work/root" 2>&1) && fail "$1: passed: $out"
  grep -qF -- "$2" <<<"$out" || fail "$1: '$2' not in: $out"
}

fresh || fail "copy"
python3 "$checker" "$work/root" >/dev/null || fail "the untouched copy does not pass"

echo '#include "queue/triggers.h"' >>"$work/root/qmlite/src/base/errors.cpp"
expect_fault upward "qmlite/src/base/errors.cpp: includes queue/triggers.h, of layer 'queue' above its own 'base'"

fresh && echo '#include "platform/file_descriptor.h"' >>"$work/root/qmlite/src/platform/file_system.cpp"
expect_fault loop "qmlite: file pairs depend on each other: qmlite/src/platform/file_descriptor -> qmlite/src/platform/file_system -> qmlite/src/platform/file_descriptor"

fresh && echo '// stray' >"$work/root/qmlite/src/stray.cpp"
expect_fault unplaced "qmlite/src/stray.cpp: in no layer of qmlite"

fresh && echo '#include "startup/options.h"' >>"$work/root/src/base/log.cpp"
expect_fault src_upward "src/base/log.cpp: includes startup/options.h, of layer 'startup' above its own 'base'"

fresh && echo '#include "pump/pump.h"' >>"$work/root/src/mq/backout.cpp"
expect_fault mq_above "src/mq/backout.cpp: includes pump/pump.h, of layer 'pump' above its own 'mq'"

fresh && echo '#include "base/log.h"' >>"$work/root/portable/local_time.h"
expect_fault portable_above "portable/local_time.h: includes base/log.h, of layer 'base' above its own '../portable'"

rm -rf "$work"
echo "include_layers.py finds an upward include, a loop, an unplaced file and an include from portable/"
