#!/usr/bin/env bash
# Checks that scripts/install-deps installs every Debian package the build used, so a fresh
# machine can build and test: every header outside the source and build trees that the
# build read (`ninja -t deps`) and every program or library CMake found (the FILEPATH
# entries of CMakeCache.txt, less CMake's own CMAKE_* tools) is mapped to its package with
# `dpkg -S`. Fails naming each package the list lacks, and each path no package holds (put
# there by hand, so no list can bring it). The C and C++ runtime's -dev packages, which g++
# brings, are exempt.
#   install_deps_complete.sh BUILD_DIR SOURCE_DIR INSTALL_DEPS
set -euo pipefail
build=$1 source=$2 install_deps=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-complete.XXXXXX")
trap 'rm -rf "$work"' EXIT

[ -f "$build/CMakeCache.txt" ] && [ -f "$build/.ninja_deps" ] ||
  { echo "FAIL: $build is not a finished Ninja build"; exit 1; }
listed=$("$install_deps" --list) || { echo "FAIL: $install_deps --list failed"; exit 1; }

# The paths the build used, made absolute and normalised without following symbolic links
# (dpkg knows a library's link by its own name, not by its target's).
{
  (cd "$build" && ninja -t deps) | awk '/^    [^ ]/ { print $1 }'
  grep -E '^[A-Za-z0-9_.+-]+:FILEPATH=/' "$build/CMakeCache.txt" | grep -v '^CMAKE_' |
    sed 's/^[^=]*=//'
} | (cd "$build" && xargs -r -d '\n' realpath -m -s --) | sort -u > "$work/used"

# Leave out the project's own files, by logical and by physical path.
trees=()
for dir in "$source" "$build"; do
  trees+=("$(realpath -m -s -- "$dir")/" "$(realpath -m -- "$dir")/")
done
outside=()
while IFS= read -r path; do
  own=0
  for tree in "${trees[@]}"; do [[ "$path" == "$tree"* ]] && own=1; done
  [ "$own" = 1 ] || outside+=("$path")
done < "$work/used"

# "pkg[:arch][, pkg...]: path" lines for the paths dpkg knows. On a merged-/usr system a
# file may be registered under /lib, /bin or /sbin instead: ask again by that name.
owners() { [ $# -eq 0 ] || dpkg -S "$@" 2>/dev/null | grep -v '^diversion ' || true; }
path_of() { awk '{ print substr($0, index($0, ": ") + 2) }'; }
owners "${outside[@]}" > "$work/owners"
printf '%s\n' "${outside[@]}" | sort -u > "$work/outside"
path_of < "$work/owners" | sort -u > "$work/known"
unknown=()
while IFS= read -r path; do
  line=""
  case "$path" in /usr/lib/* | /usr/bin/* | /usr/sbin/*) line=$(owners "${path#/usr}") ;; esac
  if [ -n "$line" ]; then
    echo "${line%%: *}: $path" >> "$work/owners"
  else
    unknown+=("$path")
  fi
done < <(comm -23 "$work/outside" "$work/known")

is_exempt() {
  case "$1" in
    libc6-dev | linux-libc-dev | libcrypt-dev | libnsl-dev | libtirpc-dev) return 0 ;;
    libgcc-*-dev | libstdc++-*-dev) return 0 ;;
  esac
  return 1
}

status=0
reported=" "
while IFS= read -r line; do
  path=${line#*: }
  for pkg in $(tr ',' ' ' <<<"${line%%: *}"); do
    pkg=${pkg%%:*}
    is_exempt "$pkg" && continue
    grep -qxF -- "$pkg" <<<"$listed" && continue
    [[ "$reported" == *" $pkg "* ]] && continue
    reported+="$pkg "
    echo "not installed by scripts/install-deps: $pkg (the build used $path)"
    status=1
  done
done < "$work/owners"
for path in "${unknown[@]}"; do
  echo "from no Debian package: $path"
  status=1
done
[ "$status" = 0 ] &&
  echo "scripts/install-deps installs every package behind the ${#outside[@]} paths the build used"
exit "$status"
