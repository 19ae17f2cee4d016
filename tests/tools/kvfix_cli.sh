#!/usr/bin/env bash
# kvfix on a table of good and bad command lines: each row gives the exit
# status and a text that its output (standard output and error together)
# must hold. kvfix_cli.sh KVFIX
set -uo pipefail
kvfix=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "garbage" >garbage.txt
: >empty.txt
printf 'version x\n' >badversion.txt
printf 'module M\ncode\n' >noend.txt
printf 'analysis A\nfile CLIENTS\n' >analysis.txt

failures=0
check() {  # STATUS TEXT ARGS...
  local want=$1 text=$2
  shift 2
  local out rc
  out=$("$kvfix" "$@" 2>&1)
  rc=$?
  if [[ $rc -ne $want || "$out" != *"$text"* ]]; then
    echo "FAIL: kvfix $* -> status $rc (want $want), output: $out (want: $text)"
    failures=$((failures + 1))
  fi
}

check 0 "commands:" help
check 0 "commands:" -h
check 0 "commands:" --help
check 0 "kvfix 4." --version
check 2 'unknown command "frobnicate"' frobnicate
check 2 "usage: kvfix session" session
check 1 "drive letter must be A to Z" session s1 "1=folder"
check 1 "kind must be fixed, removable, remote or cdrom" session s2 "C=folder,weird"
check 1 "expected a letter, '=' and a folder" session s3 "C"
check 1 "cannot make /proc/nope" session /proc/nope
check 0 "" session good "C=drive_c" "A=floppy,removable"
check 1 'bad KIND "9x": expected a number 0 to 65535' container pack 9x . out.lib
check 1 'bad KIND "70000"' container pack 70000 . out.lib
check 1 "cannot read /nonexistent" container pack 10 /nonexistent out.lib
check 1 "not a container: garbage.txt" container list garbage.txt
check 1 "cannot read /nonexistent" dyn /nonexistent
check 1 "not a saved object space" dyn garbage.txt
check 1 "not a saved object space" dyn empty.txt
check 1 "cannot read /nonexistent" kvd /nonexistent out.kvd
check 1 "line 1: a name is missing" kvd garbage.txt out.kvd
check 1 "no file described" kvd empty.txt out.kvd
check 1 "cannot write /nonexistent/out.kvd" kvd analysis.txt /nonexistent/out.kvd
check 0 "" kvd analysis.txt out.kvd
check 1 "cannot write /nonexistent/memo" mmo /nonexistent/memo text
check 1 "cannot read /nonexistent" msglib 'C:\MSG.LIB' /nonexistent
check 1 "garbage.txt:1: no tab" msglib 'C:\MSG.LIB' garbage.txt
check 1 'line 1: unknown statement "garbage" (expected window' project garbage.txt out.kvp
check 1 "line 1: bad version: expected a number 0 to 65535" project badversion.txt out.kvp
check 1 'line 1: garbage: unknown statement "garbage"' window garbage.txt out.kvw
printf 'field NOM 1 2 3\n' >badfield.txt
check 1 "line 1: field: expected NAME X Y W H TEXT" window badfield.txt out.kvw
printf 'label L 0 0 -1 -1 "open\n' >quote.txt
check 1 "line 1: label: open quote" window quote.txt out.kvw
printf 'sarbo\nmodule M\n' >nosarboend.txt
check 1 "line 1: sarbo without endsarbo" window nosarboend.txt out.kvw
check 1 'line 1: garbage: unknown statement "garbage"' style garbage.txt out.sty
printf 'font Arial 12\n' >nokind.txt
check 1 "line 1: font: a field statement before any kind" style nokind.txt out.sty
printf 'button 1\nframe weird\n' >badframe.txt
check 1 "line 2: frame: expected none, line, raised or sunken" style badframe.txt out.sty
check 1 'line 1: garbage: unknown statement "garbage" (expected class' component garbage.txt out.kvc
check 1 "no module (expected: module NAME ... end)" sbasm empty.txt p
check 1 "line 1: expected: module NAME" sbasm garbage.txt p
check 1 "line 2: missing end" sbasm noend.txt p
check 1 "cannot read /nonexistent" sbdis /nonexistent
check 1 "; refused:" sbdis garbage.txt

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "kvfix: every command line answered as expected"
