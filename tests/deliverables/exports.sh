#!/usr/bin/env bash
# Checks that a deliverable's dynamic symbol table holds exactly the names of
# its list: exports.sh LIBRARY LIST
set -euo pipefail
lib=$1
list=$2
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | LC_ALL=C sort)
expected=$(grep -v '^#' "$list" | LC_ALL=C sort)
if [[ "$actual" != "$expected" ]]; then
  echo "exports of $(basename "$lib") differ from $(basename "$list") (< missing, > extra):"
  diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' || true
  exit 1
fi
echo "$(basename "$lib"): $(echo "$actual" | wc -l) exports, as listed"
