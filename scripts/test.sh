#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds again
# with AddressSanitizer and UndefinedBehaviorSanitizer (leak detection on)
# and runs every test again. Both runs must pass. Between them the first
# build is installed, run as an ordinary user and packaged (install-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_BUILD_TESTS=ON -DSORV_BUILD_BENCH=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
scripts/install-check.sh
# Each benchmark once at its smallest size: they build and run, nothing is timed.
scripts/bench.sh --smoke --build build

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSORV_SANITIZE=ON -DSORV_BUILD_TESTS=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
