#!/usr/bin/env bash
# Builds everything and runs every test: first a normal build and its tests,
# a Release build, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

scripts/build.sh build -DKV_TESTS=ON
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

# The benchmarks' figures come from a Release build: it must build too.
scripts/build.sh build-release -DKV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release

scripts/build.sh build-asan -DKV_TESTS=ON -DKV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs"

# With clang: the whole project builds, and every fuzz target runs under
# libFuzzer with the archives it tests instrumented for it (a few seconds
# each).
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_TESTS=ON -DKV_LIBFUZZER=ON -DKV_SANITIZE=ON >/dev/null
  cmake --build build-fuzz -j"$jobs"
  ctest --test-dir build-fuzz --output-on-failure --no-tests=error -R '_fuzz$'
fi
