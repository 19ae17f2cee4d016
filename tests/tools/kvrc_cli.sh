#!/usr/bin/env bash
# kvrc on a table of good and bad command lines and descriptions: each row
# gives the exit status and a text its output must hold; a refused
# description leaves no block. kvrc_cli.sh KVRC RES_FOLDER
set -uo pipefail
kvrc=$(realpath "$1")
res=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 3000 /dev/urandom >random.bin
cp "$res"/arrow.cur "$res"/application.ico .
# An icon whose image runs past the file's end.
head -c 200 application.ico >short.ico
printf 'A ICON random.bin\n' >icon-random.rc
printf 'A CURSOR random.bin\n' >cursor-random.rc
printf 'A ICON short.ico\n' >icon-short.rc
printf 'A CURSOR application.ico\n' >cursor-icon.rc
printf 'A ICON application.ico\nB CURSOR arrow.cur\nSTRINGTABLE\n1 "one"\nEND\n' >good.rc
mkdir folder.rc

failures=0
check() {  # STATUS TEXT ARGS...
  local want=$1 text=$2
  shift 2
  local out rc
  out=$("$kvrc" "$@" 2>&1)
  rc=$?
  if [[ $rc -ne $want || "$out" != *"$text"* ]]; then
    echo "FAIL: kvrc $* -> status $rc (want $want), output: $out (want: $text)"
    failures=$((failures + 1))
  fi
  if [[ $want -ne 0 && -e out.blk ]]; then
    echo "FAIL: kvrc $* left a block behind"
    failures=$((failures + 1))
  fi
  rm -f out.blk
}

check 0 "usage: kvrc DESCRIPTION BLOCK" --help
check 0 "kvrc 4." --version
check 2 "usage: kvrc" 
check 2 "usage: kvrc" good.rc
check 1 "cannot read folder.rc: a folder" folder.rc out.blk
check 1 "cannot read missing.rc" missing.rc out.blk
check 1 "not an .ICO file the loader reads: random.bin" icon-random.rc out.blk
check 1 "not a .CUR file the loader reads: random.bin" cursor-random.rc out.blk
check 1 "not an .ICO file the loader reads: short.ico" icon-short.rc out.blk
check 1 "not a .CUR file the loader reads: application.ico" cursor-icon.rc out.blk
"$kvrc" good.rc good.blk && [[ -s good.blk ]] || { echo "FAIL: kvrc good.rc made no block"; failures=$((failures + 1)); }

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "kvrc: every command line answered as expected"
