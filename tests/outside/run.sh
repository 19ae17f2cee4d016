#!/usr/bin/env bash
# Builds the outside client against an installed tree twice (pkg-config,
# then the CMake package) and runs both in a session of their own, then the
# installed demonstration: run.sh BUILD_DIR (installed into a temporary
# prefix first) or run.sh --prefix PREFIX (a tree installed already).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ $1 == --prefix ]]; then
  prefix=$(realpath "$2")
else
  prefix=$work/prefix
  cmake --install "$1" --prefix "$prefix" >/dev/null
fi
pcdir=$(dirname "$(find "$prefix" -name korvan.pc | head -1)")
# The libraries the runtime loads by name lie beside it (no client links them).
libdir=$(dirname "$(find "$prefix" -name KVEXE416.so | head -1)")
for lib in KVSQL416 KVDB416; do
  [[ -f $libdir/$lib.so ]] || { echo "$lib.so is not installed beside KVEXE416.so" >&2; exit 1; }
done

# The installed debugger runs from the tree (its libraries by its rpath).
env -u KV_LIBPATH "$prefix/bin/kvdbg" --version >/dev/null || { echo "the installed kvdbg does not run" >&2; exit 1; }
# So does the reindex tool, with its windows' library appended to it.
env -u KV_LIBPATH "$prefix/bin/KVNDX416" --version >/dev/null || { echo "the installed KVNDX416 does not run" >&2; exit 1; }
[[ $(tail -c 16 "$prefix/bin/KVNDX416" | head -c 7) == KVBIBLI ]] ||
  { echo "the installed KVNDX416 carries no library" >&2; exit 1; }

# With pkg-config.
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -o "$work/client-pc" "$here/client.c" \
  $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs korvan korvan-qf korvan-fic)
# With the CMake package.
cmake -S "$here" -B "$work/cm" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cm" >/dev/null

for prog in "$work/client-pc" "$work/cm/client"; do
  session="$work/session-$(basename "$prog")"
  mkdir -p "$session/drive_c/DATA"
  echo "== $(basename "$prog")"
  KV_SESSION=$session KV_MSGBOX_ANSWERS= "$prog"
done

# The installed demonstration finds every library it loads by name in the
# installed tree, with no search path given, and names this tree's paths.
echo "== kvdemo"
env -u KV_LIBPATH KV_SESSION="$work/session-demo" "$prefix/bin/kvdemo" >"$work/demo.out" 2>&1 ||
  { cat "$work/demo.out" >&2; exit 1; }
grep -E "^[0-9]+ of [0-9]+ steps succeeded" "$work/demo.out"
if grep -q "build/bin\|scripts/test.sh" "$work/demo.out"; then
  echo "the installed kvdemo points into a build tree:" >&2
  grep "build/bin\|scripts/test.sh" "$work/demo.out" >&2
  exit 1
fi
