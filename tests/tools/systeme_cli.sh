#!/usr/bin/env bash
# The system functions of Sarbo that reach windows, with either runtime: a
# window built with kvfix whose buttons each send or post a message to the
# field NOM, ask the Windows version or the file selector, and write the
# answer into RES; kvhost clicks a button by its code and reads RES.
# systeme_cli.sh KVFIX KVHOST [--win32]
set -uo pipefail
kvfix=$(realpath "$1")
kvhost=$(realpath "$2")
form=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KV_SESSION=$work/session
export KV_MSGBOX_ECHO=1                 # the boxes said on the error output
export KV_FSEL_ANSWERS='C:\APP\B.TXT'   # the selector's one answer
"$kvfix" session "$KV_SESSION" "C=$work/c" >/dev/null || exit 1
mkdir -p c/app

# Each button's code: RES = "" + the function's result.
boutons=(
  'LONG|  PUSHSTR "NOM"\n  CALLBI 0x359 1\n  PUSHRES\n  PUSHI16 14\n  PUSHI16 0\n  PUSHI32 0\n  CALLBI 0x1E7 4'
  'POST|  PUSHSTR "NOM"\n  CALLBI 0x359 1\n  PUSHRES\n  PUSHI16 0x102\n  PUSHI16 120\n  PUSHI32 0\n  CALLBI 0x1E8 4'
  'TROIS|  PUSHI16 1\n  PUSHI16 14\n  PUSHI16 0\n  CALLBI 0x1E7 3'
  'VERS|  CALLBI 0x1E9 0'
  'SEL|  PUSHSTR "C:\\x5cAPP"\n  PUSHSTR "A.TXT"\n  PUSHSTR ""\n  PUSHSTR "Textes\\x09*.txt"\n  PUSHSTR "txt"\n  CALLBI 0x1EA 5'
  'SELN|  PUSHSTR ""\n  PUSHSTR ""\n  PUSHI16 1\n  PUSHSTR ""\n  PUSHSTR ""\n  CALLBI 0x1EA 5'
)
{
  printf 'window FICHE\ntitle "Fiche"\nsize 300 200\nfield NOM 60 10 150 -1 ""\nfield RES 60 50 200 -1 ""\n'
  n=0
  for b in "${boutons[@]}"; do
    printf 'button %s %d 80 36 12 "%s"\n' "${b%%|*}" $((4 + 40 * n)) "${b%%|*}"
    n=$((n + 1))
  done
  printf 'sarbo\n'
  for b in "${boutons[@]}"; do
    printf 'module %s.SOR\nvar RES none flags=ext\ncode\n  PUSHREF RES\n  PUSHSTR ""\n' "${b%%|*}"
    printf '%b\n' "${b#*|}"
    printf '  PUSHRES\n  ADD\n  ASSIGN\n  RET\nend\n'
  done
  printf 'endsarbo\n'
} >fiche.txt
: >empty.txt
printf 'window FICHE.KVW\n' >app.txt
"$kvfix" style empty.txt c/app/KV.STY && "$kvfix" window fiche.txt c/app/FICHE.KVW &&
  "$kvfix" project app.txt c/app/APP.KVP >/dev/null || exit 1

cat >commands.txt <<'END'
OUVRE/CR,C:\APP\FICHE.KVW
AFFICHE,NOM=Dupont
EXEC/CR,FICHE.LONG..CLIC
RECUPERE,RES
AFFICHE,NOM=
EXEC/CR,FICHE.LONG..CLIC
RECUPERE,RES
EXEC/CR,FICHE.POST..CLIC
RECUPERE,RES
EXEC/CR,FICHE.VERS..CLIC
RECUPERE,RES
EXEC/CR,FICHE.SEL..CLIC
RECUPERE,RES
EXEC/CR,FICHE.SEL..CLIC
RECUPERE,RES
AFFICHE,RES=-
EXEC/CR,FICHE.TROIS..CLIC
RECUPERE,RES
EXEC/CR,FICHE.SELN..CLIC
RECUPERE,RES
FERME
END
# shellcheck disable=SC2086
out=$(cd c/app && "$kvhost" $form --script "$work/commands.txt" 2>&1)
# The answers to RECUPERE,RES in order.
got=$(grep -a '^RECUPERE,RES -> ' <<<"$out" | sed 's/^RECUPERE,RES -> 3 text=//' | tr '\n' '|')
failures=0
fail() {
  echo "FAIL: $1"
  echo "$out" | sed 's/^/  | /'
  failures=$((failures + 1))
}
# SendMessage answers the window procedure's result (the text's length,
# then 0), PostMessage its success; the version is 3.1's; the selector its
# answer, then nothing once cancelled; the two faulty calls leave RES alone.
want='6|0|1|16|C:\APP\B.TXT||-|-|'
[[ $got == "$want" ]] || fail "the results were $got, not $want"
grep -a -q 'Pas assez de param.*envoy.*(SendMessage)' <<<"$out" || fail "SendMessage with three arguments was not refused"
grep -a 'fSelecteur' <<<"$out" | grep -a -q 'param.*tre 3' || fail "a title that is no text was not refused"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "systeme: the window messages, the version and the selector answered"
