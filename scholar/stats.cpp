/*
 * Turns a search's hit records and counts into figures for each node of the catalogue tree, and
 * can leave out pieces whose text already appears earlier in the same node. ReadPieceFacts
 * flattens the piece table into parallel arrays indexed by piece (record, start, length, earlier
 * copy, author id), with a running sum of lengths. SplitHits reports how one record's hits fall
 * among its pieces. ComputeStatistics sorts the hits, builds a Counter over them and fills the
 * StatNode tree top-down through Fill, and then builds the author table for the chosen range.
 * Records whose hits needed a split that `split` did not hold come back in `unsplit`.
 */
#include "scholar/stats.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "core/index.h"
#include "core/pieces.h"
#include "scholar/catalogue_tree.h"

namespace tenseki::scholar {

// ---- Pieces ----

std::pair<uint32_t, uint32_t> PieceFacts::OnRecords(uint32_t first, uint32_t last) const {
  // lower_bound needs `record` ascending. The result is the half-open span of pieces starting on
  // records first..last; a last of UINT32_MAX runs to the table's end.
  const auto b = std::lower_bound(record.begin(), record.end(), first);
  const auto e = last == UINT32_MAX ? record.end() : std::upper_bound(b, record.end(), last);
  return {uint32_t(b - record.begin()), uint32_t(e - record.begin())};
}

std::pair<uint32_t, uint32_t> PieceFacts::Covering(uint32_t rec, bool& orphan) const {
  auto [b, e] = OnRecords(rec, rec);
  orphan = false;
  // The piece before is added when no piece starts at offset 0 of this record. Example: pieces
  // start on record 3 at offset 0 and on record 5 at offset 40. For record 5, b first points at
  // the offset-40 piece and then steps back to the record-3 piece. For record 4, the span is empty
  // and becomes just the record-3 piece. With nothing before, the record opens with text outside
  // any piece (orphan).
  if (b == e || start[b] != 0) {
    if (b > 0)
      --b;  // the piece before runs on into this record
    else
      orphan = true;
  }
  return {b, e};
}

PieceFacts ReadPieceFacts(const PieceTable& table, int32_t kind, const std::vector<CatalogueEntry>& entries) {
  PieceFacts f;
  // Out-of-range kinds fall back to 0; the kind picks which start offset of each piece is used.
  f.kind = kind < 0 || kind > 2 ? 0 : kind;
  std::vector<uint32_t> books;  // first record of each book, ascending
  for (const CatalogueEntry& e : entries)
    if (e.level == 2 && e.docID >= 1) books.push_back(uint32_t(e.docID - 1));
  std::sort(books.begin(), books.end());
  // Counts the books starting at or before rec: records before the first book give 0, and records
  // of the k-th book give k.
  auto bookOf = [&](uint32_t rec) { return size_t(std::upper_bound(books.begin(), books.end(), rec) - books.begin()); };
  const uint32_t n = table.Count();
  f.record.reserve(n);
  f.start.reserve(n);
  f.chars.reserve(n);
  f.copyOf.reserve(n);
  f.author.reserve(n);
  f.charsBefore.reserve(size_t{n} + 1);
  f.charsBefore.push_back(0);
  // Author id 0 is reserved for pieces without an author, so authors[0] stays empty.
  f.authors.emplace_back();
  std::unordered_map<std::string_view, uint32_t> ids;  // views into the mapped table
  // The twins of one text all name its first piece (in another book than
  // theirs); each takes the nearest earlier copy in another book, so that a
  // node holding two later copies of a text counts it once too.
  std::unordered_map<uint32_t, std::vector<uint32_t>> copies;  // first piece -> its twins so far
  for (uint32_t i = 0; i < n; ++i) {
    const PieceTable::Piece p = table.Get(i);
    f.record.push_back(p.record);
    f.start.push_back(p.start[f.kind]);
    f.chars.push_back(p.chars);
    f.charsBefore.push_back(f.charsBefore.back() + p.chars);
    uint32_t copyOf = kNoPiece;
    if (p.twin != kNoPiece) {
      std::vector<uint32_t>& earlier = copies[p.twin];
      copyOf = p.twin;
      const size_t book = bookOf(p.record);
      // Takes the newest earlier copy lying in another book, or else the first piece. Example: a
      // text first at piece 10 (book 1), then pieces 20 and 21 (both book 2). Piece 20 maps to 10,
      // and 21 skips 20 (same book) and maps to 10. A copy in book 3 would then map to 21.
      for (auto it = earlier.rbegin(); it != earlier.rend(); ++it)
        if (bookOf(f.record[*it]) != book) {
          copyOf = *it;
          break;
        }
      earlier.push_back(i);
      // twinned grows with i, so it stays ascending for the lower_bound in Figures.
      f.twinned.push_back(i);
    }
    f.copyOf.push_back(copyOf);
    uint32_t id = 0;
    if (!p.author.empty()) {
      // Only the first occurrence of an author string takes a new id; later pieces reuse it.
      auto [it, added] = ids.emplace(p.author, uint32_t(f.authors.size()));
      if (added) f.authors.emplace_back(p.author);
      id = it->second;
    }
    f.author.push_back(id);
  }
  return f;
}

namespace {

// The keywords of a query text, split at U+0020 and U+3000.
std::vector<std::u16string_view> KeywordsOf(std::u16string_view q) {
  std::vector<std::u16string_view> out;
  size_t i = 0;
  // NUL separates as well as the two spaces, and runs of separators yield no empty keywords.
  auto space = [](char16_t c) { return c == u' ' || c == u'\u3000' || c == 0; };
  while (i < q.size()) {
    while (i < q.size() && space(q[i])) ++i;
    size_t j = i;
    while (j < q.size() && !space(q[j])) ++j;
    if (j > i) out.push_back(q.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

// Counts the occurrences of a query's keywords on one record by the piece each starts in. Each
// lookup runs even after another fails: `ok` turns false on any failure, and `out` holds whatever
// was read.
bool SplitHits(CIndex& index, uint32_t record, const std::u16string& query, uint32_t near, bool variants,
               PieceCounts& out, const std::u16string& excluded) {
  out.clear();
  const std::vector<std::u16string_view> keywords = KeywordsOf(query);
  std::vector<uint32_t> starts, one;
  bool ok = true;
  if (near > 0 && keywords.size() >= 2) {
    // The near-by starts hold the other keywords' too: keep the first keyword's.
    std::vector<uint32_t> all;
    ok = index.NearStarts(record, query, near, variants, all);
    ok = index.KeywordStarts(record, keywords[0], variants, one) && ok;
    // set_intersection relies on both start lists being ascending.
    std::set_intersection(all.begin(), all.end(), one.begin(), one.end(), std::back_inserter(starts));
  } else {
    for (std::u16string_view k : keywords) {
      ok = index.KeywordStarts(record, k, variants, one) && ok;
      starts.insert(starts.end(), one.begin(), one.end());
    }
  }
  const PieceTable& table = index.Pieces();
  std::vector<uint32_t> pieces;
  pieces.reserve(starts.size());
  // Each start maps to its piece under the index's kind; text outside every piece maps to
  // kNoPiece.
  for (uint32_t p : starts) pieces.push_back(table.Find(record, p, index.Kind()));
  std::sort(pieces.begin(), pieces.end());
  if (!excluded.empty() && index.WithinPiece() && !pieces.empty()) {
    // The exclusion took out the occurrences of every piece that holds an
    // excluded keyword, on whichever records it runs: those pieces go.
    uint32_t lo = record, hi = record;
    // lo..hi spans every record the hit pieces occupy. An end of UINT32_MAX runs to the last
    // record, and an end at position 0 of a record means the piece stops on the record before.
    for (uint32_t p : pieces) {
      if (p == kNoPiece) continue;
      lo = std::min(lo, table.Get(p).record);
      const auto [endRecord, endPos] = table.End(p, index.Kind());
      hi = std::max(hi, endRecord == UINT32_MAX ? index.GetHeaderCount() - 1
                                           : endPos == 0 && endRecord > 0 ? endRecord - 1 : endRecord);
    }
    std::vector<uint32_t> gone;
    // Every excluded keyword is looked up on those records, and any hit piece holding one is
    // dropped.
    for (uint32_t r = lo; r <= hi && r < index.GetHeaderCount(); ++r)
      for (std::u16string_view k : KeywordsOf(excluded)) {
        ok = index.KeywordStarts(r, k, variants, one) && ok;
        for (uint32_t at : one) gone.push_back(table.Find(r, at, index.Kind()));
      }
    std::sort(gone.begin(), gone.end());
    std::erase_if(pieces, [&](uint32_t p) { return std::binary_search(gone.begin(), gone.end(), p); });
  }
  // Equal pieces are adjacent after sorting, so runs become (piece, count): 4, 4, 7 gives (4,2),
  // (7,1).
  for (uint32_t p : pieces)
    if (!out.empty() && out.back().first == p)
      ++out.back().second;
    else
      out.emplace_back(p, 1u);
  return ok;
}

// ---- Statistics ----

namespace {

struct Hits {
  std::vector<uint32_t> records;  // ascending
  std::vector<uint32_t> counts;
  std::vector<uint64_t> prefix;   // prefix[i] = sum of the counts of records[0..i)

  // The hits on records [first, last] (zero-based, inclusive): [begin, end).
  std::pair<size_t, size_t> Range(int64_t first, int64_t last) const {
    // Inverted ranges, ranges wholly below 0 and ranges starting past UINT32_MAX are empty; the
    // rest are clamped to the uint32 range.
    if (last < first || last < 0 || first > int64_t{UINT32_MAX}) return {0, 0};
    auto lo = std::lower_bound(records.begin(), records.end(), uint32_t(std::max<int64_t>(first, 0)));
    auto hi = std::upper_bound(lo, records.end(), uint32_t(std::min<int64_t>(last, UINT32_MAX)));
    return {size_t(lo - records.begin()), size_t(hi - records.begin())};
  }
};

// A hit record some of whose pieces have a twin.
struct Twinned {
  uint32_t record, count;
  uint32_t begin, end;  // its covering pieces
  bool orphan;
};

class Counter {
 public:
  Counter(const Hits& hits, const PieceFacts* facts, const std::unordered_map<uint32_t, PieceCounts>* split)
      : m_hits(hits), m_facts(facts && !facts->Empty() ? facts : nullptr), m_split(split) {
    if (!m_facts) return;
    for (size_t i = 0; i < hits.records.size(); ++i) {
      bool orphan;
      const auto [b, e] = m_facts->Covering(hits.records[i], orphan);
      for (uint32_t p = b; p < e; ++p)
        if (m_facts->copyOf[p] != kNoPiece) {
          m_twinned.push_back({hits.records[i], hits.counts[i], b, e, orphan});
          break;
        }
    }
  }

  // Fills the figures of the node over records [first, last].
  void Figures(StatNode& node, int64_t first, int64_t last) {
    // Pages and occurrences come from the prefix sums. Example: records {2,5,9}, counts {3,1,4},
    // prefix {0,3,4,8}. For [3,9], lo = 1 and hi = 3, giving 2 pages and 8 − 3 = 5 occurrences.
    const auto [lo, hi] = m_hits.Range(first, last);
    node.pages = uint32_t(hi - lo);
    node.occurrences = m_hits.prefix[hi] - m_hits.prefix[lo];
    if (!m_facts || last < first || last < 0) return;
    const auto [pb, pe] = Pieces(first, last);
    if (pb < pe) {
      uint64_t chars = m_facts->charsBefore[pe] - m_facts->charsBefore[pb];
      const auto& tw = m_facts->twinned;
      for (auto it = std::lower_bound(tw.begin(), tw.end(), pb); it != tw.end() && *it < pe; ++it)
        if (m_facts->copyOf[*it] >= pb) {
          ++node.twinPieces;
          node.twinCharacters += m_facts->chars[*it];
        }
      node.characters = int64_t(chars - node.twinCharacters);
    }
    // Occurrences in pieces left out.
    auto at = std::lower_bound(m_twinned.begin(), m_twinned.end(), uint32_t(std::max<int64_t>(first, 0)),
                               [](const Twinned& t, uint32_t r) { return t.record < r; });
    for (; at != m_twinned.end() && int64_t{at->record} <= last; ++at) {
      // An orphan record counts as having kept text, since its opening text belongs to no piece.
      bool anyOut = false, anyIn = at->orphan;
      for (uint32_t p = at->begin; p < at->end; ++p) (Excluded(p, pb, pe) ? anyOut : anyIn) = true;
      if (!anyOut) continue;
      uint64_t out = 0;
      // If all covering pieces are left out, the record's whole count goes. If only some are, the
      // split counts of the left-out pieces go, capped at the record's count. Without a split
      // nothing is removed, and SplitOf records the record.
      if (!anyIn) {
        out = at->count;
      } else if (const PieceCounts* s = SplitOf(at->record)) {
        for (const auto& [p, c] : *s)
          if (Excluded(p, pb, pe)) out += c;
        out = std::min<uint64_t>(out, at->count);
      }
      node.twinOccurrences += out;
    }
    // Clamped so the subtraction cannot wrap below zero.
    node.occurrences -= std::min(node.occurrences, node.twinOccurrences);
  }

  // The authors of the range over records [first, last].
  void Authors(Statistics& s, int64_t first, int64_t last, size_t limit) {
    // Characters and pieces go only to pieces kept in this range. A record's count then goes to
    // its one author when all its covering pieces are kept and share that author. Otherwise the
    // count is split by piece, or, without a split, goes whole to the first kept piece's author.
    if (!m_facts || last < first || last < 0) return;
    const PieceFacts& f = *m_facts;
    const auto [pb, pe] = Pieces(first, last);
    std::vector<AuthorStat> by(f.authors.size());
    for (uint32_t i = pb; i < pe; ++i) {
      if (Excluded(i, pb, pe)) continue;
      by[f.author[i]].characters += f.chars[i];
      ++by[f.author[i]].pieces;
    }
    const auto [lo, hi] = m_hits.Range(first, last);
    for (size_t h = lo; h < hi; ++h) {
      const uint32_t rec = m_hits.records[h], count = m_hits.counts[h];
      bool orphan;
      const auto [b, e] = f.Covering(rec, orphan);
      // An orphan record starts with author 0 and one kept part, for its text before the first
      // piece.
      uint32_t author = orphan ? 0 : UINT32_MAX, kept = orphan ? 1 : 0, firstKept = orphan ? 0 : UINT32_MAX;
      bool several = false;
      for (uint32_t p = b; p < e; ++p) {
        if (Excluded(p, pb, pe)) {
          several = true;  // some hits may fall in a piece left out
          continue;
        }
        if (firstKept == UINT32_MAX) firstKept = f.author[p];
        if (author != UINT32_MAX && author != f.author[p]) several = true;
        author = f.author[p];
        ++kept;
      }
      if (kept == 0) continue;  // every piece here is left out
      if (!several) {
        by[author].occurrences += count;
      } else if (const PieceCounts* split = SplitOf(rec)) {
        for (const auto& [p, c] : *split)
          if (p == kNoPiece)
            by[0].occurrences += c;
          else if (!Excluded(p, pb, pe))
            by[f.author[p]].occurrences += c;
      } else {
        by[firstKept].occurrences += count;
      }
    }
    // Author 0 is reported apart. Authors with no occurrences are dropped, even if they have
    // characters.
    s.authorlessOccurrences = by[0].occurrences;
    for (size_t a = 1; a < by.size(); ++a) {
      if (by[a].occurrences == 0) continue;
      by[a].author = f.authors[a];
      s.authors.push_back(std::move(by[a]));
    }
    s.authorCount = uint32_t(s.authors.size());
    // stable_sort keeps ties in author-id order. authorCount is taken before the cut to `limit`,
    // so it counts every author with occurrences.
    std::stable_sort(s.authors.begin(), s.authors.end(),
                     [](const AuthorStat& x, const AuthorStat& y) { return x.occurrences > y.occurrences; });
    if (s.authors.size() > limit) s.authors.resize(limit);
  }

  // A record can be noted once per node and per author pass; sorting and unique leave each record
  // once.
  std::vector<uint32_t> TakeUnsplit() {
    std::sort(m_unsplit.begin(), m_unsplit.end());
    m_unsplit.erase(std::unique(m_unsplit.begin(), m_unsplit.end()), m_unsplit.end());
    return std::move(m_unsplit);
  }

 private:
  std::pair<uint32_t, uint32_t> Pieces(int64_t first, int64_t last) const {
    return m_facts->OnRecords(uint32_t(std::clamp<int64_t>(first, 0, UINT32_MAX)),
                              uint32_t(std::clamp<int64_t>(last, 0, UINT32_MAX)));
  }
  // A piece is left out of a node holding pieces [pb, pe) when an earlier copy is there too.
  bool Excluded(uint32_t p, uint32_t pb, uint32_t pe) const {
    // A piece is left out only if it lies in [pb, pe) and its earlier copy lies there too.
    return p != kNoPiece && p >= pb && p < pe && m_facts->copyOf[p] != kNoPiece && m_facts->copyOf[p] >= pb;
  }
  const PieceCounts* SplitOf(uint32_t record) {
    if (m_split)
      if (auto it = m_split->find(record); it != m_split->end()) return &it->second;
    // Records missing from `split` are remembered for TakeUnsplit.
    m_unsplit.push_back(record);
    return nullptr;
  }

  const Hits& m_hits;
  const PieceFacts* m_facts;
  const std::unordered_map<uint32_t, PieceCounts>* m_split;
  std::vector<Twinned> m_twinned;  // ascending by record
  std::vector<uint32_t> m_unsplit;
};

// docID counts from 1 and docNo is the node's record count: docID 5 and docNo 3 cover records
// 4..6.
int64_t FirstOf(const CatalogueNode& n) { return int64_t{n.docID} - 1; }
int64_t LastOf(const CatalogueNode& n) { return int64_t{n.docID} + int64_t{n.docNo} - 2; }

void Fill(StatNode& node, const CatalogueNode& from, Counter& counter, int depth) {
  node.slot = from.slot;
  node.level = from.level;
  node.name = from.name;
  counter.Figures(node, FirstOf(from), LastOf(from));
  // The children of a node without hits are not visited, and recursion stops past depth 64.
  // Children without hits are dropped.
  if (node.pages == 0 || depth > 64) return;
  for (const auto& c : from.children) {
    StatNode child;
    Fill(child, *c, counter, depth + 1);
    if (child.pages > 0) node.children.push_back(std::move(child));
  }
}

}  // namespace

Statistics ComputeStatistics(const std::vector<CatalogueEntry>& entries, int32_t rangeSlot,
                             const std::vector<uint32_t>& records, const std::vector<uint32_t>& counts,
                             const PieceFacts* facts, const std::unordered_map<uint32_t, PieceCounts>* split,
                             size_t authorLimit) {
  Hits hits;
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Hits are ordered by record, with each count carried along; a missing count is 0.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return records[a] < records[b]; });
  hits.records.reserve(records.size());
  hits.counts.reserve(records.size());
  hits.prefix.assign(1, 0);
  for (size_t i : order) {
    hits.records.push_back(records[i]);
    hits.counts.push_back(i < counts.size() ? counts[i] : 0);
    hits.prefix.push_back(hits.prefix.back() + hits.counts.back());
  }

  Statistics s;
  s.hasPieces = facts && !facts->Empty();
  Counter counter(hits, facts, split);
  // The contents tree the window shows; a range is its slot's own node.
  const CatalogueTree tree(entries);
  int64_t first = 0, last = -1;
  // Only slots 1..entries.size() pick a node; any other value takes the whole catalogue.
  if (const CatalogueNode* node = rangeSlot >= 1 && size_t(rangeSlot) <= entries.size() ? tree.Slot(rangeSlot)
                                                                                         : nullptr) {
    Fill(s.root, *node, counter, 0);
    first = FirstOf(*node);
    last = LastOf(*node);
  } else {
    // The whole catalogue: its pages and occurrences are those of its top
    // nodes; the pieces and twins are those of the records they span.
    uint64_t pages = 0, occurrences = 0;
    for (const auto& c : tree.Root().children) {
      StatNode child;
      Fill(child, *c, counter, 0);
      // On the first child, last < first still holds, so first is taken from that child and then
      // widened by min.
      if (last < first) first = FirstOf(*c);
      first = std::min(first, FirstOf(*c));
      last = std::max(last, LastOf(*c));
      if (child.pages > 0) {
        pages += child.pages;
        // Each top node's own twin deduction is added back. One figure for the whole span is then
        // subtracted, since a copy can sit in one top node and its earlier copy in another.
        occurrences += child.occurrences + child.twinOccurrences;
        s.root.children.push_back(std::move(child));
      }
    }
    StatNode span;
    counter.Figures(span, first, last);
    s.root.pages = uint32_t(pages);
    s.root.characters = span.characters;
    s.root.twinPieces = span.twinPieces;
    s.root.twinCharacters = span.twinCharacters;
    // Capped at the summed occurrences so the subtraction below stays non-negative.
    s.root.twinOccurrences = std::min<uint64_t>(span.twinOccurrences, occurrences);
    s.root.occurrences = occurrences - s.root.twinOccurrences;
  }
  // Authors are counted over the same records the root covers.
  counter.Authors(s, first, last, authorLimit);
  s.unsplit = counter.TakeUnsplit();
  return s;
}

StatNode HitStatistics(const std::vector<CatalogueEntry>& entries, int32_t rangeSlot,
                       const std::vector<uint32_t>& records, const std::vector<uint32_t>& counts) {
  // Without piece facts and splits, only hit pages and occurrences are filled in.
  return ComputeStatistics(entries, rangeSlot, records, counts).root;
}

const StatNode* FindStatNode(const StatNode& root, int32_t slot) {
  // Depth-first, parent before children; the first node with the slot wins.
  if (root.slot == slot) return &root;
  for (const StatNode& c : root.children)
    if (const StatNode* found = FindStatNode(c, slot)) return found;
  return nullptr;
}

}  // namespace tenseki::scholar
