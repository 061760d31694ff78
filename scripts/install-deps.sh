#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

# The graphical console and its tests under Xvfb: libwxgtk3.2-dev, libxtst-dev,
# xvfb, xauth, openbox (a window manager on the tests' X server), imagemagick (screenshots). The backup runner: libarchive-dev,
# libssl-dev. The tests' JSON parser: nlohmann-json3-dev. Benchmarks and packaging: sqlite3, dpkg-dev, fakeroot, lintian, file,
# groff-base (the manual pages are checked).
packages=(g++ cmake make binutils libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev tcl8.6-dev
          libwxgtk3.2-dev libxtst-dev xvfb xauth openbox imagemagick libarchive-dev libssl-dev nlohmann-json3-dev
          sqlite3 dpkg-dev fakeroot lintian file groff-base)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null; then
  sudo apt-get update -q
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
  exit 1
fi
