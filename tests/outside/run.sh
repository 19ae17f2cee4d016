#!/usr/bin/env bash
# Installs a build tree into a temporary prefix, builds the outside client
# against it twice (pkg-config, then the CMake package) and runs both in a
# session of their own: run.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pcdir=$(dirname "$(find "$work/prefix" -name korvan.pc | head -1)")
# The libraries the runtime loads by name lie beside it (no client links them).
libdir=$(dirname "$(find "$work/prefix" -name KVEXE416.so | head -1)")
for lib in KVSQL416 KVDB416; do
  [[ -f $libdir/$lib.so ]] || { echo "$lib.so is not installed beside KVEXE416.so" >&2; exit 1; }
done

# With pkg-config.
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -o "$work/client-pc" "$here/client.c" \
  $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs korvan korvan-qf)
# With the CMake package.
cmake -S "$here" -B "$work/cm" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cm" >/dev/null

for prog in "$work/client-pc" "$work/cm/client"; do
  session="$work/session-$(basename "$prog")"
  mkdir -p "$session/drive_c/DATA"
  echo "== $(basename "$prog")"
  KV_SESSION=$session KV_MSGBOX_ANSWERS= "$prog"
done

# The installed demonstration finds every library it loads by name in the
# installed tree, with no search path given.
echo "== kvdemo"
env -u KV_LIBPATH KV_SESSION="$work/session-demo" "$work/prefix/bin/kvdemo" >"$work/demo.out" 2>&1 ||
  { cat "$work/demo.out" >&2; exit 1; }
grep -E "^[0-9]+ of [0-9]+ steps succeeded" "$work/demo.out"
