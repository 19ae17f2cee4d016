#!/usr/bin/env bash
# The debugger as a person uses it at a terminal: a program built with kvfix
# starts under the debugger (kvhost runs its project; the runtime starts
# kvdbg, which reads commands from the terminal they share), is stopped,
# stepped in each mode, read and changed; then interrupted, left to go on,
# and left by a debugger that is killed. With --fenetre, the debugger's
# window instead, driven by its own input script: stepped, read, assigned,
# run to a line, its screenshots compared with the goldens beside this
# script (KV_UPDATE_GOLDENS=1 rewrites them); then interrupted after a
# double click, and left by Quitter.
# kvdbg_cli.sh KVFIX KVHOST KVDBG [--win32] [--fenetre]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvfix=$(realpath "$1")
kvhost=$(realpath "$2")
kvdbg=$(realpath "$3")
form="" fenetre=""
for a in "${@:4}"; do
  case $a in
    --win32) form=--win32 ;;
    --fenetre) fenetre=1 ;;
  esac
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
# shellcheck source=dbg_session.sh
. "$here/dbg_session.sh"
dbg_session "$kvfix" "$kvdbg" || exit 1
cat >app.txt <<'END'
debugger
sarbo
module <PROGRAMME>.INP
var N int
var T int dims=3
var DOUBLE none flags=ext
code
.line 1
  PUSHREF N
  PUSHI16 5
  ASSIGN
.line 2
  PUSHREF N
  MARKNEW
  PUSHVAL_I N
  CALL DOUBLE 1
  ASSIGN
.line 3
  PUSHREF N
  PUSHVAL_I N
  PUSHI16 1
  ADD_I
  ASSIGN
.line 4
  PUSHREF N
  PUSHVAL_I N
  PUSHI16 1
  ADD_I
  ASSIGN
.line 5
  RET
end
module DOUBLE
var X int flags=param
code
.line 10
  PUSHVAL_I X
  PUSHI16 2
  MUL_I
  SETRES
.line 11
  RET
end
endsarbo
END
"$kvfix" project app.txt c/app/APP.KVP >/dev/null || exit 1

failures=0
fail() {
  echo "FAIL: $1"
  [[ -f out.txt ]] && sed 's/^/  | /' out.txt
  failures=$((failures + 1))
}

# The program under the debugger, its terminal a pipe and a file; kvhost
# runs the project, or the arguments given.
seen=0
start() {
  local args=("$@")
  ((${#args[@]})) || args=('C:\APP\APP.KVP')
  rm -f in out.txt
  mkfifo in
  : >out.txt
  seen=0
  # shellcheck disable=SC2086
  "$kvhost" $form "${args[@]}" <in >out.txt 2>&1 &
  host=$!
  pids+=("$host")
  exec 3>in
}
# The next line of the output, after those matched so far, that holds TEXT.
next() {
  for _ in $(seq 1200); do
    local n
    n=$(tail -n +$((seen + 1)) out.txt | grep -n -F -m1 -- "$1" | cut -d: -f1)
    if [[ -n "$n" ]]; then
      seen=$((seen + n))
      return 0
    fi
    sleep 0.025
  done
  fail "no \"$1\" after line $seen"
  return 1
}
say() { echo "$1" >&3; }
# Waits up to a minute for the program's end (a loaded machine running the
# sanitizer build starts both processes slowly); its status in $rc.
finish() {
  exec 3>&-
  local t=0
  while kill -0 "$host" 2>/dev/null && ((t < 1200)); do sleep 0.05; t=$((t + 1)); done
  if kill -0 "$host" 2>/dev/null; then
    fail "the program did not end"
    kill "$host"
  fi
  wait "$host"
  rc=$?
}

# The debugger's window as a person uses it: keys and clicks from its own
# script (the runtime, which starts it, runs none), screenshots at each
# point compared with the goldens.
fenetre_test() {
  export KVDBG_FORME=fenetre KVDBG_SCRIPT=$work/dbg.script
  sed "s|@W@|$work|g" "$here/kvdbg_fenetre.script" >"$KVDBG_SCRIPT"
  start
  finish
  [[ $rc -eq 0 ]] || fail "the program under the debugger's window ended with $rc"
  for shot in trace affecte ligne; do
    local golden=$here/golden/kvdbg_$shot.png
    if [[ ! -f $work/$shot.png ]]; then
      fail "no screenshot $shot"
    elif [[ -n ${KV_UPDATE_GOLDENS:-} ]]; then
      cp "$work/$shot.png" "$golden"
    elif ! cmp -s "$work/$shot.png" "$golden"; then
      cp "$work/$shot.png" "/tmp/kvdbg_$shot.png"
      fail "screenshot $shot differs from its golden (kept as /tmp/kvdbg_$shot.png)"
    fi
  done
  # Its other ways out, each in a run of its own: a line double-clicked is
  # run to, where F2 interrupts the run (the host reads the line of the
  # interruption next); Quitter leaves the program to go on to its end.
  printf 'PROG,C:\\APP\\APP.KVP\nDFTO\n' >commands.txt
  printf 'wait 800\ndblclick 200 204\nwait 300\nkey VK_F2\n' >"$KVDBG_SCRIPT"
  start --script commands.txt
  finish
  grep -a '^DFTO -> 3' out.txt | grep -q -a 'text=3,,<PROGRAMME>.INP,Interruption' ||
    fail "F2 after a double click on line 3 did not interrupt the run there"
  printf 'wait 800\nclick 535 62\n' >"$KVDBG_SCRIPT"
  start --script commands.txt
  finish
  grep -q 'PROG,C:\\APP\\APP.KVP -> 3' out.txt || fail "the program did not go on after Quitter"
  unset KVDBG_FORME KVDBG_SCRIPT
}

if [[ -n $fenetre ]]; then
  fenetre_test
else
# Stopped at the first instruction; each stepping mode; values read,
# assigned and used; an element assigned and watched; run to a line.
start
next 'stop 1 <PROGRAMME>.INP'
say over && next 'stop 2 <PROGRAMME>.INP'
say trace && next 'stop 10 DOUBLE.PRO'
say stack && next 'stack DOUBLE.PRO < <PROGRAMME>.INP'
say 'watch X' && next '= 5'
say return && next 'stop 2 <PROGRAMME>.INP'
say over && next 'stop 3 <PROGRAMME>.INP'
say 'watch +N' && next '= 10'
say 'set N=100'
say over && next 'stop 4 <PROGRAMME>.INP'
say 'watch N' && next '= 101'
# Assigned through the language's conversions: a text that is no number
# gives 0, a real its whole part; a value too large for the variable is
# refused with the language's own error, the variable kept and the run
# going on to a good end.
say 'set N=abc'
say 'watch N' && next '= 0'
say 'set N=12.7'
say 'watch N' && next '= 12'
say 'set N=99999' && next 'Trop de chiffres'
say 'watch N' && next '= 12'
say 'set N=101'
say 'set T[2]=7'
say 'watch T[2]' && next '= 7'
say 'watch T[4]' && next '= ????'
say 'watch NOTHING' && next '= ????'
say 'watch N=3' && next '? watch'
# Texts the block cannot hold are refused whole, never cut.
say "watch $(printf 'N%.0s' $(seq 1100))" && next '? too long'
say "set N=$(printf '9%.0s' $(seq 1100))" && next '? too long'
say 'watch N' && next '= 101'
say 'line 5' && next 'stop 5 <PROGRAMME>.INP'
say run && next 'end'
finish
[[ $rc -eq 0 ]] || fail "the program ended with $rc"

# Stepping over a call does not stop inside it. Interrupted, the run ends
# with the user's interruption as the last error, which the host reads next.
printf 'PROG,C:\\APP\\APP.KVP\nDFTO\n' >commands.txt
start --script commands.txt
next 'stop 1 <PROGRAMME>.INP'
say over && next 'stop 2'
say over && next 'stop 3 <PROGRAMME>.INP'
say 'watch N' && next '= 10'
say interrupt
finish
grep -q 'stop 10' out.txt && fail "stepping over stopped inside the call"
grep -q 'stop 4' out.txt && fail "the interrupted program went on"
grep -q 'PROG,C:\\APP\\APP.KVP -> 4' out.txt || fail "the interruption was not reported as the start's failure"
grep -a '^DFTO -> 3' out.txt | grep -q -a 'Interruption demand' || fail "the last error was not the user's interruption"

# The debugger leaves: the program goes on to its end.
start
next 'stop 1 <PROGRAMME>.INP'
say quit
finish
[[ $rc -eq 0 ]] || fail "the program left by its debugger ended with $rc"

# The debugger killed at a stop: the runtime finds the link dead and the
# program goes on.
start
next 'stop 1 <PROGRAMME>.INP'
dbg=$(pgrep -P "$host" | head -1)
if [[ -n "$dbg" ]]; then
  kill -9 "$dbg"
  finish
  [[ $rc -eq 0 ]] || fail "the program whose debugger died ended with $rc"
else
  fail "no debugger process under the program"
  finish
fi


# A program with a window: once its code has run and the window waits for
# its user, the debugger is told so.
mkdir -p c/fen
: >empty.txt
cat >fiche.txt <<'END'
window FICHE
title "Fiche"
size 200 80
field NOM 10 10 100 -1 ""
sarbo
module FENETRE.INF
var NOM none flags=ext
code
.line 1
  PUSHREF NOM
  PUSHSTR "Dupont"
  ASSIGN
.line 2
  RET
end
endsarbo
END
printf 'debugger\nwindow FICHE.KVW\n' >fen.txt
"$kvfix" style empty.txt c/fen/KV.STY && "$kvfix" window fiche.txt c/fen/FICHE.KVW &&
  "$kvfix" project fen.txt c/fen/FEN.KVP >/dev/null || exit 1
rm -f in out.txt
mkfifo in
: >out.txt
seen=0
# shellcheck disable=SC2086
"$kvhost" $form 'C:\FEN\FEN.KVP' <in >out.txt 2>&1 &
host=$!
pids+=("$host")
exec 3>in
next 'stop 1 FENETRE.INF'
# The field as the window engine gives its value, before and after the code
# first names it.
say 'watch NOM' && next '= ""'
say over && next 'stop 2 FENETRE.INF'
say 'watch NOM' && next '= "Dupont"'
say run && next 'idle'
kill "$host" 2>/dev/null
exec 3>&-

# An object's member watched: the class comes from a compiled component of
# the project's test list (test mode, the project folder from REP).
mkdir -p c/obj
cat >compte.txt <<'END'
class COMPTE
set CONSTRUCTOR 1
sarbo
module COMPTE.INF
class COMPTE
  member MONTANT int public
endclass
code
 RET
end
module CONSTRUCTOR.PRO flags=1
var COMPTE class flags=ext
var MONTANT int
code
  CTORPARTS COMPTE
  PUSHTHIS
  MEMBER MONTANT 1
  PUSHI16 42
  ASSIGN
  RET
end
endsarbo
END
cat >obj.txt <<'END'
debugger
testlist .\COMPTE.KVC
sarbo
module <PROGRAMME>.INP
var COMPTE class flags=ext
var OB obj stock=0xFFFF len=1
code
.line 1
  CTOR OB COMPTE
.line 2
  DTOR OB
  RET
end
endsarbo
END
"$kvfix" component compte.txt c/obj/COMPTE.KVC >/dev/null && "$kvfix" project obj.txt c/obj/OBJ.KVP >/dev/null || exit 1
printf '[KORVAN]\r\nDllModeTest=OUI\r\nRepExe=C:\\BIN\\\r\nREP=C:\\OBJ\r\n' >c/WINDOWS/WIN.INI
rm -f in out.txt
mkfifo in
: >out.txt
seen=0
# shellcheck disable=SC2086
"$kvhost" $form 'C:\OBJ\OBJ.KVP' <in >out.txt 2>&1 &
host=$!
pids+=("$host")
exec 3>in
next 'stop 1 <PROGRAMME>.INP'
say over && next 'stop 2 <PROGRAMME>.INP'
say 'watch OB:MONTANT' && next '= 42'
say 'set OB:MONTANT=5'  # a member is only read
say 'watch OB:MONTANT' && next '= 42'
say run && next 'end'
finish
[[ $rc -eq 0 ]] || fail "the program with an object ended with $rc"
fi

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "kvdbg: the program was stopped, stepped, read and changed as asked"
