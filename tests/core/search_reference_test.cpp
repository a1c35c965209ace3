// Query evaluation against a brute-force reference on random small data sets:
// phrases and "?" by counting alignments in the text, "*" by the evaluation
// rules applied to plain position arrays, and/or by set merges.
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

// The evaluation rules for one record, on position arrays.
uint32_t CountRecord(const Key& k, const Text& t) {
  const size_t m = k.accept.size();
  std::vector<std::vector<uint32_t>> pos(m);
  for (size_t j = 0; j < m; ++j)
    for (uint32_t p = 0; p < t.size(); ++p)
      if (k.accept[j].count(t[p])) pos[j].push_back(p);
  for (auto& p : pos)
    if (p.empty()) return 0;
  std::vector<size_t> at(m, 0);
  std::vector<uint32_t> v(m);
  for (size_t j = 0; j < m; ++j) v[j] = pos[j][0] + k.N - 1 - k.q[j];
  auto maxTo = [&](size_t end) { return *std::max_element(v.begin(), v.begin() + end); };
  uint32_t count = 0;
  for (;;) {
    uint32_t T = maxTo(k.segs[0].second), F = 0;
    bool fail = false;
    for (auto [f, c] : k.segs) {
      for (uint32_t j = f; j < f + c; ++j)
        if (v[j] != v[f]) fail = true;
      if (fail) {
        T = maxTo(f + c);
        F = f;
        break;
      }
    }
    for (size_t s = 0; !fail && s + 1 < k.segs.size(); ++s) {
      uint32_t a = v[k.segs[s].first], b = v[k.segs[s + 1].first];
      if (b < a) {
        T = maxTo(k.segs[s].first + k.segs[s].second);
        F = k.segs[s].first;
        fail = true;
      } else if (b - a > 300) {
        T = maxTo(m);
        F = 0;
        fail = true;
      }
    }
    if (!fail) {
      ++count;
      ++T;
      F = 0;
    }
    for (size_t j = F; j < m; ++j) {
      if (v[j] < T) {
        if (++at[j] == pos[j].size()) return count;
        v[j] += pos[j][at[j]] - pos[j][at[j] - 1];
      }
    }
  }
}

// Independent count for keywords without "*": alignments where every indexed
// character stands where the keyword puts it.
uint32_t CountAlignments(const Key& k, const Text& t) {
  uint32_t count = 0;
  for (int64_t start = -static_cast<int64_t>(k.N); start < static_cast<int64_t>(t.size()); ++start) {
    bool ok = true;
    for (size_t j = 0; j < k.accept.size() && ok; ++j) {
      int64_t p = start + k.q[j];
      ok = p >= 0 && p < static_cast<int64_t>(t.size()) && k.accept[j].count(t[static_cast<size_t>(p)]);
    }
    count += ok;
  }
  return count;
}

TEST(SearchReference, RandomDataSetsAgreeWithBruteForce) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 15; ++round) {
    std::vector<std::string> texts;
    const int records = 20 + static_cast<int>(rng() % 60);
    for (int r = 0; r < records; ++r) {
      std::string s;
      // Every third round is sparse: long runs of a filler the queries never
      // name, so that "*" gaps near 300 characters occur.
      const bool sparse = round % 3 == 2;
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
    for (int qn = 0; qn < 60; ++qn) {
      const int nk = 1 + static_cast<int>(rng() % 3);
      std::vector<std::u16string> keys;
      for (int i = 0; i < nk; ++i) {
        std::u16string kw;
        const int len = 1 + static_cast<int>(rng() % 5);
        for (int c = 0; c < len; ++c) kw += pieces[rng() % (qn % 3 ? 9 : 11)];
        keys.push_back(kw);
      }
      const bool orMode = rng() % 2, variants = rng() % 2;
      std::u16string query;
      for (const auto& kw : keys) query += (query.empty() ? u"" : u" ") + kw;

      // Reference hit list.
      std::vector<uint32_t> recs, counts;
      bool first = true;
      for (const auto& raw : keys) {
        Key k = Compile(raw, variants, present);
        std::vector<uint32_t> kr, kc;
        if (!k.noList && !k.accept.empty()) {
          const bool star = k.segs.size() > 1;
          for (uint32_t r = 0; r < indexed.size(); ++r) {
            uint32_t c = CountRecord(k, indexed[r]);
            if (!star) {
              EXPECT_EQ(c, CountAlignments(k, indexed[r]));
            }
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
    }
  }
}

}  // namespace
