#!/usr/bin/env bash
# Takes the screenshots of the graphical console under Xvfb with a window
# manager (openbox) running, as on a person's desktop: the navigator, the
# group and member sheets, the four wizard pages, a refused run's result
# and its log, each window driven as a person would, into a folder
# (docs/screenshots unless one is given).
#   scripts/screens.sh [FOLDER]
# The pictures show the folders a person has, not this tree's: where the
# system lets a user have a mount namespace of its own, the console's home
# is seen at /opt/sorv and the person's at /home/dba for the run.
set -euo pipefail
self="$(realpath "$0")"
cd "$(dirname "$self")/.."

# The run itself, inside the namespace when there is one: an X server of
# its own, the window manager once it manages the screen, the test that
# drives the windows, then both stopped.
take() {
  local shots="$1" zunder="$2" home="$3"
  mkdir -p "$home" "$shots"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
  export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 ZUNDER_HOME="$zunder" SORV_SCREENS_DIR="$shots"
  export SORV_SCREENS_INSTANCE="$home/sorv/DEMO"
  local run; run="$(mktemp -d)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
  local server=$!
  until [ -s "$run/display" ]; do kill -0 $server || { cat "$run/xvfb.log" >&2; return 1; }; sleep 0.05; done
  export DISPLAY=":$(head -n 1 "$run/display")"
  openbox --sm-disable --startup "touch '$run/managed'" >"$run/wm.log" 2>&1 &
  local manager=$!
  until [ -e "$run/managed" ]; do kill -0 $manager || { cat "$run/wm.log" >&2; return 1; }; sleep 0.05; done
  local status=0
  build/tests/test_gui --gtest_filter='*Screenshots*' >"$run/run.log" 2>&1 || status=$?
  kill $manager $server 2>/dev/null || true
  wait $manager $server 2>/dev/null || true
  [ $status -eq 0 ] || cat "$run/run.log" >&2
  rm -rf "$run"
  return $status
}

if [ "${1:-}" = "--in-namespace" ]; then
  # /home and /opt are the namespace's own, empty but for what is put there.
  shift
  mount -t tmpfs tmpfs /home
  mount -t tmpfs tmpfs /opt
  mkdir -p /opt/sorv
  mount --bind "$PWD/build/home" /opt/sorv
  take "$1" /opt/sorv /home/dba
  exit
fi

folder="$(realpath -m "${1:-docs/screenshots}")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target test_gui >/dev/null
mkdir -p "$folder"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
if unshare --user --map-root-user --mount true 2>/dev/null; then
  unshare --user --map-root-user --mount "$self" --in-namespace "$scratch/shots" ||
    { echo "The screenshots could not be taken; the run's output is above." >&2; exit 1; }
else
  echo "No mount namespace for this user: the pictures show this tree's and the scratch folder's paths." >&2
  take "$scratch/shots" "$PWD/build/home" "$scratch/home" ||
    { echo "The screenshots could not be taken; the run's output is above." >&2; exit 1; }
fi

# The screen is larger than the windows: keep the part they cover.
for shot in "$scratch"/shots/*.png; do
  convert "$shot" -trim +repage "$folder/$(basename "$shot")"
done
echo "Screenshots in $folder:"
ls "$folder"
