#!/usr/bin/env bash
# Installs what is missing, builds, and starts the console on the embedded
# demo instance (created below the installation home on first use).
# Arguments are passed to the console: scripts/run.sh groups
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
echo "Building the console (the build's output goes to build/console-build.log)..." >&2
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_BUILD_TESTS=OFF &&
       cmake --build build -j"$(nproc)" --target sorvcon; } >build-console.log 2>&1; then
  cat build-console.log >&2
  echo "The build failed; its output is above." >&2
  exit 1
fi
mkdir -p build && mv build-console.log build/console-build.log
exec build/home/bin/sorvcon "$@"
