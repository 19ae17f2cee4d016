#!/usr/bin/env bash
# The debugger link facing a debugger that misbehaves: a program built with
# kvfix starts under the debugger, and the runtime starts dbgpair in its
# place, which never answers the start, answers it and then takes nothing,
# begins a text and never finishes it, or writes a hostile block. Each time
# the program must run on to its end, and nothing more be posted once the
# link is dead.
# dbg_lien.sh KVFIX KVHOST DBGPAIR [--win32]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvfix=$(realpath "$1")
kvhost=$(realpath "$2")
pair=$(realpath "$3")
form=${4:-}
work=$(mktemp -d)
host=""
cleanup() {
  [[ -n $host ]] && kill "$host" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
# shellcheck source=dbg_session.sh
. "$here/dbg_session.sh"
dbg_session "$kvfix" "$pair" || exit 1
cat >app.txt <<'END'
debugger
sarbo
module <PROGRAMME>.INP
var N int
var T int dims=3
code
.line 1
  PUSHREF N
  PUSHI16 5
  ASSIGN
.line 2
  PUSHREF N
  PUSHI16 6
  ASSIGN
.line 3
  RET
end
endsarbo
END
"$kvfix" project app.txt c/app/APP.KVP >/dev/null || exit 1
# The program asks, once it has run, the runtime's last error context.
printf 'PROG,C:\\APP\\APP.KVP\nDFTO\n' >commands.txt

failures=0
fail() {
  echo "FAIL ($part): $1"
  sed 's/^/  out | /' out.txt
  sed 's/^/  dbg | /' journal.txt
  failures=$((failures + 1))
}

# Runs the program with the faulty debugger playing `part`.
run() {
  part=$1
  : >journal.txt
  export DBGPAIR=$part DBGPAIR_JOURNAL=$work/journal.txt
  # shellcheck disable=SC2086
  timeout 90 "$kvhost" $form --script commands.txt >out.txt 2>&1
  rc=$?
  # the debugger notes its end once the runtime has let the block go
  for _ in $(seq 400); do grep -q '^fin seq=' journal.txt && break; sleep 0.05; done
  [[ $rc -eq 0 ]] || fail "kvhost ended with $rc"
  grep -q '^PROG,C:\\APP\\APP.KVP -> 3' out.txt || fail "the program did not run to its end"
  grep -q '^fin seq=' journal.txt || fail "the debugger never saw the runtime let the block go"
  # the Win32 block is named for the process and the client, not shared
  if [[ -n $form ]]; then
    grep -q '^xch=KVDEBUG\.DLG\.[0-9][0-9]*\.[0-9][0-9]*$' journal.txt || fail "the mapping's name is not the client's own"
  fi
  sed -i '/^xch=/d' journal.txt
}

# Never answering the start: the runtime gives up after its wait, says it
# could not start the debugger, and runs the program without it.
run muet
grep -q 'Impossible de lancer le debugger' out.txt || fail "the failed start was not said"
[[ $(cat journal.txt) == "fin seq=0" ]] || fail "the runtime posted to a debugger that never answered"

# Answering the start, then taking nothing: the first post is never taken,
# the link dies after its time-out, and nothing more is posted.
run fige
[[ $(cat journal.txt) == "fin seq=1" ]] || fail "the runtime went on posting on a dead link"

# A text begun and never finished: the runtime stops waiting for it and
# posts nothing more (five texts up to its wait for a command).
run moitie
[[ $(tail -n 1 journal.txt) == "fin seq=5" ]] || fail "the runtime went on posting after an unfinished text"
[[ $(sed -n 5p journal.txt) == "ACT=STATE+" ]] || fail "the runtime did not wait for a command"

# A hostile block: the words and the text are taken within the block (the
# command whose last letter lies past 1,024 characters is no command), a
# line out of range is none (TLIG then runs to line 1, already passed), and
# indexes out of range read nothing.
run hostile
after=$(sed -n '/^ACT=STATE+$/,$p' journal.txt | grep -v '^fin seq=' | grep -v '^ACT=STATE0$' | tr '\n' '|')
[[ $after == "ACT=STATE+|????|????|ACT=STATE-|ACT=QUIT|" ]] || fail "the hostile block was not handled within bounds: $after"
[[ $(grep -c '^LIG=' journal.txt) -eq 1 ]] || fail "the program stopped again"
grep -q '^DFTO -> 3' out.txt || fail "the program's context could not be read after it"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "dbg_lien: the link outlived each faulty debugger"
