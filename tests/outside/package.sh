#!/usr/bin/env bash
# The Debian packages of a build tree: made by CPack, checked by lintian (no
# error), their control fields and stripped programs checked, then both
# unpacked into a temporary root, where the outside client and the
# demonstration run from them (run.sh --prefix): package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
runtime=$(ls "$work"/debs/korvan-runtime_*.deb)
dev=$(ls "$work"/debs/korvan-dev_*.deb)
echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$runtime" "$dev" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$runtime" "$dev" >/dev/null 2>&1 || { echo "lintian found errors" >&2; exit 1; }

fail() { echo "$*" >&2; exit 1; }
field() { dpkg-deb -f "$1" "$2"; }
[[ $(field "$runtime" Section) == libs && $(field "$dev" Section) == libdevel ]] || fail "wrong sections"
[[ $(field "$dev" Depends) == *"korvan-runtime (= "* ]] || fail "the development package does not depend on the runtime"
[[ $(field "$runtime" Suggests) == *odbc-postgresql* ]] || fail "no suggestion of odbc-postgresql"
depends=$(field "$runtime" Depends)
while read -r p _; do
  [[ -z $p || $p == \#* ]] && continue
  [[ ", $depends," == *", $p"[\ ,\(]* ]] || fail "the runtime package does not depend on $p: $depends"
done <"$here/../../scripts/packages/runtime.txt"
for deb in "$runtime" "$dev"; do
  [[ $(dpkg-deb -f "$deb" Description | wc -l) -gt 2 ]] || fail "$(basename "$deb"): no extended description"
  # The listing is read whole first: grep -q stopping at its first match
  # would break dpkg-deb's pipe, which pipefail counts as a failure.
  listing=$(dpkg-deb -c "$deb")
  grep -q "usr/share/doc/.*/copyright$" <<<"$listing" || fail "$(basename "$deb"): no copyright file"
done
listing=$(dpkg-deb -c "$runtime")
if grep -q "usr/include" <<<"$listing"; then fail "the runtime package holds headers"; fi

root=$work/root
dpkg-deb -x "$runtime" "$root"
dpkg-deb -x "$dev" "$root"
for f in "$root"/usr/bin/* "$root"/usr/lib/korvan/*.so; do
  file -L "$f" | grep -q ", stripped" || fail "not stripped: ${f#"$root"}"
done
echo "== the packages unpacked into $root/usr"
bash "$here/run.sh" --prefix "$root/usr"
