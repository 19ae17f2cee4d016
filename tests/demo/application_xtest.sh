#!/usr/bin/env bash
# The demonstration application on an X server used through the server's
# own input: kvhost shows it in its X window with no input script of its
# own, the accounting program serves it, and xjoue plays demo/scenario.txt
# through XTest, comparing the X window's pixels at each shot with the
# headless goldens; then the invoice is checked (facture.sh).
#   application_xtest.sh SESSION BIN SOURCES
set -euo pipefail
session=$1 bin=$2 sources=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$session"
mkdir -p "$session"
run=$session/kvdemo-app
cp -r "$bin/../kvdemo-app" "$run"
cd "$run"
export KV_SESSION=$run KV_MSGBOX_ECHO=1
"$bin/kvdemo" --compta "$run/compta.pret" &
compta=$!
trap 'kill $compta 2>/dev/null || true' EXIT
for _ in $(seq 1 500); do [[ -e $run/compta.pret ]] && break; sleep 0.02; done
[[ -e $run/compta.pret ]] || { echo "the accounting program did not start"; exit 1; }
KV_DISPLAY=x11 RIRER416_SCRIPT=$sources/toupie.txt "$bin/kvhost" 'C:\KVDEMO\KVDEMO.KVP' &
host=$!
status=0
"$bin/xjoue" "$sources/scenario.txt" "$sources/golden" || status=$?
wait $host || { echo "kvhost ended with status $?"; exit 1; }
[[ $status == 0 ]] || exit $status
"$here"/facture.sh "$session"
