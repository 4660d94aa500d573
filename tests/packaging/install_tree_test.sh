#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install` and checks that the
# programs land in bin/ and run, their man pages (compressed) in share/man/man1/, the
# copyright and changelog in share/doc/vantrel/, and qmlite's IBM MQ tree (libmqm_r.so,
# libmqm.so and the headers) in lib/qmlite/.
#   install_tree_test.sh BUILD_DIR EXPECT_QMLITE(0|1)
set -uo pipefail
build="$1"; expect_qmlite="$2"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-install.XXXXXX")"
fail() { echo "FAIL: $*"; echo "kept $prefix"; exit 1; }
cmake --install "$build" --prefix "$prefix" || fail "cmake --install failed"
[ -x "$prefix/bin/vantrel" ] || fail "bin/vantrel missing"
for doc in share/man/man1/vantrel.1.gz share/doc/vantrel/copyright share/doc/vantrel/changelog.gz; do
  [ -f "$prefix/$doc" ] || fail "$doc missing"
done
gzip -dc "$prefix/share/man/man1/vantrel.1.gz" | cmp -s - "$(dirname "$0")/../../man/vantrel.1" ||
  fail "share/man/man1/vantrel.1.gz is not man/vantrel.1"
"$prefix/bin/vantrel" --help | grep -q '^usage: vantrel ' || fail "installed vantrel --help has no usage line"
if [ "$expect_qmlite" = 1 ]; then
  [ -x "$prefix/bin/qmlite" ] || fail "bin/qmlite missing"
  [ -f "$prefix/share/man/man1/qmlite.1.gz" ] || fail "share/man/man1/qmlite.1.gz missing"
  if [ "$(uname -s)" = Linux ]; then
    for f in lib64/libmqm_r.so lib64/libmqm.so inc/cmqc.h inc/cmqxc.h inc/cmqstrc.h; do
      [ -e "$prefix/lib/qmlite/$f" ] || fail "lib/qmlite/$f missing"
    done
    [ "$(readlink "$prefix/lib/qmlite/lib64/libmqm.so")" = libmqm_r.so ] ||
      fail "lib/qmlite/lib64/libmqm.so is not a link to libmqm_r.so"
  fi
fi
find "$prefix" -type f | sed "s|^$prefix/||" | sort
rm -rf "$prefix"
echo "install tree complete"
