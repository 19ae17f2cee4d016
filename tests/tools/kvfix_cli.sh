#!/usr/bin/env bash
# kvfix on a table of good and bad command lines: each row gives the exit
# status and a text that its output (standard output and error together)
# must hold. kvfix_cli.sh KVFIX
set -uo pipefail
kvfix=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "garbage" >garbage.txt
: >empty.txt
printf 'version x\n' >badversion.txt
printf 'module M\ncode\n' >noend.txt
printf 'analysis A\nfile CLIENTS\n' >analysis.txt

prog=$kvfix
# shellcheck source=tests/tools/check.sh
source "$here/check.sh"

check 2 "usage: kvfix COMMAND" 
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
mkdir lib && echo member >lib/A.TXT
printf 'MZ%062d' 0 >dos.exe
cp "$kvfix" program
cp "$kvfix" program.orig
KV_SESSION=$work/sess "$kvfix" session "$work/sess" >/dev/null
export KV_SESSION=$work/sess
check 0 "" container pack 0 lib lib.kvb
check 1 "not a program: garbage.txt" container embed garbage.txt lib.kvb
check 1 "dos.exe is a DOS or NE program" container embed dos.exe lib.kvb
check 1 "not a container: garbage.txt" container embed program garbage.txt
cmp -s program program.orig || { echo "FAIL: a refused embed changed the program"; failures=$((failures + 1)); }
check 0 "" container embed program lib.kvb
[[ $(tail -c 16 program | head -c 7) == KVBIBLI ]] || { echo "FAIL: no library trailer"; failures=$((failures + 1)); }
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
# The registration database of a session of its own.
export KV_SESSION=$work/regsession
printf 'REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.DSN]\n@="KvDessin"\n' >import.reg
check 0 "" reg set 'HKEY_CLASSES_ROOT\KvDessin\protocol\StdFileEditing\server' 'K:\KVDESSIN'
check 0 "" reg set 'HKEY_USERS\.Default\Control Panel\Colors' InfoWindow "255 255 225"
check 0 "" reg import import.reg
check 0 '@="K:\\KVDESSIN"' reg list 'HKEY_CLASSES_ROOT\KvDessin\protocol\StdFileEditing\server'
check 0 '"InfoWindow"="255 255 225"' reg list
check 0 '[HKEY_CLASSES_ROOT\.DSN]' reg list HKEY_CLASSES_ROOT
check 0 "" reg delete 'HKEY_CLASSES_ROOT\KvDessin'
check 1 'no key HKEY_CLASSES_ROOT\KvDessin' reg list 'HKEY_CLASSES_ROOT\KvDessin'
check 1 "unknown predefined key" reg set 'HKEY_NOWHERE\X' v
check 1 "is not a REGEDIT4 text" reg import garbage.txt
check 2 "usage: kvfix reg" reg frobnicate

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "kvfix: every command line answered as expected"
