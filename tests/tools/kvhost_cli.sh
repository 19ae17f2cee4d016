#!/usr/bin/env bash
# kvhost from the command line, as a person uses it: an application built
# with kvfix in a session of its own, a command script whose answers are
# printed, then the project's program run with an input script that types,
# clicks the button and closes the window. kvhost_cli.sh KVFIX KVHOST FICHE
set -uo pipefail
kvfix=$(realpath "$1")
kvhost=$(realpath "$2")
fiche=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KV_SESSION=$work/session
"$kvfix" session "$KV_SESSION" "C=$work/c" >/dev/null || exit 1
mkdir -p c/app
printf 'window FICHE.KVW\n' >app.txt
: >empty.txt
"$kvfix" style empty.txt c/app/KV.STY && "$kvfix" window "$fiche" c/app/FICHE.KVW &&
  "$kvfix" project app.txt c/app/APP.KVP || exit 1

failures=0
expect() {  # OUTPUT TEXT
  if [[ "$1" != *"$2"* ]]; then
    echo "FAIL: wanted \"$2\" in:"
    echo "$1"
    failures=$((failures + 1))
  fi
}

cat >commands.txt <<'END'
# a window opened and filled by the host
OUVRE/CR,C:\APP\FICHE.KVW
FENE
AFFICHE,NOM=Dupont
RECUPERE,NOM
XYZW/CR
FERME
FENE
END
out=$(cd c/app && "$kvhost" --script "$work/commands.txt" 2>&1)
expect "$out" 'FENE -> 3 number=1 contents=FICHE'
expect "$out" 'RECUPERE,NOM -> 3 text=Dupont'
expect "$out" 'FERME -> 6'
expect "$out" 'FENE -> 3 number=0 contents='

# The program: the click on OK runs its code, Alt+F4 ends the window.
cat >input.txt <<END
wait 50
click 138 154
wait 50
shot $work/shot.png
key VK_MENU+VK_F4
END
out=$("$kvhost" --input input.txt 'C:\APP\APP.KVP' 2>&1)
rc=$?
expect "$out" 'PROG,APP.KVP -> 3'
[[ $rc -eq 0 ]] || { echo "FAIL: kvhost PROJECT exited $rc"; failures=$((failures + 1)); }
[[ -s shot.png ]] || { echo "FAIL: no screenshot"; failures=$((failures + 1)); }
out=$("$kvhost" 2>&1)
expect "$out" 'usage: kvhost'

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "kvhost: scripts and programs answered as expected"
