#!/usr/bin/env bash
# kvrc on a table of good and bad command lines and descriptions: each row
# gives the exit status and a text its output must hold; a refused
# description leaves no block. kvrc_cli.sh KVRC RES_FOLDER
set -uo pipefail
kvrc=$(realpath "$1")
res=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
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

prog=$kvrc
# shellcheck source=tests/tools/check.sh
source "$here/check.sh"
# A refused description leaves no block.
refused() {  # STATUS TEXT ARGS...
  check "$@"
  if [[ -e out.blk ]]; then
    echo "FAIL: kvrc ${*:3} left a block behind"
    failures=$((failures + 1))
  fi
  rm -f out.blk
}

check 0 "usage: kvrc DESCRIPTION BLOCK" --help
check 0 "kvrc 4." --version
check 2 "usage: kvrc" 
check 2 "usage: kvrc" good.rc
refused 1 "cannot read folder.rc: a folder" folder.rc out.blk
refused 1 "cannot read missing.rc" missing.rc out.blk
refused 1 "not an .ICO file the loader reads: random.bin" icon-random.rc out.blk
refused 1 "not a .CUR file the loader reads: random.bin" cursor-random.rc out.blk
refused 1 "not an .ICO file the loader reads: short.ico" icon-short.rc out.blk
refused 1 "not a .CUR file the loader reads: application.ico" cursor-icon.rc out.blk
"$kvrc" good.rc good.blk && [[ -s good.blk ]] || { echo "FAIL: kvrc good.rc made no block"; failures=$((failures + 1)); }

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "kvrc: every command line answered as expected"
