#!/usr/bin/env bash
# Installs what is missing, builds, and starts the console on the embedded
# demo instance (created below the installation home on first use).
# On a display (DISPLAY set) and without a command it starts the graphical
# console sorvgui, when it could be built; otherwise the command-line
# console sorvcon, which gets the arguments: scripts/run.sh groups
#   --gui   starts sorvgui (the rest of the arguments are its options)
#   --cli   starts sorvcon even on a display
set -euo pipefail
cd "$(dirname "$0")/.."

choice=auto
case "${1:-}" in
  --gui) choice=gui; shift ;;
  --cli) choice=cli; shift ;;
esac
if [ "$choice" = auto ]; then
  choice=cli
  [ -n "${DISPLAY:-}" ] && [ $# -eq 0 ] && choice=gui
fi

scripts/install-deps.sh
echo "Building the console (the build's output goes to build/console-build.log)..." >&2
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_BUILD_TESTS=OFF &&
       cmake --build build -j"$(nproc)" --target sorvcon; } >build-console.log 2>&1; then
  cat build-console.log >&2
  echo "The build failed; its output is above." >&2
  exit 1
fi
mkdir -p build && mv build-console.log build/console-build.log

if [ "$choice" = gui ]; then
  targets="$(cmake --build build --target help)"
  if grep -qw sorvgui <<<"$targets"; then
    if cmake --build build -j"$(nproc)" --target sorvgui >>build/console-build.log 2>&1; then
      exec build/home/bin/sorvgui "$@"
    fi
    cat build/console-build.log >&2
    echo "The graphical console failed to build; its output is above." >&2
    exit 1
  fi
  echo "The graphical console is not built here (wxWidgets 3.2 was not found); starting sorvcon." >&2
fi
exec build/home/bin/sorvcon "$@"
