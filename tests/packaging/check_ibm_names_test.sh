#!/usr/bin/env bash
# Shows that scripts/check-ibm-names catches what it exists to catch: on a made-up src/ tree
# it must fail and name the unknown MQ name, the qmlite references and the file that reaches
# a private qmlite header, and must not flag MQ-looking words in comments or literals; on a
# clean tree it must pass.
#   check_ibm_names_test.sh CHECKER CXX
set -uo pipefail
checker="$1"; cxx="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/check-ibm-names-test.XXXXXX")"
fail() { echo "FAIL: $*"; echo "kept $work"; exit 1; }

mkdir -p "$work/bad/mq" "$work/good/mq"
cat > "$work/bad/mq/bad.cpp" <<'CPP'
// A comment may say MQNOT_A_NAME and qmlite.
#include <cmqc.h>

#include "../../qmlite/src/platform/home.h"

const char* kText = "MQSTRING_IN_LITERAL";
MQLONG FakeReason() { return MQRC_NOT_IN_IBM_HEADER; }
const char* kEnv = "QMLITE_FAIL";
CPP
cat > "$work/good/mq/good.cpp" <<'CPP'
// Uses IBM's names only; a comment may mention qmlite and MQFAKE_NAME.
#include <cstddef>

#include <cmqc.h>

const char* kText = "MQFAKE_NAME is only text";
MQLONG Reason() { return MQRC_NO_MSG_AVAILABLE; }
MQMD Descriptor() { MQMD md = {MQMD_DEFAULT}; return md; }
CPP

out="$("$checker" --src "$work/bad" --cxx "$cxx" 2>&1)"; rc=$?
echo "$out"
[ "$rc" -eq 1 ] || fail "bad tree: exit status $rc, expected 1"
grep -q 'not an IBM MQ name: MQRC_NOT_IN_IBM_HEADER  (mq/bad.cpp:7)' <<<"$out" || fail "unknown name not listed"
grep -q 'names qmlite: #include "../../qmlite/src/platform/home.h"  (mq/bad.cpp:4)' <<<"$out" || fail "qmlite include not listed"
grep -q 'names qmlite: .*QMLITE_FAIL.*(mq/bad.cpp:8)' <<<"$out" || fail "qmlite variable not listed"
grep -q 'does not compile against IBM.s names only: mq/bad.cpp' <<<"$out" || fail "compile failure not listed"
! grep -q 'MQNOT_A_NAME\|MQSTRING_IN_LITERAL\|bad.cpp:1)' <<<"$out" || fail "comment or literal flagged"

out="$("$checker" --src "$work/good" --cxx "$cxx" 2>&1)"; rc=$?
echo "$out"
[ "$rc" -eq 0 ] || fail "good tree: exit status $rc, expected 0"
rm -rf "$work"
echo "check-ibm-names catches unknown names, qmlite references and private headers"
