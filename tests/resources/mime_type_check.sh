#!/usr/bin/env bash
# The installed file type names a script the wizard wrote as a backup script,
# and leaves a bitmap font with the same extension a font.
set -euo pipefail
xml="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/mime/packages"
cp "$xml" "$scratch/mime/packages/"
XDG_DATA_DIRS="$scratch:/usr/share" update-mime-database "$scratch/mime"
printf 'KX Wizard Backup Tcl Script Ver. 1.1\r\nDEMO\r\n' > "$scratch/users.bdf"
printf 'STARTFONT 2.1\nFONT -misc-fixed\n' > "$scratch/fixed.bdf"
type_of() { XDG_DATA_DIRS="$scratch:/usr/share" gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p'; }
script="$(type_of "$scratch/users.bdf")"
font="$(type_of "$scratch/fixed.bdf")"
[ "$script" = application/x-sorv-backup-script ] || { echo "a backup script reads as $script"; exit 1; }
[ "$font" != application/x-sorv-backup-script ] || { echo "a bitmap font reads as a backup script"; exit 1; }
