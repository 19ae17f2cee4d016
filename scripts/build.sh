#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh DIR [cmake options...]
# KV_JOBS sets the parallel jobs (default: every processor); KV_TARGET builds
# that target alone (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j"${KV_JOBS:-$(nproc)}" ${KV_TARGET:+--target "$KV_TARGET"}
