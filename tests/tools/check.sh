# The rows of the command-line tables, sourced by the *_cli.sh scripts:
# `check STATUS TEXT ARGS...` runs "$prog" ARGS... and counts a failure in
# `failures` unless it ends with STATUS and its output (standard output and
# error together) holds TEXT.
failures=0
check() {
  local want=$1 text=$2
  shift 2
  local out rc
  out=$("$prog" "$@" 2>&1)
  rc=$?
  if [[ $rc -ne $want || "$out" != *"$text"* ]]; then
    echo "FAIL: $(basename "$prog") $* -> status $rc (want $want), output: $out (want: $text)"
    failures=$((failures + 1))
  fi
}
