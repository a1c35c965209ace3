#!/usr/bin/env bash
# Builds the Debian package and checks that it installs and runs on a clean
# Debian 12:
#   1. builds the programs (release build, hardened) and the default collection
#      in build-package/build (no tests, no benchmarks), the package with CPack,
#      and checks it with lintian (no errors allowed) and appstreamcli;
#   2. makes a minimal Debian 12 root with debootstrap (once: it is kept in
#      build-package/bookworm-base and copied afresh for every run);
#   3. installs the package in the copy with apt, without recommended packages,
#      so its Depends alone must be enough;
#   4. runs tenseki --version, tenseki-cli --version, info, search and verify as
#      an ordinary user, starts the reader offscreen and then under Xvfb (its
#      window goes to build-package/window.png, and with --shot FILE to FILE
#      too), and removes the package again.
# Needs root, network access to Debian's mirror and about 4 GB of disk. Not part
# of scripts/test.sh: it downloads a few hundred MB.
#
#   sudo scripts/test-package.sh [--fresh] [--no-build] [--shot FILE]
#     --fresh      debootstrap the base root again
#     --no-build   test the package already built in build-package/build
#     --shot FILE  copy the screenshot of the installed reader to FILE
# TENSEKI_PACKAGE_DIR overrides build-package/; TENSEKI_DEBIAN_MIRROR the mirror.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${TENSEKI_PACKAGE_DIR:-$root/build-package}"
mirror="${TENSEKI_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
security="http://deb.debian.org/debian-security"

# ---- inside a private mount namespace: mounts end with it ------------------------
if [ "${1:-}" = "--inside" ]; then
  r="$2" deb="$3" version="$4" out="$5"
  failures=0
  pass() { echo "PASS: $*"; }
  fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
  mount -t proc proc "$r/proc"
  mount --rbind /dev "$r/dev"
  mount --rbind /sys "$r/sys"
  as_root() {
    chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"
  }
  as_user() {
    chroot --userspec=reader:reader "$r" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/reader \
      USER=reader LANG=C.UTF-8 TMPDIR=/tmp "$@"
  }

  echo "== apt-get install ./$deb (no recommended packages)"
  as_root apt-get update -qq
  start=$SECONDS
  if as_root apt-get install -y --no-install-recommends "/tmp/$deb" >"$out/apt-install.log" 2>&1; then
    pass "apt installed $deb and its dependencies in $((SECONDS - start)) s:" \
      "$(grep -E '^(Need to get|After this operation)' "$out/apt-install.log" | tr '\n' ' ')"
  else
    tail -20 "$out/apt-install.log"
    fail "apt could not install $deb"
    exit 1
  fi

  got="$(as_root tenseki --version 2>&1)" || true
  [ "$got" = "tenseki $version" ] && pass "tenseki --version: $got" || fail "tenseki --version: $got"
  got="$(as_root tenseki-cli --version 2>&1)" || true
  [ "$got" = "tenseki-cli $version" ] && pass "tenseki-cli --version: $got" || fail "tenseki-cli --version: $got"
  got="$(readlink "$r/usr/bin/tenseki") $(readlink "$r/usr/bin/tenseki-cli")"
  [ "$got" = "../lib/tenseki/tenseki ../lib/tenseki/tenseki-cli" ] && pass "links in /usr/bin: $got" ||
    fail "links in /usr/bin: $got"
  id=org.example.tenseki
  for f in "usr/share/applications/$id.desktop" "usr/share/icons/hicolor/scalable/apps/$id.svg" \
           "usr/share/icons/hicolor/48x48/apps/$id.png" "usr/share/metainfo/$id.metainfo.xml" \
           usr/share/man/man1/tenseki-cli.1.gz \
           usr/lib/tenseki/help/help.html usr/lib/tenseki/end; do
    [ -e "$r/$f" ] || fail "/$f missing"
  done

  as_root useradd --create-home --shell /bin/bash reader
  echo "== tenseki-cli as an ordinary user, on the installed data set"
  if got="$(as_user tenseki-cli info 2>&1)"; then
    pass "tenseki-cli info:"
    sed 's/^/    /' <<<"$got"
  else
    fail "tenseki-cli info: $got"
  fi
  got="$(as_user tenseki-cli search 明月 清風 2>&1 | tail -1)" || true
  [[ "$got" =~ ^#\ pages\ [1-9][0-9]*\ occurrences ]] && pass "tenseki-cli search 明月 清風: $got" ||
    fail "tenseki-cli search: $got"
  got="$(as_user tenseki-cli verify 2>&1 | tail -1)" || true
  [[ "$got" == OK:* ]] && pass "tenseki-cli verify: $got" || fail "tenseki-cli verify: $got"

  echo "== the reader, offscreen, for 30 s"
  as_user env QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 timeout 30 tenseki \
    >"$out/reader-offscreen.log" 2>&1 && rc=0 || rc=$?
  # Still running when stopped (124), and it read the catalogue from its folder:
  # the listing it writes at start-up has every entry.
  listing="$r/home/reader/.cache/tenseki/kvr.txt"
  entries="$(wc -l <"$listing" 2>/dev/null || echo 0)"
  if [ "$rc" = 124 ] && [ "$entries" -gt 1000 ]; then
    pass "tenseki ran offscreen until stopped and read its catalogue ($entries entries)"
  else
    fail "tenseki offscreen: exit $rc, $entries catalogue entries; log: $(tail -5 "$out/reader-offscreen.log")"
  fi

  echo "== the reader under Xvfb (no splash screen), with a screenshot"
  as_root apt-get install -y -qq --no-install-recommends xvfb xauth x11-apps >/dev/null 2>&1 ||
    fail "xvfb could not be installed"
  rm -f "$r/tmp/window.xwd"
  as_user env QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1600x1000x24" sh -c \
    'tenseki -embedding & pid=$!; sleep 30; xwd -root -silent >/tmp/window.xwd; kill $pid; wait $pid; true' \
    >"$out/reader-xvfb.log" 2>&1 || true
  if [ -s "$r/tmp/window.xwd" ]; then
    if command -v convert >/dev/null; then
      convert "xwd:$r/tmp/window.xwd" "$out/window.png" && pass "tenseki under Xvfb: $out/window.png"
    else
      cp "$r/tmp/window.xwd" "$out/window.xwd" && pass "tenseki under Xvfb: $out/window.xwd"
    fi
  else
    fail "no screenshot under Xvfb; log: $(tail -5 "$out/reader-xvfb.log")"
  fi

  echo "== apt-get remove tenseki"
  as_root apt-get remove -y -qq tenseki >/dev/null 2>&1 || fail "apt could not remove tenseki"
  if [ -e "$r/usr/lib/tenseki" ] || [ -e "$r/usr/bin/tenseki" ] || [ -e "$r/usr/bin/tenseki-cli" ]; then
    fail "files left after removal: $(ls -d "$r"/usr/lib/tenseki "$r"/usr/bin/tenseki* 2>/dev/null)"
  else
    pass "removal leaves no program folder and no links"
  fi
  [ "$failures" -eq 0 ] || exit 1
  exit 0
fi

# ---- outside ---------------------------------------------------------------------
fresh=0 build_it=1 shot=""
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1; shift ;;
    --no-build) build_it=0; shift ;;
    --shot) shot="$(realpath -m "${2:?--shot needs a file}")"; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "test-package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "test-package.sh needs root (debootstrap, chroot): sudo $0" >&2
  exit 1
fi
build="$work/build"
mkdir -p "$work"

if [ "$build_it" = 1 ]; then
  echo "== Building the programs, the default collection and the package in $build"
  TENSEKI_EXTRA_PACKAGES="debootstrap lintian appstream ${TENSEKI_EXTRA_PACKAGES:-}" "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTENSEKI_TESTS=OFF \
    -DTENSEKI_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)"
  TENSEKI_BUILD_DIR="$build" "$root/scripts/build-collection.sh" --full
  rm -f "$build"/tenseki_*.deb
  start=$SECONDS
  (cd "$build" && cpack -G DEB >/dev/null)
  echo "cpack: $((SECONDS - start)) s"
else
  TENSEKI_EXTRA_PACKAGES="debootstrap lintian appstream" "$root/scripts/install-deps.sh"
fi
deb="$(cd "$build" && ls tenseki_*_*.deb 2>/dev/null | head -1)"
if [ -z "$deb" ]; then
  echo "test-package.sh: no package in $build" >&2
  exit 1
fi
version="$(dpkg-deb -f "$build/$deb" Version)"
echo "== $deb: $(du -m "$build/$deb" | cut -f1) MB, installed $(( $(dpkg-deb -f "$build/$deb" Installed-Size) / 1024 )) MB"
echo "Depends: $(dpkg-deb -f "$build/$deb" Depends)"
echo "== lintian $deb"
# Warnings are listed with their reasons in docs/packaging.md; errors stop the test.
lintian --fail-on error "$build/$deb" || { echo "== FAILED: lintian reports errors" >&2; exit 1; }
echo "== appstreamcli validate-tree --no-net, on the package's files"
unpacked="$(mktemp -d)"
dpkg-deb -x "$build/$deb" "$unpacked"
appstreamcli validate-tree --no-net "$unpacked" && rc=0 || rc=$?
rm -rf "$unpacked"
[ "$rc" = 0 ] || { echo "== FAILED: the AppStream entry does not validate" >&2; exit 1; }

base="$work/bookworm-base" test_root="$work/bookworm-test"
if [ "$fresh" = 1 ] || [ ! -f "$base/etc/debian_version" ]; then
  echo "== debootstrap: a minimal Debian 12 in $base"
  rm -rf "$base"
  start=$SECONDS
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
  echo "debootstrap: $((SECONDS - start)) s, $(du -sm "$base" | cut -f1) MB"
fi
rm -rf "$test_root"
cp -a "$base" "$test_root"
cat >"$test_root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp /etc/resolv.conf "$test_root/etc/resolv.conf"
cp "$build/$deb" "$test_root/tmp/$deb"
echo "== Clean Debian $(cat "$test_root/etc/debian_version") root in $test_root"
# The programs print the upstream version, without the Debian revision.
unshare --mount --propagation private --fork "$0" --inside "$test_root" "$deb" "${version%-*}" "$work" &&
  status=0 || status=$?
if [ "$status" -eq 0 ]; then
  if [ -n "$shot" ] && [ -f "$work/window.png" ]; then
    cp "$work/window.png" "$shot" && echo "Screenshot: $shot"
  fi
  echo "== The package installs and runs on a clean Debian 12"
else
  echo "== FAILED: see the lines above and the logs in $work" >&2
fi
exit "$status"
