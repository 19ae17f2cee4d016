#!/usr/bin/env bash
# kvdemo's command line and its refusal of a session it cannot prepare:
# kvdemo_cli.sh KVDEMO
set -uo pipefail
kvdemo=$(realpath "$1")
failures=0
here=$(dirname "$(realpath "$0")")
check() {  # STATUS TEXT SESSION ARGS... (the environment of `env` before them)
  local want=$1 text=$2 session=$3
  shift 3
  local out rc
  out=$(env KV_SESSION="$session" "${env[@]}" "$kvdemo" "$@" 2>&1)
  rc=$?
  if [[ $rc -ne $want || "$out" != *"$text"* ]]; then
    echo "FAIL: KV_SESSION=$session ${env[*]} kvdemo $* -> status $rc (want $want), output: ${out:0:300} (want: $text)"
    failures=$((failures + 1))
  fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/file"
printf 'move 10 10\nfrobnicate\n' >"$work/garbage.script"
printf 'wait 10\nshot %s\n' "$work/scripted.png" >"$work/good.script"
env=()

check 0 "usage: kvdemo" "$work/s" --help
check 0 "kvdemo 4." "$work/s" --version
check 2 'unknown argument "--frobnicate"' "$work/s" --frobnicate
check 1 "cannot prepare the session /proc/nope" /proc/nope
check 1 "cannot prepare the session $work/file/s" "$work/file/s"
check 0 " steps succeeded." "$work/s"

# The environment's input script and screenshot: a failure stops with a
# message; the screenshot is taken while the demonstration's window shows.
env=(KV_INPUT_SCRIPT="$work/garbage.script")
check 1 "line 2: unknown step" "$work/s"
env=(KV_INPUT_SCRIPT="$work/missing.script")
check 1 "no step was run" "$work/s"
env=(KV_SCREENSHOT=/proc/nope.png)
check 1 "KV_SCREENSHOT /proc/nope.png: the screen cannot be saved there" "$work/s"
env=(KV_SCREENSHOT="$work/shot.png" KV_INPUT_SCRIPT="$work/good.script")
check 0 " steps succeeded." "$work/s"  # status 0: every step did
for png in shot scripted; do  # the caption of the window "Clients", not the empty desktop
  colour=$(python3 "$here/png_pixel.py" "$work/$png.png" 100 52 2>&1)
  [[ $colour == 000080 ]] || { echo "FAIL: $png.png shows $colour where the window's caption is"; failures=$((failures + 1)); }
done

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "kvdemo: every command line answered as expected"
