#!/usr/bin/env bash
# Installs the build into a temporary prefix, with a small data set built for
# the purpose, and checks the layout: the program folder, the links in bin/
# (the programs started through them find the data set beside themselves), the
# desktop entry, icons, manual pages, the versions; and that a missing data set
# stops the install with a clear message.
#   install_layout.sh BUILD_DIR PROGRAM_DIR VERSION TENSEKI_CLI gui|nogui APP_ID
set -euo pipefail
build="$1" progdir="$2" version="$3" cli="$4" gui="$5" id="$6"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$tmp/texts/01 集部/01 唐詩"
printf '# 春曉\n@ 孟浩然\n春眠不覺曉，處處聞啼鳥。\n夜來風雨聲，花落知多少。\n' \
  >"$tmp/texts/01 集部/01 唐詩/01 五言絕句.txt"
"$cli" build --folder "$tmp/texts" --out "$tmp/data" --quiet >/dev/null

prefix="$tmp/prefix"
TENSEKI_INSTALL_DATA_SET="$tmp/data" cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"

# The whole tree, exactly.
expected=(
  "bin/tenseki-cli -> ../$progdir/tenseki-cli"
  "$progdir/tenseki-cli"
  "$progdir/Back.gif" "$progdir/kvr.dir"
  "$progdir/Index-fl.h" "$progdir/Index-fl.cnt" "$progdir/Index-idx.h" "$progdir/Index-idx.m"
  "$progdir/Index_content-idx.h" "$progdir/Index_content-idx.m"
  "$progdir/Index_desc-idx.h" "$progdir/Index_desc-idx.m"
  "$progdir/Index-idx.pairs" "$progdir/Index_content-idx.pairs" "$progdir/Index_desc-idx.pairs"
  share/man/man1/tenseki.1.gz share/man/man1/tenseki-cli.1.gz
  share/doc/tenseki/README.md share/doc/tenseki/copyright share/doc/tenseki/changelog.Debian.gz
)
if [ "$gui" = gui ]; then
  expected+=(
    "bin/tenseki -> ../$progdir/tenseki"
    "$progdir/tenseki" "$progdir/end" "$progdir/help/help.html"
    "share/applications/$id.desktop" "share/icons/hicolor/scalable/apps/$id.svg"
    "share/metainfo/$id.metainfo.xml" share/lintian/overrides/tenseki
  )
  for size in 16 22 24 32 48 64 128 256 512; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
  done
fi
# The variant groups, when the build found variant data installed.
[ -f "$tmp/data/yitizi.txt" ] && expected+=("$progdir/yitizi.txt")
# The pieces and breaks, which the builder writes for the texts it divides into pieces.
for f in Index.pieces Index.breaks; do
  [ -f "$tmp/data/$f" ] && expected+=("$progdir/$f")
done
printf '%s\n' "${expected[@]}" | sort >"$tmp/expected"
(cd "$prefix" && find . -type f -printf '%P\n' -o -type l -printf '%P -> %l\n' -o ! -type d -printf '%P ?\n' |
  sort) >"$tmp/actual"
diff -u "$tmp/expected" "$tmp/actual" >"$tmp/diff" || fail "installed tree differs:$(printf '\n'; cat "$tmp/diff")"

# Executables and data files are real files, with the usual modes.
for f in tenseki-cli tenseki end; do
  [ "$gui" = gui ] || [ "$f" = tenseki-cli ] || continue
  [ -f "$prefix/$progdir/$f" ] && [ ! -L "$prefix/$progdir/$f" ] && [ -x "$prefix/$progdir/$f" ] ||
    fail "$progdir/$f is not an executable file"
done
for f in kvr.dir Index-fl.cnt; do
  [ ! -L "$prefix/$progdir/$f" ] || fail "$progdir/$f is a link, not a file"
  [ "$(stat -c %a "$prefix/$progdir/$f")" = 644 ] || fail "$progdir/$f mode $(stat -c %a "$prefix/$progdir/$f")"
done
cmp -s "$tmp/data/kvr.dir" "$prefix/$progdir/kvr.dir" || fail "kvr.dir differs from the data set's"

# Started through the link in bin/, from elsewhere, the tool finds the installed data set.
out="$(cd / && PATH="$prefix/bin:$PATH" tenseki-cli --version)"
[ "$out" = "tenseki-cli $version" ] || fail "tenseki-cli --version printed '$out'"
out="$(cd / && PATH="$prefix/bin:$PATH" tenseki-cli search 春眠)" || fail "tenseki-cli search through bin/ failed"
grep -q '^# pages 1 occurrences 1$' <<<"$out" || fail "search through bin/ did not find the data set: $out"
if [ "$gui" = gui ]; then
  out="$(cd / && PATH="$prefix/bin:$PATH" tenseki --version)"
  [ "$out" = "tenseki $version" ] || fail "tenseki --version printed '$out'"
  # The reader started through bin/ opens the data set beside its real path: the
  # catalogue listing it writes at start-up (into the cache folder) has the
  # one-poem set's three entries.
  home="$tmp/home"
  (cd / && exec env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
     XDG_CACHE_HOME="$home/cache" TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
     PATH="$prefix/bin:$PATH" tenseki -embedding) >"$tmp/reader.log" 2>&1 &
  reader=$!
  listing="$home/cache/tenseki/kvr.txt"
  for _ in $(seq 600); do
    [ -s "$listing" ] || ! kill -0 "$reader" 2>/dev/null && break
    sleep 0.1
  done
  kill "$reader" 2>/dev/null || true
  wait "$reader" 2>/dev/null || true
  entries="$(wc -l <"$listing" 2>/dev/null || echo 0)"
  [ "$entries" = 3 ] || fail "tenseki through bin/ did not read the installed catalogue ($entries entries): $(tail -3 "$tmp/reader.log")"
  [ ! -e "$home/data/tenseki/kvr.txt" ] || fail "the catalogue listing went to the data folder, not the cache"
  desktop="$prefix/share/applications/$id.desktop"
  grep -q '^Exec=tenseki %f$' "$desktop" || fail "desktop entry without Exec=tenseki %f"
  grep -q "^Icon=$id\$" "$desktop" || fail "desktop entry without Icon=$id"
  grep -q '^MimeType=.*inode/directory;' "$desktop" || fail "desktop entry does not offer to open folders"
  grep -q "<id>$id</id>" "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo's id is not $id"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  fi
  # PNG width and height: big-endian at bytes 16 and 20.
  [ "$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/48x48/apps/$id.png" | tr -d ' \n')" = 0000003000000030 ] ||
    fail "the 48x48 icon is not 48 by 48 pixels"
fi
for page in tenseki tenseki-cli; do
  zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH .* \"Tenseki $version\"" ||
    fail "$page.1 does not carry version $version"
done

# A missing data set stops the install and says what to do; an empty name installs none.
if TENSEKI_INSTALL_DATA_SET="$tmp/none" cmake --install "$build" --prefix "$tmp/p2" --component data \
     >"$tmp/missing.log" 2>&1; then
  fail "install with a missing data set succeeded"
fi
grep -q "$tmp/none/Index-fl.h is missing" "$tmp/missing.log" || fail "no clear message: $(cat "$tmp/missing.log")"
TENSEKI_INSTALL_DATA_SET="" cmake --install "$build" --prefix "$tmp/p3" --component data >/dev/null
[ ! -e "$tmp/p3/$progdir/kvr.dir" ] || fail "an empty TENSEKI_INSTALL_DATA_SET installed a data set"

[ "$failures" -eq 0 ] || exit 1
echo "install layout OK"
