#!/usr/bin/env bash
# Takes the screenshots of the graphical console under Xvfb: the navigator,
# the group and member sheets and the four wizard pages, each page driven
# as a person would, into a folder (docs/screenshots unless one is given).
#   scripts/screens.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
folder="$(realpath -m "${1:-docs/screenshots}")"

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target test_gui >/dev/null
mkdir -p "$folder"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The desktop's own settings stay in the scratch folder.
HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 ZUNDER_HOME="$PWD/build/home" SORV_SCREENS_DIR="$scratch/shots" \
  xvfb-run -a build/tests/test_gui --gtest_filter='*Screenshots*' >"$scratch/run.log" 2>&1 ||
  { cat "$scratch/run.log" >&2; echo "The screenshots could not be taken; the run's output is above." >&2; exit 1; }

# The screen is larger than the windows: keep the part they cover.
for shot in "$scratch"/shots/*.png; do
  convert "$shot" -trim +repage "$folder/$(basename "$shot")"
done
echo "Screenshots in $folder:"
ls "$folder"
