#!/usr/bin/env bash
# Installs the console from build/ into a temporary prefix and runs the
# installed programs as an ordinary user (nobody, when run as root) with a
# home of its own: list the groups, add one with a dry run and for real,
# write a backup script, run and verify it when the console has those
# commands, check the graphical console when it was built, play the
# installed example scenarios; then builds the Debian package and checks it
# with dpkg-deb and lintian.
# Expects a build in build/ (scripts/test.sh makes one); fails on any error.
set -euo pipefail
cd "$(dirname "$0")/.."

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix="$work/prefix"
user_home="$work/home"

step() { echo "install-check: $*"; }
fail() { echo "install-check: FAILED: $*" >&2; exit 1; }

step "installing into $prefix"
cmake --install build --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }
touch "$work/installed"
for file in bin/sorvcon lib/sorv/libsorvconsole.so lib/sorv/libsorv.so share/sorv/sql/lumsql.rep \
            share/sorv/msg/qrb.msg share/sorv/res/sorvr/sorvr.dlg share/man/man1/sorvcon.1.gz \
            share/bash-completion/completions/sorvcon share/doc/sorv/copyright; do
  [ -e "$prefix/$file" ] || fail "the installation has no $file"
done
readelf -d "$prefix/bin/sorvcon" | grep -q 'RUNPATH.*\[\$ORIGIN/../lib/sorv\]' || fail "sorvcon's run path is not \$ORIGIN/../lib/sorv"

# The ordinary user: nobody when this runs as root (as CI does), else the
# user running it. Only what the console itself needs is in its environment.
mkdir -p "$user_home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$user_home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
console() {
  "${as_user[@]}" env -i HOME="$user_home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$prefix/bin/sorvcon" "$@"
}
expect() { # expect TEXT OUTPUT: the output holds the text
  grep -qF -- "$1" <<<"$2" || { echo "$2" >&2; fail "expected \"$1\""; }
}

step "running the installed console as $("${as_user[@]}" id -un)"
output="$(console --version)"
expect "sorvcon " "$output"
output="$(console groups)"
expect "Created the demo instance DEMO in $user_home/.local/share/sorv/instances/DEMO." "$output"
expect "group 3" "$output"

output="$(console add-group --size 10M --member "$user_home/redo04a.log" --member "$user_home/redo04b.log" --dry-run)"
expect "Dry run: nothing was sent." "$output"
if console groups | grep -qF "group 4"; then fail "the dry run added a group"; fi
output="$(console add-group --size 10M --member "$user_home/redo04a.log" --member "$user_home/redo04b.log")"
expect "Committed." "$output"
expect "group 4  size 10240K" "$output"

mkdir -p "$work/backup" && chmod 777 "$work/backup"
output="$(console backup --mode up-online --tablespace USERS --directory "$work/backup")"
script="$user_home/.local/share/sorv/sysman/scripts/zkxback.bdf"
expect "Backup script: $script" "$output"
[ -s "$script" ] || fail "no backup script at $script"
[ "$(stat -c %U "$script")" = "$("${as_user[@]}" id -un)" ] || fail "the script does not belong to the user"
[ "$(stat -c %a "$user_home/.local/share/sorv")" = 700 ] || fail "the user's home is not the user's own"

if console help run-backup >/dev/null 2>&1; then
  step "running the backup script"
  console run-backup --script "$script" >"$work/run" 2>&1 || { cat "$work/run" >&2; fail "run-backup"; }
  run_folder="$(find "$work/backup" -mindepth 1 -maxdepth 1 -type d ! -name '*.incomplete' | head -n 1)"
  [ -n "$run_folder" ] || { cat "$work/run" >&2; fail "run-backup left no complete run folder"; }
  [ -n "$(ls "$user_home/.local/share/sorv/sysman/log/")" ] || fail "run-backup wrote no log below the user's home"
  if console help verify-backup >/dev/null 2>&1; then
    output="$(console verify-backup "$run_folder")" || { echo "$output" >&2; fail "verify-backup"; }
    expect "The backup verifies" "$output"
  fi
  if console help jobs >/dev/null 2>&1; then
    output="$(console jobs)" || { echo "$output" >&2; fail "jobs"; }
    expect "complete  complete: " "$output"
    [ "$(stat -c %a "$user_home/.local/share/sorv/sysman/history.db")" = 600 ] || fail "the history is not the user's own"
  fi
else
  step "this console has no run-backup command; the script is not run"
fi

[ -e "$prefix/share/mime/packages/sorv-backup-script.xml" ] ||
  fail "the installation has no file type for backup scripts (share/mime/packages/sorv-backup-script.xml)"

# The graphical console, when it was built: its program, manual page,
# desktop entry and icon.
if [ -e "$prefix/bin/sorvgui" ]; then
  step "the graphical console"
  for file in share/man/man1/sorvgui.1.gz share/applications/sorvgui.desktop \
              share/icons/hicolor/scalable/apps/sorvgui.svg share/bash-completion/completions/sorvgui; do
    [ -e "$prefix/$file" ] || fail "the installation has no $file"
  done
  output="$("${as_user[@]}" env -i HOME="$user_home" PATH=/usr/bin:/bin "$prefix/bin/sorvgui" --version)"
  expect "sorvgui " "$output"
fi

# The example scenarios drive every page through the installed templates.
examples="$prefix/share/doc/sorv/examples"
[ -n "$(ls "$examples"/*.scn 2>/dev/null)" ] || fail "no example scenarios installed"
for scenario in "$examples"/*.scn; do
  console play "$scenario" >"$work/transcript" 2>&1 || { cat "$work/transcript" >&2; fail "play $(basename "$scenario")"; }
  cmp -s "$work/transcript" "${scenario%.scn}.transcript" ||
    { diff "${scenario%.scn}.transcript" "$work/transcript" >&2 || true; fail "$(basename "$scenario") printed another transcript"; }
done

# Nothing may be written below the installation.
if find "$prefix" -newer "$work/installed" -print | grep -q .; then
  find "$prefix" -newer "$work/installed" -print >&2
  fail "the console wrote below its installation"
fi

step "bash completion"
completion() { # completion WORD...: the candidates for the last word
  "${as_user[@]}" env -i HOME="$user_home" PATH="$prefix/bin:/usr/bin:/bin" bash -c '
    source "$0"
    COMP_WORDS=(sorvcon "$@"); COMP_CWORD=$#
    _sorvcon
    printf "%s\n" "${COMPREPLY[@]}"' "$prefix/share/bash-completion/completions/sorvcon" "$@"
}
[ "$(completion drop-group --group "" | tr '\n' ' ')" = "1 2 3 4 " ] || fail "completion of group numbers"
[ "$(completion backup --tablespace US)" = "USERS" ] || fail "completion of tablespace names"
[ "$(completion rename-m)" = "rename-member" ] || fail "completion of commands"
[ "$(completion add-group --member "$prefix/bin/sorvc")" = "$prefix/bin/sorvcon" ] || fail "completion of file names"

step "manual pages"
# Every command and option the console lists is in its manual page.
manual="$(zcat "$prefix/share/man/man1/sorvcon.1.gz" | sed 's/\\-/-/g; s/\\f[BIR]//g')"
while read -r command usage; do
  for word in "$command" $(grep -o -- '--[a-z-]*' <<<"$usage" | sort -u); do
    grep -qF -- "$word" <<<"$manual" || fail "sorvcon(1) does not describe $word of $command"
  done
done < <(console help | sed -n 's/^  \([a-z]\)/\1/p')
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings="$(zcat "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tutf8 -ww -z 2>&1 || true)"
  [ -z "$warnings" ] || { echo "$warnings" >&2; fail "$(basename "$page") has warnings"; }
done

step "building the package"
deb="$(scripts/package.sh | tail -n 1)"
[ -f "$deb" ] || fail "scripts/package.sh made no package"
dpkg-deb --info "$deb" >"$work/info"
grep -q '^ Depends: .*libsqlite3' "$work/info" || { cat "$work/info" >&2; fail "the package's dependencies were not computed"; }
dpkg-deb --contents "$deb" >"$work/contents"
for file in ./usr/bin/sorvcon ./usr/lib/sorv/libsorv.so ./usr/share/sorv/sql/lumsql.rep \
            ./usr/share/man/man1/sorvcon.1.gz ./usr/share/doc/sorv/changelog.Debian.gz; do
  grep -qF " $file" "$work/contents" || fail "the package has no $file"
done
dpkg-deb --extract "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/sorvcon" --version >/dev/null || fail "the packaged console does not start"

step "lintian $deb"
status=0
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian reports errors"
step "passed"
