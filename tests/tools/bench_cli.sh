#!/usr/bin/env bash
# The benchmarks' command lines: --help and --version answer without
# running, a bad argument is refused with status 2. bench_cli.sh PROGRAM...
# With --help-only first (the tests' helper and fuzz programs), the bad
# argument is not tried.
set -uo pipefail
failures=0
bad=1
[[ ${1:-} == --help-only ]] && { bad=0; shift; }
for prog in "$@"; do
  name=$(basename "$prog")
  out=$("$prog" --help 2>&1); rc=$?
  [[ $rc -eq 0 && "$out" == "usage: $name"* ]] || { echo "FAIL: $name --help -> $rc: ${out:0:200}"; failures=$((failures + 1)); }
  out=$("$prog" --version 2>&1); rc=$?
  [[ $rc -eq 0 && "$out" == "$name 4."* ]] || { echo "FAIL: $name --version -> $rc: ${out:0:200}"; failures=$((failures + 1)); }
  ((bad)) || continue
  out=$("$prog" not-a-number 2>&1); rc=$?
  [[ $rc -eq 2 && "$out" == *"bad argument \"not-a-number\""* ]] || { echo "FAIL: $name not-a-number -> $rc: ${out:0:200}"; failures=$((failures + 1)); }
done
if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "$# programs: every command line answered as expected"
