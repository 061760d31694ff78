#!/usr/bin/env bash
# Builds the console and makes its Debian package, build/sorv_<version>_<arch>.deb,
# with the dependencies dpkg-shlibdeps finds in the libraries it links.
# The package's path is the last line of the output.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
rm -f build/sorv_*.deb
(cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log >&2; echo "cpack failed; its output is above." >&2; exit 1; }
ls build/sorv_*.deb
