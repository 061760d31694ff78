#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

# The graphical console and its tests under Xvfb: libwxgtk3.2-dev, libxtst-dev,
# xvfb, xauth, openbox (a window manager on the tests' X server), imagemagick (screenshots). The backup runner: libarchive-dev,
# libssl-dev. The tests' JSON parser: nlohmann-json3-dev. Benchmarks and packaging: sqlite3, dpkg-dev, fakeroot, lintian, file,
# groff-base (the manual pages are checked). Instances on other hosts: openssh-client (the
# console runs ssh).
#
# With --tests, as root only: openssh-server, for the loopback sshd the
# remote-host test starts itself (it runs only as root, so another user has
# no use for it). Its own service is not started by the install: a test
# machine gets no listening sshd from us.
packages=(g++ cmake make binutils libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev tcl8.6-dev
          libwxgtk3.2-dev libxtst-dev xvfb xauth openbox imagemagick libarchive-dev libssl-dev nlohmann-json3-dev
          sqlite3 dpkg-dev fakeroot lintian file groff-base openssh-client)
if [ "${1:-}" = "--tests" ] && [ "$(id -u)" -eq 0 ]; then
  packages+=(openssh-server)
fi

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
  # A package's service is not started while these are installed (the
  # maintainer scripts ask policy-rc.d first); one already there is kept.
  policy=/usr/sbin/policy-rc.d
  made_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy" && chmod 755 "$policy" && made_policy=1
  fi
  status=0
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" || status=$?
  [ -n "$made_policy" ] && rm -f "$policy"
  [ "$status" -eq 0 ] || exit "$status"
elif command -v sudo >/dev/null; then
  sudo apt-get update -q
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
  exit 1
fi
