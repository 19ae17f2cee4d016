#!/usr/bin/env bash
# Starts an X server of its own (Xvfb, which picks a free display number
# itself, so that tests started side by side never share one; its screen
# KV_XVFB_SCREEN, 640x480x24 by default), runs a
# program under it and stops the server. Exits 77 (skipped) only when the
# server cannot start.  xvfb_test.sh PROGRAM [ARGS...]
set -u
xvfb=$(command -v Xvfb) || { echo "Xvfb is not installed: skipped"; exit 77; }
log=$(mktemp /tmp/kv-xvfb.XXXXXX)
exec {numbers}> >(cat >"$log.display")
"$xvfb" -displayfd "$numbers" -screen 0 "${KV_XVFB_SCREEN:-640x480x24}" -nolisten tcp -noreset >"$log" 2>&1 &
server=$!
exec {numbers}>&-
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log" "$log.display"' EXIT
display=""
for _ in $(seq 1 200); do
  display=$(head -n1 "$log.display" 2>/dev/null)
  [[ -n $display && -S /tmp/.X11-unix/X$display ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [[ -z $display || ! -S /tmp/.X11-unix/X$display ]]; then
  echo "Xvfb did not start: skipped"; cat "$log"; exit 77
fi
DISPLAY=":$display" "$@"
