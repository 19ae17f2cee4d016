#!/usr/bin/env bash
# Builds the system and runs its demonstration in a session of its own: the
# tour of the pieces, then the demonstration application used through its
# input script (--x11: on the X display). The build's output goes to
# build/demo-build.log, named when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=$PWD/build/demo-build.log
echo "Building (the log is $log) ..."
if ! { scripts/deps.sh demo && scripts/build.sh build -DKV_TESTS=OFF; } >"$log" 2>&1; then
  echo "The build failed; the end of its log ($log):" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
export KV_SESSION=${KV_SESSION:-$PWD/build/demo-session}
exec build/bin/kvdemo "$@"
