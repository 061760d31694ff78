#!/usr/bin/env bash
# Installs what is missing, builds, and starts the console on the embedded
# demo instance (created below the installation home on first use).
# Arguments are passed to the console: scripts/run.sh groups
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target sorvcon
exec build/home/bin/sorvcon "$@"
