#!/bin/sh
# Runs a test program as an unprivileged user, so that permission bits apply
# (root ignores them):
#   run_unprivileged.sh PROGRAM [HELPER...] [-- ARGUMENTS...]
# PROGRAM and each HELPER (a program or folder it expects beside itself) are
# copied into a fresh folder of that user's, which is also its HOME, TMPDIR and XDG
# folders; the build tree need not be open to it. Exits 77 (skipped) when not
# run as root, or when there is no "nobody" user or no setpriv.
set -eu
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "not root: the normal run already has permission bits in force"
user=nobody
id -u "$user" >/dev/null 2>&1 || skip "no user '$user'"
group="$(id -gn "$user")"
command -v setpriv >/dev/null 2>&1 || skip "no setpriv"
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [HELPER...] [-- ARGUMENTS...]" >&2; exit 2; }

work="$(mktemp -d /tmp/tenseki-unprivileged-XXXXXX)"  # a path the user can reach
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/home" "$work/tmp" "$work/run" "$work/config" "$work/data" "$work/cache"
program="$work/bin/$(basename "$1")"
cp "$1" "$work/bin/"
shift
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  cp -R "$1" "$work/bin/"
  shift
done
[ $# -gt 0 ] && shift
chmod 0700 "$work/run"
chown -R "$user:$group" "$work"

cd "$work"
setpriv --reuid="$user" --regid="$group" --clear-groups \
  env HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QTWEBENGINE_DISABLE_SANDBOX=1 \
  "$program" "$@"
