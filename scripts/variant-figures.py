#!/usr/bin/env python3
"""Figures of a data set's variant groups, measured by searching it.

    scripts/variant-figures.py [--cli PATH] [--data DIR] [--opencc DIR] [--unihan DIR]

1. Japanese forms: for each jōyō kanji (Unihan kJoyoKanji) with a traditional
   form in OpenCC's JPVariants or JPShinjitaiCharacters that occurs in the data
   set, the share of the traditional form's pages that a search for the
   Japanese form finds with variants on; counted as found at 95 % or more.
2. Distinct words: for each simplified form that OpenCC's STCharacters lists as
   standing for other characters and for itself (云: 雲 云), the pages that a
   search for each of those other characters finds with variants on and that
   hold the simplified form but not the character searched (should be none).
3. Forms standing for several: the share of each such form's characters'
   pages that a search for the form finds (should be all).
Needs python3, tenseki-cli and opencc_dict (package opencc).
"""
import argparse
import bz2
import json
import os
import subprocess
import sys
import tempfile


def table(opencc, name, work):
    path = os.path.join(opencc, name + ".txt")
    if not os.path.exists(path):
        path = os.path.join(work, name + ".txt")
        subprocess.run(["opencc_dict", "-i", os.path.join(opencc, name + ".ocd2"), "-o", path,
                        "-f", "ocd2", "-t", "text"], check=True)
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, values = line.rstrip("\n").partition("\t")
            if len(key) == 1:
                out[key] = [v for v in values.split() if len(v) == 1]
    return out


def joyo(unihan):
    path = os.path.join(unihan, "Unihan_OtherMappings.txt")
    opener = open
    if not os.path.exists(path):
        path += ".bz2"
        opener = bz2.open
    out = set()
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3 and parts[1] == "kJoyoKanji":
                out.add(chr(int(parts[0][2:], 16)))
    return out


def search_sets(folder):
    """Character -> the characters a search for it finds (first group wins)."""
    out = {}
    path = os.path.join(folder, "yitizi.txt")
    if not os.path.exists(path):
        return out
    with open(path, "rb") as f:
        for line in f.read().split(b"\n"):
            group = [chr(int(x, 16)) for x in line.split(b",") if x.strip()]
            for c in group:
                out.setdefault(c, group)
    return out


class Searcher:
    def __init__(self, cli, data):
        self.cli, self.data, self.cache = cli, data, {}

    def pages(self, keyword, variants):
        key = (keyword, variants)
        if key not in self.cache:
            args = [self.cli, "search", "--raw", "--json", "--variants" if variants else "--no-variants"]
            if self.data:
                args += ["--data", self.data]
            r = subprocess.run(args + [keyword], capture_output=True, text=True)
            self.cache[key] = set(json.loads(r.stdout)["records"]) if r.returncode == 0 and r.stdout else set()
        return self.cache[key]


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--cli", default=os.path.join(here, "..", "build", "bin", "tenseki-cli"))
    ap.add_argument("--data", default="")
    ap.add_argument("--opencc", default="/usr/share/opencc")
    ap.add_argument("--unihan", default="/usr/share/unicode")
    ap.add_argument("--list", action="store_true", help="list every miss and leak")
    a = ap.parse_args()
    s = Searcher(a.cli, a.data)
    sets = search_sets(a.data or os.path.dirname(os.path.realpath(a.cli)))
    with tempfile.TemporaryDirectory() as work:
        jp = table(a.opencc, "JPVariants", work)
        shin = table(a.opencc, "JPShinjitaiCharacters", work)
        st = table(a.opencc, "STCharacters", work)
    jo = joyo(a.unihan)

    # 1. Japanese forms of the jōyō kanji.
    pairs = set()
    for t, js in jp.items():
        pairs.update((j, t) for j in js if j != t and j in jo)
    for j, ts in shin.items():
        pairs.update((j, t) for t in ts if t != j and j in jo)
    measured, found, misses = 0, 0, []
    for j, t in sorted(pairs):
        target = s.pages(t, False)
        if not target:
            continue
        measured += 1
        share = len(s.pages(j, True) & target) / len(target)
        if share >= 0.95:
            found += 1
        else:
            misses.append(f"{j}→{t} {share:.0%} of {len(target)}")
    forms = {j for j, _ in pairs}
    print(f"Japanese forms: {len(forms)} jōyō kanji with a traditional form, {len(pairs)} pairs; "
          f"{measured} pairs whose traditional form occurs; {found} found at 95 % or more "
          f"({100 * found / max(measured, 1):.1f} %)")
    if a.list and misses:
        print("  misses: " + ", ".join(misses))

    # 2. Distinct words and 3. forms standing for several.
    checked, leaking, leaks = 0, 0, []
    several, complete, short = 0, 0, []
    for form, cands in sorted(st.items()):
        others = [t for t in cands if t != form]
        if not others:
            continue
        if form in cands:  # also a word of its own
            own = s.pages(form, False)
            for t in others:
                if not s.pages(t, False) and not own:
                    continue
                checked += 1
                # Pages found for t that hold the form and nothing else t's
                # search looks for.
                leak = s.pages(t, True) & own
                for v in sets.get(t, [t]):
                    if v != form:
                        leak -= s.pages(v, False)
                if leak:
                    leaking += 1
                    leaks.append(f"{t}∌{form}: {len(leak)}")
        if len(cands) >= 2:
            union = set()
            for t in cands:
                union |= s.pages(t, False)
            if not union:
                continue
            several += 1
            if union <= s.pages(form, True):
                complete += 1
            else:
                short.append(form)
    print(f"Distinct words: {checked} pairs checked (traditional character, simplified form that is also "
          f"a word); {leaking} pull in pages that hold only the other word")
    if a.list and leaks:
        print("  leaks: " + ", ".join(leaks))
    print(f"Forms standing for several: {several} that occur; {complete} find every page of every "
          f"character they stand for")
    if a.list and short:
        print("  short: " + "".join(short))


if __name__ == "__main__":
    sys.exit(main())
