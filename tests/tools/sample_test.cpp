// Properties over the sample collection (built by scripts/build-collection.sh
// --sample): the data set verifies, search agrees with a brute-force count over
// the indexed text, and the hit marker agrees with the index except where the
// rules make them differ. Hand-made pages show each of those differences.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "core/filelist.h"
#include "core/index.h"
#include "core/slots.h"
#include "render/htmlmodel.h"
#include "support.h"

using namespace tenseki;
using namespace tenseki::test;
using Json = nlohmann::json;
using Text = std::vector<uint32_t>;

namespace {

const char* const kScopes[3] = {"whole", "main", "notes"};

// One indexed character of a page with where it stands in the marked cell.
struct Placed {
  uint32_t cp;
  size_t segment;  // index in the cell's segment list
  bool note;
  size_t at, len;  // byte offset in the segment's text, UTF-8 length
};

// The marked cell's indexed characters, found the way the marker sees the cell.
std::vector<Placed> PlaceCharacters(const ByteString& page, int32_t pageNumber) {
  std::list<HTMLNode*> nodes;
  ParsePage(page, nodes);
  auto cell = std::next(nodes.begin(), (pageNumber & 1) ? 2 : 1);
  std::list<Seg*> segs;
  SplitSegments(**cell, segs);
  std::vector<Placed> out;
  size_t si = 0;
  for (const Seg* seg : segs) {
    const ByteString& t = *seg->m_pText;
    bool inTag = false;
    for (size_t i = 0; i < t.size();) {
      if (inTag) {
        inTag = t[i++] != '>';
        continue;
      }
      if (t[i] == '<') {
        inTag = true;
        ++i;
        continue;
      }
      size_t n = t[i] < 0x80 ? 1 : t[i] < 0xE0 ? 2 : t[i] < 0xF0 ? 3 : 4;
      std::vector<uint32_t> cps = CodePointsOf(std::string(t.begin() + i, t.begin() + std::min(t.size(), i + n)));
      uint32_t cp = cps.empty() ? 0 : cps[0];
      if (CharSlot(cp) >= 0 && !(IsSlotPunctuation(cp) && cp != 0xFF0A))
        out.push_back({cp, si, seg->m_nType == SEG_NOTE, i, n});
      i += n;
    }
    ++si;
  }
  for (Seg* s : segs) delete s;
  for (HTMLNode* n : nodes) delete n;
  return out;
}

class SampleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = SampleFolder();
    if (folder.empty() || !texts.empty()) return;  // loaded once for all suites
    CliResult r = Cli({"text", "--data", folder});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      Json j = Json::parse(line);
      texts.push_back({CodePointsOf(j["whole"]), CodePointsOf(j["main"]), CodePointsOf(j["notes"])});
      pageNumbers.push_back(j["page"]);
    }
    for (const auto& t : texts)
      for (int s = 0; s < 3; ++s) present[s].insert(t[s].begin(), t[s].end());
    CIndex index;
    index.LoadVariants(folder);
    groups = index.VariantGroups();
    for (uint32_t g = 0; g < groups.size(); ++g)
      for (uint32_t cp : groups[g]) groupOf.emplace(cp, g);
  }
  void SetUp() override {
    if (folder.empty()) GTEST_SKIP() << "no sample collection: run scripts/build-collection.sh --sample";
  }

  // Characters a keyword character accepts.
  static std::set<uint32_t> Accepts(uint32_t c, bool variants) {
    auto it = groupOf.find(c);
    if (!variants || it == groupOf.end()) return {c};
    return std::set<uint32_t>(groups[it->second].begin(), groups[it->second].end());
  }
  static bool Same(uint32_t a, uint32_t b, bool variants) { return a == b || (variants && Accepts(a, true).count(b)); }

  static inline std::string folder;
  static inline std::vector<std::array<Text, 3>> texts;
  static inline std::vector<int32_t> pageNumbers;
  static inline std::vector<std::vector<uint32_t>> groups;
  static inline std::map<uint32_t, uint32_t> groupOf;
  static inline std::set<uint32_t> present[3];  // characters each scope's index holds
};

TEST_F(SampleTest, Verifies) {
  CliResult r = Cli({"verify", "--data", folder});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT(texts.size(), 300u);
}

// The arrangement of the sample and its annotations: biographies, notes, and
// the parenthesised collation notes and stage directions of the poetry.
TEST_F(SampleTest, ArrangementAndAnnotations) {
  Json tree = Json::parse(Cli({"catalogue", "--json", "--data", folder}).out);
  std::vector<std::string> categories;
  for (const Json& c : tree) categories.push_back(c["name"]);
  EXPECT_EQ(categories, (std::vector<std::string>{"經部", "唐五代", "宋", "元", "清", "蒙學"}));
  EXPECT_EQ(tree[0]["children"][0]["name"], "論語");
  // 論語 is written in simplified characters in the corpus: converted, names too.
  EXPECT_EQ(tree[0]["children"][0]["children"][0]["name"], "學而篇");
  auto anyNote = [&](const std::string& needle, bool inMain) {
    const Text want = CodePointsOf(needle);
    for (const auto& t : texts)
      if (std::search(t[inMain ? 1 : 2].begin(), t[inMain ? 1 : 2].end(), want.begin(), want.end()) !=
          t[inMain ? 1 : 2].end())
        return true;
    return false;
  };
  EXPECT_TRUE(anyNote("張改作", false));   // 全唐詩: 「（張改作…）」
  EXPECT_FALSE(anyNote("張改作", true));
  EXPECT_TRUE(anyNote("正旦唱", false));   // 元曲: stage directions
  EXPECT_TRUE(anyNote("帝姓李氏", false)); // 御定全唐詩: a biography
}

// ---- Search against a brute-force count over the text -------------------------

// A keyword compiled by the query rules: characters with their accepted
// sets and keyword positions, segments split at "*".
struct Keyword {
  std::vector<std::set<uint32_t>> accept;
  std::vector<uint32_t> q;
  std::vector<std::pair<size_t, size_t>> segs;  // (first character, count)
  uint32_t N = 0;
};

// Count of one record by the evaluation rules, on position arrays.
uint32_t EvaluateRecord(const Keyword& k, const Text& text) {
  const size_t m = k.accept.size();
  std::vector<std::vector<uint32_t>> pos(m);
  for (size_t j = 0; j < m; ++j)
    for (uint32_t p = 0; p < text.size(); ++p)
      if (k.accept[j].count(text[p])) pos[j].push_back(p);
  for (const auto& p : pos)
    if (p.empty()) return 0;
  if (k.segs.size() == 1) {
    // One segment (phrases and "?"): every alignment where all characters match.
    uint32_t count = 0;
    for (int64_t t = -static_cast<int64_t>(k.q[0]); t + k.q[m - 1] < static_cast<int64_t>(text.size()); ++t) {
      bool all = true;
      for (size_t j = 0; j < m && all; ++j) all = k.accept[j].count(text[static_cast<size_t>(t + k.q[j])]) > 0;
      count += all;
    }
    return count;
  }
  std::vector<size_t> at(m, 0);
  std::vector<uint32_t> v(m);
  for (size_t j = 0; j < m; ++j) v[j] = pos[j][0] + (k.N - 1 - k.q[j]);
  auto maxUpTo = [&](size_t s) {
    uint32_t T = 0;
    for (size_t j = 0; j < k.segs[s].first + k.segs[s].second; ++j) T = std::max(T, v[j]);
    return T;
  };
  uint32_t count = 0;
  for (;;) {
    uint32_t T = maxUpTo(0);
    size_t F = 0;
    bool fail = false;
    for (size_t s = 0; s < k.segs.size() && !fail; ++s)
      for (size_t j = k.segs[s].first + 1; j < k.segs[s].first + k.segs[s].second; ++j)
        if (v[j] != v[k.segs[s].first]) {
          fail = true;
          T = maxUpTo(s);
          F = k.segs[s].first;
          break;
        }
    for (size_t s = 0; s + 1 < k.segs.size() && !fail; ++s) {
      uint32_t a = v[k.segs[s].first], b = v[k.segs[s + 1].first];
      if (b < a) {
        fail = true;
        T = maxUpTo(s);
        F = k.segs[s].first;
      } else if (b - a > 300) {  // only segment s moves: a later s + 1 may still bridge
        fail = true;
        T = b - 300;
        F = k.segs[s].first;
      }
    }
    if (!fail) {
      ++count;
      T = T + 1;
      F = 0;
    }
    for (size_t j = F; j < m; ++j)
      if (v[j] < T) {
        if (++at[j] == pos[j].size()) return count;
        v[j] = pos[j][at[j]] + (k.N - 1 - k.q[j]);
      }
  }
}

class SearchReference : public SampleTest {
 protected:
  Hits Reference(const std::vector<std::u16string>& keywords, int scope, bool variants, bool orMode) {
    Hits hits;
    bool first = true;
    for (const std::u16string& raw : keywords) {
      // Separators: no leading "*", runs collapsed, one at the end.
      std::u16string kw;
      size_t i = 0;
      while (i < raw.size() && raw[i] == u'*') ++i;
      for (; i < raw.size(); ++i)
        if (!(raw[i] == u'*' && !kw.empty() && kw.back() == u'*')) kw.push_back(raw[i]);
      if (!kw.empty() && kw.back() != u'*') kw.push_back(u'*');
      Keyword k;
      bool open = false, noList = false;
      for (uint32_t c : CodePointsOf(Utf16ToUtf8(kw))) {
        if (c == u'*') {
          open = false;
        } else if (c == u'?' || c == 0xFF1F) {
          ++k.N;
        } else {
          std::set<uint32_t> acc = Accepts(c, variants);
          if (std::none_of(acc.begin(), acc.end(), [&](uint32_t a) { return present[scope].count(a); }))
            noList = true;
          if (!open) k.segs.push_back({k.accept.size(), 0});
          open = true;
          ++k.segs.back().second;
          k.accept.push_back(acc);
          k.q.push_back(k.N++);
        }
      }
      Hits result;
      if (!noList && !k.accept.empty())
        for (uint32_t r = 0; r < texts.size(); ++r)
          if (uint32_t c = EvaluateRecord(k, texts[r][scope])) {
            result.records.push_back(r);
            result.counts.push_back(c);
          }
      if ((noList || k.accept.empty()) && orMode) continue;  // "or": nothing changes
      if (orMode) {
        for (size_t j = 0; j < result.records.size(); ++j) {
          auto it = std::find(hits.records.begin(), hits.records.end(), result.records[j]);
          if (it == hits.records.end()) {
            hits.records.push_back(result.records[j]);
            hits.counts.push_back(result.counts[j]);
          } else {
            hits.counts[static_cast<size_t>(it - hits.records.begin())] += result.counts[j];
          }
        }
      } else if (first) {
        hits = result;
      } else {
        Hits kept;
        for (size_t j = 0; j < result.records.size(); ++j) {
          auto it = std::find(hits.records.begin(), hits.records.end(), result.records[j]);
          if (it == hits.records.end()) continue;
          kept.records.push_back(result.records[j]);
          kept.counts.push_back(result.counts[j] + hits.counts[static_cast<size_t>(it - hits.records.begin())]);
        }
        hits = kept;
      }
      first = false;
    }
    return hits;
  }

  // A random keyword drawn from the text of a random record.
  std::u16string RandomKeyword(std::mt19937& rng, int scope, bool variants) {
    auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    const Text* text = nullptr;
    for (int tries = 0; tries < 100 && (!text || text->size() < 8); ++tries) {
      const auto& rec = texts[pick(texts.size())];
      text = &rec[pick(4) == 0 ? 0 : static_cast<size_t>(scope)];
    }
    if (!text || text->empty()) return u"之";
    auto fragment = [&](size_t at, size_t len) {
      std::u16string s;
      for (size_t i = at; i < at + len && i < text->size(); ++i) {
        uint32_t c = (*text)[i];
        auto g = groupOf.find(c);
        if (variants && g != groupOf.end() && pick(3) == 0) c = groups[g->second][pick(groups[g->second].size())];
        AppendUtf16(s, c);
      }
      return s;
    };
    const size_t n = text->size();
    switch (pick(6)) {
      case 0:
      case 1: {  // a phrase
        size_t len = 1 + pick(4);
        return fragment(pick(n), len);
      }
      case 2: {  // "?" inside or at the ends
        std::u16string s = fragment(pick(n), 3 + pick(3));
        for (int k = 0; k < 2; ++k) {
          // A whole character becomes the wildcard (both units of a pair).
          size_t at = pick(s.size());
          if (at > 0 && s[at] >= 0xDC00 && s[at] <= 0xDFFF) --at;
          const bool pair = s[at] >= 0xD800 && s[at] <= 0xDBFF && at + 1 < s.size();
          s.replace(at, pair ? 2 : 1, 1, pick(4) ? u'?' : u'\uFF1F');
        }
        if (pick(4) == 0) s = u"?" + s;
        return s;
      }
      case 3:
      case 4: {  // fragments joined by "*", in order, up to ~350 apart
        static const char16_t* const kJoins[] = {u"*", u"*", u"*", u"**", u"*?*", u"?*", u"*?"};
        size_t a = pick(n), gap = pick(std::min<size_t>(n, 350));
        std::u16string s = (pick(5) == 0 ? u"*" : u"") + fragment(a, 1 + pick(2)) + kJoins[pick(7)] +
                           fragment(std::min(n - 1, a + 2 + gap), 1 + pick(2));
        if (pick(3) == 0) s += u"*" + fragment(std::min(n - 1, a + 4 + gap + pick(20)), 1);
        return s;
      }
      default: {  // characters from anywhere: usually no match
        std::u16string s;
        for (int k = 0; k < 2; ++k) {
          const Text& other = texts[pick(texts.size())][0];
          if (!other.empty()) AppendUtf16(s, other[pick(other.size())]);
        }
        return s.empty() ? u"之" : s;
      }
    }
  }
};

TEST_F(SearchReference, RawSearchEqualsBruteForceCount) {
  const char* seedEnv = std::getenv("TENSEKI_TEST_SEED");
  const uint32_t seed = seedEnv ? static_cast<uint32_t>(std::strtoul(seedEnv, nullptr, 10)) : 20240617u;
  std::mt19937 rng(seed);
  size_t nonEmpty = 0;
  for (int iter = 0; iter < 600; ++iter) {
    const int scope = iter % 3;
    const bool variants = (iter / 3) % 2 == 0;
    const bool orMode = (iter / 6) % 2 == 1;
    const int count = 1 + static_cast<int>(rng() % (orMode ? 3 : 2));
    std::vector<std::u16string> keywords;
    // The plain index: matches across punctuation count (the break rule has tests of its own).
    std::vector<std::string> args = {"search", "--data", folder, "--raw", "--json", "--cross-punctuation",
                                     "--scope", kScopes[scope]};
    if (!variants) args.push_back("--no-variants");
    if (orMode) args.push_back("--or");
    std::string shown;
    for (int k = 0; k < count; ++k) {
      keywords.push_back(RandomKeyword(rng, scope, variants));
      args.push_back(Utf16ToUtf8(keywords.back()));
      shown += args.back() + " ";
    }
    CliResult r = Cli(args);
    ASSERT_EQ(r.status, 0) << shown << r.err;
    Json j = Json::parse(r.out);
    Hits got{j["records"].get<std::vector<uint32_t>>(), j["counts"].get<std::vector<uint32_t>>()};
    Hits want = Reference(keywords, scope, variants, orMode);
    ASSERT_EQ(got.records, want.records) << "seed " << seed << " query " << shown << " scope " << kScopes[scope]
                                         << (variants ? " variants" : "") << (orMode ? " or" : "");
    ASSERT_EQ(got.counts, want.counts) << "seed " << seed << " query " << shown;
    nonEmpty += !got.records.empty();
  }
  EXPECT_GT(nonEmpty, 300u);  // the keywords mostly find something
}

// ---- Marker against index -----------------------------------------------------

// How the index's occurrences of a phrase lie on a page, and which of them one
// marking pass takes.
struct Agreement {
  uint32_t index = 0;   // occurrences the index counts (start positions)
  uint32_t greedy = 0;  // leftmost non-overlapping ones: what one pass marks
  uint32_t gap = 0;     // occurrences with left-out characters or mark-up between
  uint32_t border = 0;  // occurrences across a main/annotation border
};

Agreement Classify(const std::vector<Placed>& placed, int scope, const Text& keyword,
                   const std::function<bool(uint32_t, uint32_t)>& same) {
  std::vector<const Placed*> seq;
  for (const Placed& p : placed)
    if (scope == 0 || p.note == (scope == 2)) seq.push_back(&p);
  Agreement a;
  const size_t n = keyword.size();
  size_t nextFree = 0;
  for (size_t t = 0; t + n <= seq.size(); ++t) {
    bool match = true;
    for (size_t i = 0; i < n && match; ++i) match = same(keyword[i], seq[t + i]->cp);
    if (!match) continue;
    ++a.index;
    bool border = false, gap = false;
    for (size_t i = 0; i + 1 < n; ++i) {
      if (seq[t + i + 1]->segment != seq[t + i]->segment)
        border = true;
      else if (seq[t + i + 1]->at != seq[t + i]->at + seq[t + i]->len)
        gap = true;
    }
    a.border += border;
    a.gap += gap && !border;
    if (t >= nextFree) {
      ++a.greedy;
      nextFree = t + n;
    }
  }
  return a;
}

class MarkerAgreement : public SampleTest {};

TEST_F(MarkerAgreement, AnchorsEqualSearchCountsExceptForOverlaps) {
  CFileList store;
  ASSERT_TRUE(store.Open(folder, "Index"));
  std::mt19937 rng(7);
  uint32_t seen[4] = {};  // overlaps, phrases across a gap, across a border, agreeing pages with hits
  for (uint32_t r = 0; r < texts.size(); ++r) {
    ByteString page;
    ASSERT_TRUE(store.ReadRecordEntry(r, nullptr, &page));
    std::vector<Placed> placed = PlaceCharacters(page, pageNumbers[r]);
    Text whole;
    for (const Placed& p : placed) whole.push_back(p.cp);
    ASSERT_EQ(whole, texts[r][0]) << "record " << r;
    if (whole.size() < 4) continue;
    // Phrases from the page: random ones, one across a border or a gap when the
    // page has one, and one that overlaps itself (period p < length n) when the
    // page has one.
    std::vector<std::pair<size_t, size_t>> picks;  // (start, length) in the whole text
    for (int k = 0; k < 2; ++k) picks.push_back({rng() % (whole.size() - 1), 2 + rng() % 3});
    for (size_t t = 1 + rng() % 8; t + 1 < placed.size(); ++t)
      if (placed[t].segment != placed[t + 1].segment || placed[t + 1].at != placed[t].at + placed[t].len) {
        picks.push_back({t, 2});
        break;
      }
    bool periodic = false;
    for (size_t n = 2; n <= 4 && !periodic; ++n)
      for (size_t p = 1; p < n && !periodic; ++p)
        for (size_t t = 0; t + p + n <= whole.size() && !periodic; ++t)
          if (std::equal(whole.begin() + static_cast<long>(t), whole.begin() + static_cast<long>(t + n),
                         whole.begin() + static_cast<long>(t + p))) {
            picks.push_back({t, n});
            periodic = true;
          }
    for (size_t k = 0; k < picks.size(); ++k) {
      auto [start, len] = picks[k];
      Text keyword(whole.begin() + static_cast<long>(start),
                   whole.begin() + static_cast<long>(std::min(whole.size(), start + len)));
      std::string kw;
      for (uint32_t c : keyword) AppendUtf8(kw, c);
      const int scope = k < 2 ? 0 : static_cast<int>(rng() % 3);
      const bool variants = k == 1;
      std::vector<std::string> flags = {"--data", folder, "--cross-punctuation", "--scope", kScopes[scope]};
      if (!variants) flags.push_back("--no-variants");
      std::vector<std::string> search = {"search", "--raw", "--json"};
      search.insert(search.end(), flags.begin(), flags.end());
      search.push_back(kw);
      Json hits = Json::parse(Cli(search).out);
      uint32_t count = 0;
      for (size_t i = 0; i < hits["records"].size(); ++i)
        if (hits["records"][i] == r) count = hits["counts"][i];
      std::vector<std::string> render = {"render", "--record", std::to_string(r)};
      render.insert(render.end(), flags.begin(), flags.end());
      render.push_back(kw);
      CliResult rendered = Cli(render);
      ASSERT_EQ(rendered.status, 0) << rendered.err;
      const uint32_t anchors = static_cast<uint32_t>(std::stoul(rendered.err.substr(9)));

      Agreement a = Classify(placed, scope, keyword, [&](uint32_t x, uint32_t y) { return Same(x, y, variants); });
      const std::string where = "record " + std::to_string(r) + " keyword " + kw + " scope " + kScopes[scope] +
                                (variants ? " variants" : "");
      ASSERT_EQ(count, a.index) << where;  // the index counts every start position
      seen[1] += a.gap > 0;
      seen[2] += a.border > 0;
      if (a.index == a.greedy) {
        EXPECT_EQ(anchors, count) << where;
        seen[3] += count > 0;
        continue;
      }
      // They differ only where occurrences overlap: the marker takes the
      // leftmost of each overlap (the marker matches on the indexed characters
      // as the index does, across punctuation, mark-up and borders). Variant
      // forms are marked pass by pass, each taking its own leftmost ones.
      if (!variants)
        EXPECT_EQ(anchors, a.greedy) << where;
      else
        EXPECT_TRUE(anchors >= a.greedy && anchors <= a.index) << where << " anchors " << anchors;
      seen[0] += 1;
    }
  }
  std::cout << "pages agreeing " << seen[3] << ", differing by overlap " << seen[0] << ", phrases across a gap "
            << seen[1] << ", across a border " << seen[2] << "\n";
  EXPECT_GT(seen[3], 500u);
  EXPECT_GT(seen[1], 0u);
  EXPECT_GT(seen[2], 0u);
}

// Hand-made pages: the marker marks what the index counts across punctuation,
// mark-up and borders, and takes the leftmost of overlapping occurrences; by
// default a match across punctuation or a line end counts nowhere, with
// --cross-punctuation it counts and is marked.
TEST(MarkerReasons, HandMadePages) {
  TempDir dir;
  std::string folder = BuildFromTexts(dir,
                                      {{"部/書/1.txt", "甲甲甲\n"},
                                       {"部/書/2.txt", "天，地\n"},
                                       {"部/書/3.txt", "日\n月\n"},
                                       {"部/書/4.txt", "山{水}\n"},
                                       {"部/書/5.txt", "風雲\n"},
                                       {"部/書/6.txt", "學学\n"}},
                                      {{0x5B78, 0x5B66}});
  struct Case {
    const char* why;
    uint32_t record;
    const char* keyword;
    const char* scope;
    uint32_t searched, anchors;  // with --cross-punctuation
    uint32_t ruled;              // by default: searched and marked
  } cases[] = {
      {"overlapping occurrences", 0, "甲甲", "whole", 2, 1, 2},
      {"punctuation between", 1, "天地", "whole", 1, 1, 0},
      {"mark-up (a line break) between", 2, "日月", "whole", 1, 1, 0},
      {"main/annotation border", 3, "山水", "whole", 1, 1, 1},
      {"no border within main text", 3, "山水", "main", 0, 0, 0},
      {"agreement", 4, "風雲", "whole", 1, 1, 1},
      {"variant forms", 5, "學學", "whole", 1, 1, 1},
  };
  for (const Case& c : cases) {
    for (bool cross : {true, false}) {
      std::vector<std::string> search = {"search", "--data", folder, "--raw", "--json", "--scope", c.scope, c.keyword};
      std::vector<std::string> render = {"render", "--data", folder, "--record", std::to_string(c.record),
                                         "--scope", c.scope, c.keyword};
      if (cross) {
        search.push_back("--cross-punctuation");
        render.push_back("--cross-punctuation");
      }
      Json hits = Json::parse(Cli(search).out);
      uint32_t count = 0;
      for (size_t i = 0; i < hits["records"].size(); ++i)
        if (hits["records"][i] == c.record) count = hits["counts"][i];
      EXPECT_EQ(count, cross ? c.searched : c.ruled) << c.why << (cross ? " (across)" : "");
      CliResult r = Cli(render);
      // Overlapping occurrences are marked once, as before.
      const uint32_t anchors = cross ? c.anchors : std::min(c.ruled, c.anchors);
      EXPECT_EQ(r.err, "anchors: " + std::to_string(anchors) + "\n") << c.why << (cross ? " (across)" : "");
    }
  }
}

}  // namespace
