#!/usr/bin/env bash
# Builds the system and runs its demonstration in a session of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DKV_TESTS=OFF
export KV_SESSION=${KV_SESSION:-$PWD/build/demo-session}
build/bin/kvdemo
