#!/usr/bin/env bash
# Starts an X server of its own (Xvfb on a free display number), runs a
# program under it and stops the server. Exits 77 (skipped) only when the
# server cannot start.  xvfb_test.sh PROGRAM [ARGS...]
set -u
xvfb=$(command -v Xvfb) || { echo "Xvfb is not installed: skipped"; exit 77; }
display=""
for n in $(seq 90 190); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=$n; break; fi
done
[[ -n $display ]] || { echo "no free display number: skipped"; exit 77; }
"$xvfb" ":$display" -screen 0 640x480x24 -nolisten tcp -noreset >/tmp/kv-xvfb-$display.log 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f /tmp/kv-xvfb-$display.log' EXIT
for _ in $(seq 1 100); do
  [[ -S /tmp/.X11-unix/X$display ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -S /tmp/.X11-unix/X$display ]]; then
  echo "Xvfb did not start on :$display: skipped"; cat /tmp/kv-xvfb-$display.log; exit 77
fi
DISPLAY=":$display" "$@"
