#!/usr/bin/env bash
# kvdemo's command line and its refusal of a session it cannot prepare:
# kvdemo_cli.sh KVDEMO
set -uo pipefail
kvdemo=$(realpath "$1")
failures=0
check() {  # STATUS TEXT SESSION ARGS...
  local want=$1 text=$2 session=$3
  shift 3
  local out rc
  out=$(KV_SESSION=$session "$kvdemo" "$@" 2>&1)
  rc=$?
  if [[ $rc -ne $want || "$out" != *"$text"* ]]; then
    echo "FAIL: KV_SESSION=$session kvdemo $* -> status $rc (want $want), output: ${out:0:300} (want: $text)"
    failures=$((failures + 1))
  fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/file"

check 0 "usage: kvdemo" "$work/s" --help
check 0 "kvdemo 4." "$work/s" --version
check 2 'unknown argument "--frobnicate"' "$work/s" --frobnicate
check 1 "cannot prepare the session /proc/nope" /proc/nope
check 1 "cannot prepare the session $work/file/s" "$work/file/s"
check 0 " steps succeeded." "$work/s"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "kvdemo: every command line answered as expected"
