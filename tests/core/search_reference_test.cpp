// Query evaluation against a brute-force reference on random small data sets:
// keywords by the occurrences of their segments in the text, and/or by set
// merges.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "core/index.h"
#include "core/slots.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

// Alphabet: a variant pair (學/学), ordinary characters, a kana, and punctuation
// that the builder leaves out of the index.
const std::vector<std::string> kAlphabet = {"學", "学", "問", "之", "也", "人", "あ", "，"};
const std::vector<std::vector<uint32_t>> kGroups = {{0x5B78, 0x5B66}};

using Text = std::vector<uint32_t>;  // indexed characters of one record

struct Key {
  std::vector<std::set<uint32_t>> accept;  // per indexed character
  std::vector<uint32_t> q;                 // keyword positions
  std::vector<std::pair<uint32_t, uint32_t>> segs;  // (first, count)
  uint32_t N = 0;
  bool noList = false;
};

Key Compile(const std::u16string& raw, bool variants, const std::set<uint32_t>& present) {
  Key k;
  std::u16string kw;
  size_t i = 0;
  while (i < raw.size() && raw[i] == u'*') ++i;
  for (; i < raw.size(); ++i)
    if (!(raw[i] == u'*' && !kw.empty() && kw.back() == u'*')) kw.push_back(raw[i]);
  if (!kw.empty() && kw.back() != u'*') kw.push_back(u'*');
  bool open = false;
  for (char16_t u : kw) {
    if (u == u'*') {
      open = false;
      continue;
    }
    if (u == u'?' || u == u'\uFF1F') {
      ++k.N;
      continue;
    }
    if (CharSlot(u) < 0) continue;
    std::set<uint32_t> acc{u};
    if (variants)
      for (const auto& g : kGroups)
        if (std::find(g.begin(), g.end(), u) != g.end()) acc = std::set<uint32_t>(g.begin(), g.end());
    bool any = std::any_of(acc.begin(), acc.end(), [&](uint32_t c) { return present.count(c); });
    if (!any && IsSlotPunctuation(u) && u != 0xFF0A) continue;
    if (!any) {
      k.noList = true;
      return k;
    }
    if (!open) k.segs.push_back({static_cast<uint32_t>(k.accept.size()), 0});
    open = true;
    ++k.segs.back().second;
    k.accept.push_back(acc);
    k.q.push_back(k.N++);
  }
  return k;
}

// The keyword's count in one record, from its meaning. A segment occurs where
// each of its indexed characters stands at its keyword position from some
// start (a "?" needs no character of the record). Keyword positions run on
// across "*", so between segments occurring from starts x and y stand y - x
// characters. The count: the first segment's starts from which every next
// segment occurs 0 to 300 characters on.
uint32_t CountRecord(const Key& k, const Text& t) {
  const int64_t n = static_cast<int64_t>(t.size());
  std::vector<std::vector<int64_t>> starts(k.segs.size());
  for (size_t s = 0; s < k.segs.size(); ++s) {
    const auto [f, c] = k.segs[s];
    for (int64_t x = -static_cast<int64_t>(k.N); x < n; ++x) {
      bool ok = true;
      for (uint32_t j = f; j < f + c && ok; ++j) {
        const int64_t p = x + k.q[j];
        ok = p >= 0 && p < n && k.accept[j].count(t[static_cast<size_t>(p)]);
      }
      if (ok) starts[s].push_back(x);
    }
  }
  // From the last segment back, keep the starts the rest of the keyword follows.
  for (size_t s = k.segs.size() - 1; s-- > 0;) {
    const std::vector<int64_t>& next = starts[s + 1];
    std::erase_if(starts[s], [&](int64_t x) {
      auto it = std::lower_bound(next.begin(), next.end(), x);
      return it == next.end() || *it - x > 300;
    });
  }
  return static_cast<uint32_t>(starts[0].size());
}

TEST(SearchReference, RandomDataSetsAgreeWithBruteForce) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 15; ++round) {
    std::vector<std::string> texts;
    const int records = 20 + static_cast<int>(rng() % 60);
    // Every third round is sparse: long runs of a filler the queries never
    // name, so that "*" gaps near 300 characters occur.
    const bool sparse = round % 3 == 2;
    for (int r = 0; r < records; ++r) {
      std::string s;
      const int len = static_cast<int>(rng() % (sparse ? 1200 : 400));
      for (int i = 0; i < len; ++i)
        s += sparse && rng() % 100 < 97 ? std::string("丁") : kAlphabet[rng() % (round % 2 ? 4 : kAlphabet.size())];
      texts.push_back(s);
    }
    // Pair files: none; every pair and counted list; or pairs of characters
    // in a quarter of the records, all of them only for characters in nearly
    // every record, the others when in three records, and pairs two apart of
    // characters in half the records (the rest walk).
    const int pairMode = (round / 3) % 3;
    PairOptions pairs;
    pairs.forRecords = 0;
    pairs.write = pairMode != 0;
    const uint32_t quarter = static_cast<uint32_t>(records / 4), half = static_cast<uint32_t>(records / 2);
    pairs.minPairRecords = pairMode == 1 ? 1 : quarter;
    pairs.minCompleteRecords = pairMode == 1 ? 1 : static_cast<uint32_t>(records - 2);
    pairs.minPairEntries = 3;
    pairs.minSlotRecords = pairMode == 1 ? 1 : half;
    pairs.minGapRecords = pairMode == 1 ? 1 : half;
    TempDir dir;
    BuildDataSet(dir, texts, kGroups, pairs);
    std::vector<Text> indexed;
    std::set<uint32_t> present;
    for (const auto& p : PagesFromTexts(texts)) {
      int32_t page = 0;
      PageNumberFromName(p.name.data(), p.name.size(), page);
      IndexedText it;
      ExtractIndexedText(p.html, page, it);
      indexed.push_back(it.whole);
      present.insert(it.whole.begin(), it.whole.end());
    }
    CIndex index;
    index.SetSkipInterval(round % 4);  // skip points every 1-3 entries, or none
    ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
    ASSERT_EQ(index.HasPairFile(), pairs.write);
    const std::u16string pieces[] = {u"學", u"学", u"問", u"之", u"也", u"人", u"あ", u"?", u"*", u"，", u"戊"};
    // The query against the reference: records, their order and counts.
    auto check = [&](const std::vector<std::u16string>& keys, bool orMode, bool variants) {
      std::u16string query;
      for (const auto& kw : keys) query += (query.empty() ? u"" : u" ") + kw;

      // Reference hit list.
      std::vector<uint32_t> recs, counts;
      bool first = true;
      for (const auto& raw : keys) {
        Key k = Compile(raw, variants, present);
        std::vector<uint32_t> kr, kc;
        if (!k.noList && !k.accept.empty()) {
          for (uint32_t r = 0; r < indexed.size(); ++r) {
            uint32_t c = CountRecord(k, indexed[r]);
            if (c) {
              kr.push_back(r);
              kc.push_back(c);
            }
          }
        } else if (orMode) {
          first = false;
          continue;  // changes nothing under "or"
        }
        if (orMode) {
          for (size_t i = 0; i < kr.size(); ++i) {
            auto it = std::find(recs.begin(), recs.end(), kr[i]);
            if (it == recs.end()) {
              recs.push_back(kr[i]);
              counts.push_back(kc[i]);
            } else {
              counts[static_cast<size_t>(it - recs.begin())] += kc[i];
            }
          }
        } else if (first) {
          recs = kr;
          counts = kc;
        } else {
          std::vector<uint32_t> nr, nc;
          for (size_t i = 0; i < kr.size(); ++i) {
            auto it = std::find(recs.begin(), recs.end(), kr[i]);
            if (it == recs.end()) continue;
            nr.push_back(kr[i]);
            nc.push_back(counts[static_cast<size_t>(it - recs.begin())] + kc[i]);
          }
          recs = nr;
          counts = nc;
        }
        first = false;
      }

      std::u16string buf = query;
      if (orMode)
        index.OrSearch(buf, true, variants);
      else
        index.AndSearch(buf, true, variants);
      ASSERT_EQ(index.GetHitRecords(), recs) << Utf16ToUtf8(query) << (orMode ? " or" : " and")
                                             << (variants ? " variants" : "");
      ASSERT_EQ(index.GetHitCounts(), counts) << Utf16ToUtf8(query);
      EXPECT_FALSE(index.LastQueryHitCorruption());
      buf = query;  // without counts: the same records
      if (orMode)
        index.OrSearch(buf, false, variants);
      else
        index.AndSearch(buf, false, variants);
      ASSERT_EQ(index.GetHitRecords(), recs) << Utf16ToUtf8(query) << " without counts";
    };
    for (int qn = 0; qn < 60; ++qn) {
      const int nk = 1 + static_cast<int>(rng() % 3);
      std::vector<std::u16string> keys;
      for (int i = 0; i < nk; ++i) {
        std::u16string kw;
        const int len = 1 + static_cast<int>(rng() % 5);
        for (int c = 0; c < len; ++c) kw += pieces[rng() % (qn % 3 ? 9 : 11)];
        if (sparse && qn % 2 == 0 && i == 0) {
          // Three segments of a character each (at times with a "?"), whose
          // occurrences here stand some hundred characters apart: a chain may
          // need a later occurrence of the middle segment, or an earlier one.
          kw.clear();
          for (int seg = 0; seg < 3; ++seg) {
            if (seg) kw += u"*";
            if (rng() % 6 == 0) kw += u"?";
            kw += pieces[rng() % 7];
            if (rng() % 6 == 0) kw += u"?";
          }
        }
        keys.push_back(kw);
      }
      const bool orMode = rng() % 2, variants = rng() % 2;
      check(keys, orMode, variants);
    }
    // Many keywords under "or" (every record merges into the hit list once
    // per keyword), and "and" where one keyword is rare: the hit list then
    // narrows the walk of the common ones.
    const std::vector<std::vector<std::u16string>> table = {
        {u"學", u"学", u"問", u"之", u"也", u"人", u"あ", u"學問", u"之也", u"人?之", u"也*學", u"戊", u"，"},
        {u"之", u"也", u"人", u"之", u"問學", u"學?問", u"問*人", u"也人之", u"學", u"人人"},
        {u"學問之也", u"之"},
        {u"之", u"學問之也", u"也"},
        {u"學問之也", u"學", u"問", u"人"},
        {u"人之?也", u"之*之", u"學"},
        {u"之也人", u"問"},
    };
    for (const auto& keys : table)
      for (bool orMode : {false, true})
        for (bool variants : {false, true}) check(keys, orMode, variants);
  }
}

}  // namespace
