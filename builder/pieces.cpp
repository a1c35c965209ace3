#include "builder/pieces.h"

#include <algorithm>
#include <unordered_map>

#include "core/codeconverter.h"
#include "platform/os/file.h"

namespace tenseki::builder {

namespace {

// Texts shorter than this are too common to tell two pieces apart.
constexpr uint32_t kMinKeyChars = 10;
// The share of the shorter text a piece of the same author and title must
// have in common with the other edition's to be taken for the same piece.
constexpr double kMinSimilarity = 0.9;

std::string ParaText(const Para& p) {
  std::string out;
  for (const Run& r : p.runs)
    if (!r.note) out += r.text;
  // One line: a title or byline broken over lines reads as one.
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

// A title without its parenthesised notes ("（山）"), as editions differ in them.
std::string WithoutNotes(const std::string& title) {
  std::string out;
  int depth = 0;
  for (size_t i = 0; i < title.size();) {
    if (title.compare(i, 3, "（") == 0) {
      ++depth;
      i += 3;
    } else if (title.compare(i, 3, "）") == 0 && depth > 0) {
      --depth;
      i += 3;
    } else {
      if (depth == 0) out.push_back(title[i]);
      ++i;
    }
  }
  return out;
}

// How much of the shorter text the longer holds, in order (their longest
// common subsequence over the shorter's length); 0 when the shorter is less
// than half the longer. 1 for the same text, or one that lacks some lines.
double Similarity(const std::u32string& a, const std::u32string& b) {
  if (a.empty() || b.empty()) return 0;
  const size_t shorter = std::min(a.size(), b.size()), longer = std::max(a.size(), b.size());
  if (shorter * 2 < longer) return 0;
  std::vector<uint32_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j)
      next[j + 1] = a[i] == b[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
    row.swap(next);
  }
  return double(row[b.size()]) / double(shorter);
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 33);
}

}  // namespace

VariantFold MakeVariantFold(const std::vector<std::vector<uint32_t>>& groups) {
  VariantFold fold;
  for (const auto& g : groups)
    for (uint32_t cp : g)
      if (!g.empty()) fold.emplace(cp, g.front());
  return fold;
}

std::vector<ItemFacts> FactsOf(const std::vector<Item>& items, const VariantFold& fold, bool keepBody) {
  std::vector<ItemFacts> out(items.size());
  auto folded = [&](uint32_t cp) {
    auto it = fold.find(cp);
    return it == fold.end() ? cp : it->second;
  };
  auto eachChar = [](const std::string& text, auto&& fn) {
    DecodeUtf8(reinterpret_cast<const uint8_t*>(text.data()), 0, text.size(), [&](uint32_t cp, size_t, size_t) {
      if (IsIndexedChar(cp)) fn(cp);
    });
  };
  for (size_t i = 0; i < items.size(); ++i) {
    ItemFacts& f = out[i];
    f.continues = items[i].continues;
    uint64_t h = 0x243F6A8885A308D3ull;
    for (const Para& p : items[i].paras) {
      if (p.kind == ParaKind::Title && f.title.empty()) f.title = ParaText(p);
      if (p.kind == ParaKind::Byline && f.author.empty()) f.author = ParaText(p);
      if (p.kind != ParaKind::Body) continue;
      for (const Run& r : p.runs) {
        if (r.note) continue;
        eachChar(r.text, [&](uint32_t cp) {
          h = Mix(h, folded(cp));
          ++f.keyChars;
          if (keepBody) f.body.push_back(folded(cp));
        });
      }
    }
    f.key = h;
    // Author and title by their characters alone (a note in a title, spacing
    // and punctuation differ between editions).
    uint64_t n = 0x13198A2E03707344ull;
    eachChar(f.author, [&](uint32_t cp) { n = Mix(n, folded(cp)); });
    n = Mix(n, 0x7C);
    eachChar(WithoutNotes(f.title), [&](uint32_t cp) { n = Mix(n, folded(cp)); });
    f.nameKey = n;
  }
  return out;
}

void PieceCollector::AddVolume(const Book& book, const Volume& volume, uint32_t firstRecord,
                               const std::vector<std::vector<uint32_t>>& pageItems,
                               const std::vector<PageBreaks>& breaks, std::vector<ItemFacts>& facts) {
  if (m_books.empty() || m_books.back() != book.name) {
    m_books.push_back(book.name);
    m_locatorsFrom.push_back(book.locatorsFrom);
    m_number = 0;
  }
  const uint32_t bookIndex = static_cast<uint32_t>(m_books.size() - 1);
  bool first = true;  // the volume's first part always begins a piece
  uint32_t lastItem = UINT32_MAX;
  for (size_t p = 0; p < breaks.size(); ++p) {
    m_breaks.Add(breaks[p]);
    m_recordChars.push_back(breaks[p].whole.size);
    const std::vector<uint32_t>& items = p < pageItems.size() ? pageItems[p] : std::vector<uint32_t>{};
    for (size_t k = 0; k < items.size(); ++k) {
      const uint32_t item = items[k];
      const bool continuing = item == lastItem || (!first && item < facts.size() && facts[item].continues);
      lastItem = item;
      first = false;
      if (continuing) continue;
      PieceEntry e;
      e.record = firstRecord + static_cast<uint32_t>(p);
      auto at = [&](const PageBreaks::Scope& s) { return k < s.items.size() ? s.items[k] : s.size; };
      e.start[0] = at(breaks[p].whole);
      e.start[1] = at(breaks[p].notes);
      e.start[2] = at(breaks[p].main);
      e.number = ++m_number;
      if (item < facts.size()) {
        e.title = facts[item].title;
        e.author = facts[item].author;
      }
      if (volume.locator) e.locator = volume.name;
      m_pieces.push_back(std::move(e));
      ItemFacts* f = item < facts.size() ? &facts[item] : nullptr;
      m_extra.push_back(Extra{f ? f->key : 0, f ? f->keyChars : 0, bookIndex, f ? f->nameKey : 0,
                              f ? std::move(f->body) : std::u32string()});
    }
  }
}

std::vector<std::string> PieceCollector::LocatorNotes() const {
  std::vector<std::string> out;
  for (size_t b = 0; b < m_bookSought.size(); ++b)
    if (m_bookSought[b])
      out.push_back(m_books[b] + ": " + std::to_string(m_bookMatched[b]) + " of " + std::to_string(m_bookSought[b]) +
                    " pieces found their locator in " + m_locatorsFrom[b] +
                    " (the same text, or the same author and title with 90% of the shorter text in the longer); the rest have none");
  return out;
}

bool PieceCollector::Write(const std::string& folder, std::string* error) {
  const uint32_t records = m_breaks.Records();
  // Characters of each piece: from its start to the next piece's.
  for (size_t i = 0; i < m_pieces.size(); ++i) {
    const PieceEntry& a = m_pieces[i];
    const uint32_t endRecord = i + 1 < m_pieces.size() ? m_pieces[i + 1].record : records;
    const uint32_t endPos = i + 1 < m_pieces.size() ? m_pieces[i + 1].start[0] : 0;
    uint64_t n = 0;
    for (uint32_t r = a.record; r < endRecord && r < records; ++r) n += m_recordChars[r];
    n += endPos;
    n -= std::min<uint64_t>(n, a.start[0]);
    m_pieces[i].chars = static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
  }
  // Texts by key: the first piece of each, and whether several books hold it.
  std::unordered_map<uint64_t, uint32_t> firstOf;
  for (uint32_t i = 0; i < m_pieces.size(); ++i) {
    if (m_extra[i].keyChars < kMinKeyChars) continue;
    auto [it, added] = firstOf.emplace(m_extra[i].key, i);
    if (!added && m_extra[it->second].book != m_extra[i].book) m_pieces[i].twin = it->second;
  }
  // Locators from the book named: the one piece there with the same text.
  std::unordered_map<std::string, uint32_t> bookIndex;
  for (uint32_t b = 0; b < m_books.size(); ++b) bookIndex.emplace(m_books[b], b);
  std::unordered_map<uint64_t, uint32_t> inSource;  // key -> piece, UINT32_MAX when several
  std::vector<bool> isSource(m_books.size(), false);
  for (const std::string& from : m_locatorsFrom)
    if (auto it = bookIndex.find(from); !from.empty() && it != bookIndex.end()) isSource[it->second] = true;
  for (uint32_t i = 0; i < m_pieces.size(); ++i) {
    if (!isSource[m_extra[i].book] || m_extra[i].keyChars < kMinKeyChars || m_pieces[i].locator.empty()) continue;
    auto [it, added] = inSource.emplace(m_extra[i].key, i);
    if (!added && it->second != UINT32_MAX && m_pieces[it->second].locator != m_pieces[i].locator)
      it->second = UINT32_MAX;
  }
  // The source books' pieces by author and title, for texts that differ a little.
  std::unordered_map<uint64_t, std::vector<uint32_t>> byName;
  for (uint32_t i = 0; i < m_pieces.size(); ++i)
    if (isSource[m_extra[i].book] && !m_pieces[i].locator.empty() && m_extra[i].keyChars >= kMinKeyChars)
      byName[m_extra[i].nameKey].push_back(i);
  auto pair = [&](uint32_t a, uint32_t b) {  // a copy found: the later one is the earlier one's twin
    const uint32_t later = std::max(a, b), earlier = std::min(a, b);
    if (m_pieces[later].twin == kNoPiece) m_pieces[later].twin = earlier;
  };
  m_bookSought.assign(m_books.size(), 0);
  m_bookMatched.assign(m_books.size(), 0);
  for (uint32_t i = 0; i < m_pieces.size(); ++i) {
    const std::string& from = m_locatorsFrom[m_extra[i].book];
    if (from.empty() || !m_pieces[i].locator.empty()) continue;
    ++m_sought;
    ++m_bookSought[m_extra[i].book];
    auto src = bookIndex.find(from);
    if (src == bookIndex.end() || m_extra[i].keyChars < kMinKeyChars) continue;
    uint32_t found = UINT32_MAX;
    if (auto it = inSource.find(m_extra[i].key); it != inSource.end() && it->second != UINT32_MAX) {
      found = it->second;
    } else if (auto named = byName.find(m_extra[i].nameKey); named != byName.end()) {
      // The best of the same author and title whose text holds at least
      // kMinSimilarity of the other's, in order (the editions differ in
      // characters, and one may lack lines); when another one in another
      // place also reaches it, which is meant cannot be told: none is named.
      double best = 0;
      bool ambiguous = false;
      for (uint32_t c : named->second) {
        if (m_extra[c].book != src->second) continue;
        const double s = Similarity(m_extra[i].body, m_extra[c].body);
        if (s < kMinSimilarity) continue;
        if (found != UINT32_MAX && m_pieces[c].locator != m_pieces[found].locator) ambiguous = true;
        if (s > best) {
          best = s;
          found = c;
        }
      }
      if (ambiguous) found = UINT32_MAX;
    }
    if (found == UINT32_MAX) continue;
    m_pieces[i].locator = m_pieces[found].locator;
    pair(i, found);
    ++m_matched;
    ++m_bookMatched[m_extra[i].book];
  }
  for (Extra& e : m_extra) std::u32string().swap(e.body);
  if (!WritePieceFile(platform::JoinPath(folder, kPiecesFileName), records, m_pieces, error)) return false;
  return m_breaks.Write(platform::JoinPath(folder, kBreaksFileName), error);
}

}  // namespace tenseki::builder
