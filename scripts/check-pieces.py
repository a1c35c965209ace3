#!/usr/bin/env python3
"""Checks the pieces of the default collection against the corpus it was built from.

For a random sample of poems of 全唐詩, 全宋詩, 全宋詞 and 元曲, searches a
distinctive line of each with tenseki-cli, limited to its book, and counts the
poems whose hit names the author and title the corpus JSON gives (converted to
traditional characters with OpenCC s2t where the builder converted the book).
For the 全唐詩 poems of the sample that also stand in 御定全唐詩, compares the
卷 the 全唐詩 hit names with the one the 御定全唐詩 hit names.

  check-pieces.py CLI DATA CORPUS [--per-book N] [--seed S]
"""
import argparse
import glob
import json
import os
import random
import re
import subprocess
import sys

HAN = re.compile(r"[^\u3400-\u9fff\uf900-\ufaff\U00020000-\U0002a6df]")  # what is not a Chinese character
NOTE = re.compile(r"（[^）]*）|〖[^〗]*〗")  # notes in the text, which the builder sets apart
PUNCT = re.compile(r"[，。、；：！？「」『』（）《》〈〉…—“”‘’,.;:!?()\[\]\s□]")


def load(pattern):
    poems = []
    for f in sorted(glob.glob(pattern)):
        with open(f, encoding="utf-8") as fh:
            data = json.load(fh)
        poems.extend(data if isinstance(data, list) else [data])
    return poems


def s2t(texts):
    if not texts:
        return []
    out = subprocess.run(["opencc", "-c", "s2t.json"], input="\n".join(texts) + "\n",
                         capture_output=True, text=True, check=True).stdout
    return out.split("\n")[: len(texts)]


def book_slots(cli, data):
    tree = json.loads(subprocess.run([cli, "catalogue", "--data", data, "--json"], capture_output=True,
                                     text=True, check=True).stdout)
    slots = {}

    def walk(n):
        if n.get("level") == 2:
            slots[n["name"]] = n["slot"]
        for c in n.get("children", []):
            walk(c)

    for n in tree if isinstance(tree, list) else tree.get("children", [tree]):
        walk(n)
    return slots


def search(cli, data, slot, line):
    r = subprocess.run([cli, "search", "--data", data, "--range", str(slot), "--json", line],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return []
    return json.loads(r.stdout)["hits"]


def line_of(poem, key):
    """The poem's longest clause (between punctuation marks), at most 12 characters."""
    clauses = [HAN.sub("", c) for p in (poem.get(key) or []) for c in PUNCT.split(NOTE.sub("，", p))]
    return max(clauses, key=len, default="")[:12]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("data")
    ap.add_argument("corpus", help="the chinese-poetry package folder")
    ap.add_argument("--per-book", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    dist = os.path.join(a.corpus, "dist") if os.path.isdir(os.path.join(a.corpus, "dist")) else a.corpus
    books = [
        ("全唐詩", os.path.join(dist, "quantangshi/poet.tang.*.json"), "title", False),
        ("全宋詩", os.path.join(dist, "quantangshi/poet.song.*.json"), "title", False),
        ("全宋詞", os.path.join(dist, "songci/ci.song.*.json"), "rhythmic", True),
        ("元曲", os.path.join(dist, "yuanqu/yuanqu.json"), "title", True),
    ]
    slots = book_slots(a.cli, a.data)
    rng = random.Random(a.seed)
    total = named = 0
    twins = agree = located = wrong = 0
    for name, pattern, title_key, simplified in books:
        poems = [p for p in load(pattern) if len(line_of(p, "paragraphs")) >= 6]
        sample = rng.sample(poems, min(a.per_book, len(poems)))
        titles = [p.get(title_key, "") or "" for p in sample]
        authors = [p.get("author", "") or "" for p in sample]
        if simplified:
            titles, authors = s2t(titles), s2t(authors)
        ok = 0
        for p, title, author in zip(sample, titles, authors):
            line = line_of(p, "paragraphs")
            hits = search(a.cli, a.data, slots[name], line)
            pieces = [x for h in hits for x in h.get("pieces", [])]
            match = [x for x in pieces if x["title"] == title.strip() and x["author"] == author.strip()]
            if match:
                ok += 1
            elif os.environ.get("VERBOSE"):
                print(f"  {name}: {author}「{title}」 {line}: {[(x['author'], x['title']) for x in pieces][:3]}")
            if name == "全唐詩" and match:
                mine = match[0]["locator"]
                located += bool(mine)
                other = [x for h in search(a.cli, a.data, slots["御定全唐詩"], line) for x in h.get("pieces", [])
                         if x["title"] == title.strip() and x["author"] == author.strip()]
                if other:
                    twins += 1
                    agree += mine == other[0]["locator"]
                    wrong += bool(mine) and mine != other[0]["locator"]
                    if os.environ.get("VERBOSE") and mine != other[0]["locator"]:
                        print(f"  卷: {author}「{title}」 {line}: {mine!r} against {other[0]['locator']!r}")
        total += len(sample)
        named += ok
        print(f"{name}: {ok} of {len(sample)} hits name the poem's author and title ({100 * ok / max(1, len(sample)):.1f} %)")
    print(f"all: {named} of {total} ({100 * named / max(1, total):.1f} %)")
    print(f"全唐詩 with a 卷: {located}; also in 御定全唐詩 (same author and title): {twins}, 卷 agrees: {agree}, "
          f"another 卷: {wrong}")
    return 0 if named >= 0.97 * total else 1


if __name__ == "__main__":
    sys.exit(main())
