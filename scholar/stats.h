// How the hits of a search spread over the catalogue's nodes and the authors:
// pages, characters, occurrences and their rate, a text held twice counted once.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/catalogue.h"

class CIndex;

namespace tenseki {
class PieceTable;
}

namespace tenseki::scholar {

struct StatNode {
  int32_t slot = 0;  // one-based catalogue slot; 0 for the whole catalogue
  int32_t level = 0;
  std::u16string name;
  uint32_t pages = 0;        // hit pages the node covers
  uint64_t occurrences = 0;  // their occurrences, twins left out
  // Indexed characters of the node's pieces, twins left out; -1 when unknown
  // (no pieces file, or no piece in the node).
  int64_t characters = -1;
  // Left out: pieces whose twin (an earlier copy of the same text) the node
  // also holds, with their characters and occurrences.
  uint32_t twinPieces = 0;
  uint64_t twinCharacters = 0, twinOccurrences = 0;
  std::vector<StatNode> children;  // nodes with at least one hit, in catalogue order

  // Occurrences per 10,000 characters; negative when the characters are unknown.
  double Rate() const { return characters > 0 ? 1e4 * double(occurrences) / double(characters) : -1.0; }
};

struct AuthorStat {
  std::string author;        // UTF-8, as the pieces give it
  uint64_t occurrences = 0;  // hits in the author's pieces in the range, twins left out
  uint64_t characters = 0;   // characters of those pieces (all of them, hit or not)
  uint32_t pieces = 0;       // pieces of the author in the range
  double Rate() const { return characters > 0 ? 1e4 * double(occurrences) / double(characters) : -1.0; }
};

// What the statistics take from a pieces file, copied once per data set and
// index kind (a few arrays; safe to share between threads once made).
struct PieceFacts {
  int32_t kind = 0;
  // Per piece: first record, start in that record's text of `kind`,
  // characters, author (index into `authors`) and `copyOf`: for a twin, the
  // nearest earlier piece of another book with the same text (its twin or
  // another twin of it), else kNoPiece. A node holding both counts one.
  std::vector<uint32_t> record, start, chars, author, copyOf;
  std::vector<std::string> authors;  // authors[0] is "" (no author)
  std::vector<uint64_t> charsBefore;  // prefix sums of chars, one more than pieces
  std::vector<uint32_t> twinned;      // the pieces with a copyOf, ascending

  bool Empty() const { return record.empty(); }
  uint32_t Count() const { return uint32_t(record.size()); }
  // The pieces beginning on records [first, last]: [begin, end).
  std::pair<uint32_t, uint32_t> OnRecords(uint32_t first, uint32_t last) const;
  // The pieces whose text `rec` may hold: [begin, end), begin being the piece
  // running in from an earlier record when the record's first piece does not
  // open it. `orphan`: text before the first piece of all lies on it.
  std::pair<uint32_t, uint32_t> Covering(uint32_t rec, bool& orphan) const;
};
// The books are the catalogue's level-2 entries (entries in file order).
PieceFacts ReadPieceFacts(const PieceTable& table, int32_t kind, const std::vector<CatalogueEntry>& entries);

// A record's counted occurrences divided among the pieces they start in
// (kNoPiece: before the first piece), pieces ascending.
using PieceCounts = std::vector<std::pair<uint32_t, uint32_t>>;

// Divides the occurrences a query counts on `record` (each keyword's, as "and"
// and "or" count them; with `near`, the first keyword's that take part) among
// the pieces of `index`; with `excluded` under WithinPiece, the pieces holding
// an excluded keyword are left out, as ExcludeSearch left them. False when a
// list is damaged.
bool SplitHits(CIndex& index, uint32_t record, const std::u16string& query, uint32_t near, bool variants,
               PieceCounts& out, const std::u16string& excluded = {});

struct Statistics {
  StatNode root;
  std::vector<AuthorStat> authors;     // by occurrences, most first, at most the limit asked
  uint64_t authorlessOccurrences = 0;  // hits in pieces without an author (or without pieces)
  uint32_t authorCount = 0;            // authors with hits in the range
  bool hasPieces = false;
  // Records whose hits must be divided among their pieces (SplitHits) for
  // exact figures and were not: ascending. Until they are, their hits count
  // whole and go to their first piece's author.
  std::vector<uint32_t> unsplit;
};

// The statistics of the hits (records with their counts, any order) inside the
// node of catalogue slot `rangeSlot` (entries in file order, slot = index + 1);
// slot 0 or one outside the catalogue counts over the whole catalogue. A node
// counts the hit records its own range covers, so its page figure is the number
// of rows a search limited to it lists. The nodes are those of the contents tree
// (CatalogueTree); entries outside it (orphans) are left out. With pieces
// (`facts`, and `split` for the records that need it) a node leaves out the
// characters and occurrences of each piece whose twin it also holds, and the
// authors are counted in the range the same way, at most `authorLimit`.
Statistics ComputeStatistics(const std::vector<CatalogueEntry>& entries, int32_t rangeSlot,
                             const std::vector<uint32_t>& records, const std::vector<uint32_t>& counts,
                             const PieceFacts* facts = nullptr,
                             const std::unordered_map<uint32_t, PieceCounts>* split = nullptr,
                             size_t authorLimit = 100);

// The node tree alone, without pieces.
StatNode HitStatistics(const std::vector<CatalogueEntry>& entries, int32_t rangeSlot,
                       const std::vector<uint32_t>& records, const std::vector<uint32_t>& counts);

// The first node in pre-order with this slot, or null.
const StatNode* FindStatNode(const StatNode& root, int32_t slot);

}  // namespace tenseki::scholar
