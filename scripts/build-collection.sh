#!/usr/bin/env bash
# Builds the default collection from the chinese-poetry corpus into the build
# folder: the data set goes to <build>/collection and is linked into the
# program folder <build>/bin (where tenseki and tenseki-cli look for it), and
# the small sample collection used by the tests goes to <build>/sample. Each is
# rebuilt only when tenseki-cli, the corpus or the variant data changed, and
# checked with tenseki-cli verify after each build.
#   build-collection.sh            both
#   build-collection.sh --full     the default collection only
#   build-collection.sh --sample   the sample collection only
#   build-collection.sh --check [--full|--sample]
#                                  builds nothing: exits 0 when the collections
#                                  are current, 1 when one would be built
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TENSEKI_BUILD_DIR:-$root/build}"
want_full=1 want_sample=1 check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
case "${1:-}" in
  "") ;;
  --full) want_sample=0 ;;
  --sample) want_full=0 ;;
  *) echo "usage: build-collection.sh [--check] [--full|--sample]" >&2; exit 2 ;;
esac

cli="$build/bin/tenseki-cli"
[ "$check" = 0 ] || [ -x "$cli" ] || exit 1
if [ ! -x "$cli" ]; then
  if [ -f "$build/build.ninja" ]; then
    cmake --build "$build" --target tenseki-cli >/dev/null
  else
    "$root/scripts/build.sh"
  fi
fi

# The corpus is fetched only when a collection has to be built: a collection
# that is current is known from its stamp alone (a fresh HOME has no corpus).
package=""
corpus() {
  [ -n "$package" ] || package="$("$root/scripts/fetch-corpus.sh")"
}
# Variant data: the builder reads the installed Unihan files (unicode-data)
# and OpenCC tables (libopencc-data, through libopencc) itself, and converts
# the books written in simplified characters with OpenCC (s2t, in process).
variant_files=(/usr/share/unicode/Unihan_Variants.txt.bz2 /usr/share/unicode/Unihan_OtherMappings.txt.bz2
               /usr/share/opencc/*.ocd2 /usr/share/opencc/s2t.json)
for f in "${variant_files[@]}"; do
  [ -f "$f" ] || echo "build-collection.sh: $f missing (packages unicode-data, libopencc-data)" >&2
done

# One build at a time per build folder.
exec 9>"$build/.collection.lock"
flock 9

stamp_of() {  # what a data set was built from: the corpus by its pinned checksum
  {
    sha256sum "$cli" | cut -d' ' -f1
    "$root/scripts/fetch-corpus.sh" --id
    for f in "${variant_files[@]}"; do [ -f "$f" ] && sha256sum "$f" | cut -d' ' -f1; done
    echo "$1"
  } | sha256sum | cut -d' ' -f1
}

build_set() {  # kind, output folder, extra options
  local kind="$1" out="$2"
  shift 2
  local stamp
  stamp="$(stamp_of "$kind")"
  if [ -f "$out.stamp" ] && [ "$(cat "$out.stamp")" = "$stamp" ] && [ -f "$out/kvr.dir" ]; then
    return 0
  fi
  [ "$check" = 0 ] || exit 1
  rm -f "$out.stamp"
  corpus
  "$cli" build --chinese-poetry "$package" --out "$out" "$@"
  if ! report="$("$cli" verify --data "$out")"; then
    echo "$report" >&2
    exit 1
  fi
  echo "$stamp" >"$out.stamp"
}

if [ "$want_sample" = 1 ]; then
  build_set sample "$build/sample" --sample --quiet
fi
if [ "$want_full" = 1 ]; then
  build_set full "$build/collection"
  [ "$check" = 0 ] || exit 0
  mkdir -p "$build/bin"
  for f in Index-fl.h Index-fl.cnt Index-idx.h Index-idx.m Index_content-idx.h Index_content-idx.m \
           Index_desc-idx.h Index_desc-idx.m yitizi.txt kvr.dir Back.gif \
           Index-idx.pairs Index_content-idx.pairs Index_desc-idx.pairs Index.pieces Index.breaks; do
    if [ -e "$build/collection/$f" ]; then
      ln -sfn "../collection/$f" "$build/bin/$f"
    else
      rm -f "$build/bin/$f"
    fi
  done
fi
