#!/usr/bin/env bash
# Builds the .deb with cpack into a temporary folder and checks it: it recommends
# ca-certificates; it depends on the package of every shared library that a program it
# ships needs, so that installing it brings what the programs load; its programs are
# stripped; it holds both man pages, the copyright file and the changelog; and Debian's
# lintian finds no error in it.
#   deb_package_test.sh BUILD_DIR
set -uo pipefail
build="$1"
command -v lintian >/dev/null || { echo "FAIL: lintian not found: scripts/install-deps installs it"; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-deb.XXXXXX")"
fail() { echo "FAIL: $*"; echo "kept $work"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
[ "$recommends" = ca-certificates ] || fail "Recommends is '$recommends', not ca-certificates"

# The package names of Depends, alternatives included, without versions.
names=" $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/:.*//; s/ //g' | tr '\n' ' ') "
dpkg-deb -x "$deb" "$work/root"
checked=0
for program in "$work"/root/usr/bin/*; do
  resolved=$(ldd "$program") || fail "ldd $program failed"
  for lib in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(awk -v lib="$lib" '$1 == lib && $2 == "=>" { print $3 }' <<<"$resolved")
    [ -n "$path" ] || fail "$(basename "$program") needs $lib, which does not resolve"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null ||
            dpkg -S "/usr$path" 2>/dev/null) || fail "no package holds $path"
    pkg=${owner%%: *}
    pkg=${pkg%%:*}
    [[ "$names" == *" $pkg "* ]] ||
      fail "$(basename "$program") needs $lib from $pkg, which Depends does not name"
    checked=$((checked + 1))
  done
done
[ "$checked" -gt 0 ] || fail "no program in the package needs a shared library"
echo "the .deb depends on the packages of all $checked libraries its programs need"

for program in "$work"/root/usr/bin/*; do
  file -b "$program" | grep -q ', stripped' || fail "$(basename "$program") is not stripped"
done
docs=(usr/share/man/man1/vantrel.1.gz usr/share/doc/vantrel/copyright
      usr/share/doc/vantrel/changelog.gz)
[ -e "$work/root/usr/bin/qmlite" ] && docs+=(usr/share/man/man1/qmlite.1.gz)
for doc in "${docs[@]}"; do
  [ -f "$work/root/$doc" ] || fail "/$doc missing from the package"
done
# Errors fail; warnings are shown.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian found errors"; }
cat "$work/lintian.log"
rm -rf "$work"
echo "the .deb is stripped, documented and free of lintian errors"
