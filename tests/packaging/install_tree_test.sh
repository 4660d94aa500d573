#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install` and checks that the
# programs land in bin/ and run, and the man page in share/man/man1/.
#   install_tree_test.sh BUILD_DIR EXPECT_QMLITE(0|1)
set -uo pipefail
build="$1"; expect_qmlite="$2"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-install.XXXXXX")"
fail() { echo "FAIL: $*"; echo "kept $prefix"; exit 1; }
cmake --install "$build" --prefix "$prefix" || fail "cmake --install failed"
[ -x "$prefix/bin/vantrel" ] || fail "bin/vantrel missing"
[ -f "$prefix/share/man/man1/vantrel.1" ] || fail "share/man/man1/vantrel.1 missing"
"$prefix/bin/vantrel" --help | grep -q '^usage: vantrel ' || fail "installed vantrel --help has no usage line"
if [ "$expect_qmlite" = 1 ]; then
  [ -x "$prefix/bin/qmlite" ] || fail "bin/qmlite missing"
fi
find "$prefix" -type f | sed "s|^$prefix/||" | sort
rm -rf "$prefix"
echo "install tree complete"
