#!/usr/bin/env bash
# Shows that install_deps_complete.sh catches what it exists to catch: a small Ninja build
# whose source includes <sqlite3.h> and whose CMake finds groff must fail against a package
# list without libsqlite3-dev and groff-base, naming both, and must name a header that no
# package holds; the C runtime's headers and the project's own header are never named.
# Given a list with both packages, only the hand-made header is left.
#   install_deps_complete_test.sh CHECKER
set -uo pipefail
checker="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/install-deps-complete-test.XXXXXX")"
fail() { echo "FAIL: $*"; echo "kept $work"; exit 1; }

mkdir -p "$work/src" "$work/handmade"
echo '#define HANDMADE 1' > "$work/handmade/handmade.h"
echo '#define LOCAL 1' > "$work/src/local.h"
cat > "$work/src/planted.c" <<'C'
#include <stdio.h>
#include <sqlite3.h>
#include <handmade.h>
#include "local.h"
int planted(void) { return sqlite3_libversion_number() + HANDMADE + LOCAL; }
C
cat > "$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(planted C)
find_program(PLANTED_GROFF groff REQUIRED)
add_library(planted OBJECT planted.c)
target_include_directories(planted PRIVATE "$work/handmade")
CMAKE
cmake -S "$work/src" -B "$work/src/build" -G Ninja >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/src/build" >>"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; fail "the planted build does not build"; }

# Package lists as scripts/install-deps --list prints them.
list() {
  local name=$1; shift
  printf '#!/bin/sh\nprintf "%%s\\n" %s\n' "$*" > "$work/deps-$name"
  chmod +x "$work/deps-$name"
}
list short cmake ninja-build g++
list full cmake ninja-build g++ libsqlite3-dev groff-base

out="$("$checker" "$work/src/build" "$work/src" "$work/deps-short" 2>&1)"; rc=$?
echo "$out"
[ "$rc" -eq 1 ] || fail "short list: exit status $rc, expected 1"
grep -q '^not installed by scripts/install-deps: libsqlite3-dev (the build used /usr/include/sqlite3.h)$' <<<"$out" ||
  fail "the planted include's package is not named"
grep -q '^not installed by scripts/install-deps: groff-base (the build used /usr/bin/groff)$' <<<"$out" ||
  fail "the found program's package is not named"
grep -qx "from no Debian package: $work/handmade/handmade.h" <<<"$out" || fail "hand-made header not named"
! grep -q 'libc6-dev\|local.h' <<<"$out" || fail "an exempt package or the project's own header named"

out="$("$checker" "$work/src/build" "$work/src" "$work/deps-full" 2>&1)"; rc=$?
echo "$out"
[ "$rc" -eq 1 ] || fail "full list: exit status $rc, expected 1 for the hand-made header"
[ "$(grep -c . <<<"$out")" -eq 1 ] || fail "full list: more than the hand-made header named"
rm -rf "$work"
echo "install_deps_complete.sh names unlisted packages and hand-made files, and nothing else"
