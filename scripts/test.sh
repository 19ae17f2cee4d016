#!/usr/bin/env bash
# Builds everything and runs every test: a normal build (g++,
# RelWithDebInfo) and its tests, the Debian packages among them; a Release
# build with the tests (built, not run); the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (Debug); with clang, the
# fuzz targets under libFuzzer; then one more build type in turn (four turns
# of five with clang).
#
# Build types: g++ builds RelWithDebInfo, Release and Debug every time; the
# other combinations (g++ MinSizeRel, clang Debug, Release, MinSizeRel and
# RelWithDebInfo) are built one a run, in turn by the commit count, so that
# every type is built with both compilers over five commits at the price of
# one build a run. KV_EXTRA_BUILD=COMPILER:TYPE (g++ or clang) chooses it.
# KV_JOBS sets the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh tests
jobs=${KV_JOBS:-$(nproc)}
export KV_JOBS=$jobs

scripts/build.sh build -DKV_TESTS=ON
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

# The benchmarks' figures come from a Release build: it must build too, with
# the tests (the engine's link-time optimisation reaches the fuzz targets).
scripts/build.sh build-release -DKV_TESTS=ON -DCMAKE_BUILD_TYPE=Release

scripts/build.sh build-asan -DKV_TESTS=ON -DKV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs"

# With clang: every fuzz target builds and runs under libFuzzer with the
# archives it tests instrumented for it (a few seconds each); the rest of the
# project builds with clang in the build type of the turn below.
CC=clang CXX=clang++ KV_TARGET=fuzz_targets scripts/build.sh build-fuzz -DKV_TESTS=ON -DKV_LIBFUZZER=ON -DKV_SANITIZE=ON
ctest --test-dir build-fuzz --output-on-failure --no-tests=error -R '_fuzz$'

# One more build type in turn (see above), with the tests, built only.
turns=(g++:MinSizeRel clang:Debug clang:Release clang:MinSizeRel clang:RelWithDebInfo)
count=$(git rev-list --count HEAD 2>/dev/null || echo 0)
extra=${KV_EXTRA_BUILD:-${turns[count % ${#turns[@]}]}}
compiler=${extra%%:*}
type=${extra#*:}
echo "== the build type of this run: $compiler $type"
if [[ $compiler == clang ]]; then
  CC=clang CXX=clang++ scripts/build.sh build-extra -DKV_TESTS=ON -DCMAKE_BUILD_TYPE="$type"
else
  CC=gcc CXX=g++ scripts/build.sh build-extra -DKV_TESTS=ON -DCMAKE_BUILD_TYPE="$type"
fi
