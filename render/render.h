// Hit pages: a stored page with every occurrence of the keywords marked and
// numbered (anchors "0000" on) in the fixed hit-page template. Reads pages
// through the core's book store and index; keeps no state between calls.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/codeconverter.h"
#include "core/page.h"

class CFileList;
class CIndex;
class FilterItem;

// Marks every distinct keyword of the list (separated by spaces) in the cell the
// page number picks (odd: the second), within the scope (0 whole, 1 main,
// 2 notes); returns the number of anchors. With `starts`, only the hits whose
// first character is one of them (ascending ordinals of the scope's indexed
// characters in the cell, as the index holds them); null marks every hit.
int32_t RenderBytesWithHits(const ByteString& page, int32_t pageNumber, ByteString& html,
                            const std::u16string& keywords, int32_t scope,
                            const std::vector<uint32_t>* starts = nullptr);
// The same for a record of the store; 0 when it cannot be read.
int32_t RenderPageWithHits(CFileList& store, int32_t record, ByteString& html,
                           const std::u16string& keywords, int32_t scope);
// The hit page of a record of the index: with `variants` every variant form of
// the keywords found on the page is marked (VariantKeywordsForPage), else the
// keywords as given; `starts` as above. Returns the number of anchors.
int32_t RenderHitPage(CIndex& index, int32_t record, ByteString& html, const std::u16string& keywords,
                      int32_t scope, bool variants, const std::vector<uint32_t>* starts = nullptr);

// The distinct keywords a hit page is marked with, in marking order: the same
// keywords, in the same order, that marking every variant form of the query
// would mark, less forms with a literal run that occurs nowhere in the text
// marking matches on (those would mark nothing). With a scope (0 whole,
// 1 main, 2 notes), that text is the scope's indexed characters of the cell
// `pageNumber` picks, and every keyword is pruned; with none (-1), it is the
// whole page's, and only expansions of more than 4,096 forms are pruned.
std::vector<std::u16string> VariantKeywordsForPage(const CIndex& index, const std::u16string& keywords,
                                                   const ByteString& page, int32_t scope = -1,
                                                   int32_t pageNumber = 0);

// One highlighted piece of a hit, as a marking pass wrote it: bytes
// [begin, end) of the marked cell, from its first text byte through the last
// byte it covers (tags inside included; empty when only its anchor was written),
// its anchor, whether it lies between two literals of a "?" keyword, and
// whether it starts a hit (the hit's other pieces follow it).
struct MarkSpan {
  uint32_t begin = 0, end = 0;
  int32_t anchor = 0;
  bool gap = false;
  bool hitStart = false;
};
// What one pass marked: its spans in anchor order, and where the marked cell
// lies in the output the pass wrote.
struct PassMarks {
  std::vector<MarkSpan> spans;
  size_t cellBegin = 0, cellEnd = 0;
};

// One marking pass of one keyword: the page with the chosen cell's hits marked,
// anchors numbered on from `anchor` (which ends past the last one written).
// With `marks`, what the pass marked.
void ComposePage(const ByteString& page, ByteString& output, const ByteString& keyword, int32_t cell,
                 int32_t scope, int32_t& anchor, const std::vector<uint32_t>* starts = nullptr,
                 PassMarks* marks = nullptr);
// Writes the cell's segments (annotations in their font tags) with the
// keyword's hits in the scope marked: the hits are found first, as spans, and
// the cell is then written from them. `spans` (if given) gets them, in `output`.
void MarkCell(const std::list<Seg*>& segs, const ByteString& keyword, int32_t scope, ByteString& output,
              int32_t& anchor, const std::vector<uint32_t>* starts = nullptr,
              std::vector<MarkSpan>* spans = nullptr);
// Marks the keyword in one segment's text alone.
void MarkSegment(const Seg& seg, const ByteString& keyword, ByteString& output, int32_t& anchor);
// The keyword's literals: split at "*", each split again at "?" with its gap.
void CompileKeyword(const ByteString& keyword, std::list<FilterItem*>& items);
void SplitAtGaps(const uint8_t* begin, const uint8_t* end, std::list<FilterItem*>& items);

struct CellText;

// The first hit (anchor 0) the marking passes of a hit page write, found
// without writing the page, for tables that show one occurrence a page: the
// keyword forms are compiled once, and each page's cell is read once.
class FirstHitFinder {
 public:
  // `forms`: the keyword forms in marking order (UTF-8). With `prune`, forms
  // with a literal that occurs nowhere in the scope's text are left out of
  // those marked, as VariantKeywordsForPage leaves them out.
  FirstHitFinder(const std::vector<ByteString>& forms, int32_t scope, bool prune);
  ~FirstHitFinder();
  FirstHitFinder(const FirstHitFinder&) = delete;
  FirstHitFinder& operator=(const FirstHitFinder&) = delete;

  // False when a form may mark inside a tag or an entity (one matched on raw
  // bytes, or one with an ASCII character): such queries need the full marking.
  bool Exact() const { return m_exact; }

  struct Hit {
    std::vector<uint32_t> forms;  // the forms marked up to the one that hit, as indices of `forms`
    int32_t anchors = 0;          // 0: nothing marked; else at least 1 (forms of one character
                                  // stop at the first hit), at most the anchors of that pass
    size_t begin = 0, end = 0;    // the first hit in the cell as WriteCell writes it
    bool sure = true;             // false: the full marking must place the hit
  };
  // The hit in the cell SplitCell gave; `starts` as RenderBytesWithHits takes them.
  void Find(const CellSegments& cell, const std::vector<uint32_t>* starts, Hit& out);

 private:
  static constexpr uint32_t kNoId = UINT32_MAX;
  // The number of a character of the literals, or kNoId.
  uint32_t Id(uint32_t cp) const {
    if (cp < 0x10000) return m_literalBits[cp >> 6] >> (cp & 63) & 1 ? m_idBasic[cp] : kNoId;
    return OtherId(cp);
  }
  uint32_t OtherId(uint32_t cp) const;

  struct Form {
    uint32_t index = 0;
    std::list<FilterItem*> list;  // owned
    std::vector<const FilterItem*> items;
    std::vector<std::vector<uint32_t>> literals;
    ByteString bytes;  // a form of one character: its UTF-8 bytes
  };
  // Find for forms of one character each, every hit chosen; false when the
  // cell needs its characters read.
  bool FindByBytes(const CellSegments& cell, Hit& out);
  int32_t m_scope;
  bool m_prune;
  bool m_exact = true;
  bool m_singles = true;  // every form is one character
  struct Run {
    size_t begin, end, segmentEnd;
  };
  std::vector<Run> m_runs;  // the text runs of the current cell in scope
  std::vector<Form> m_forms;  // distinct and not empty, in marking order
  std::vector<uint64_t> m_literalBits;  // basic-plane characters of the literals, a bit each
  std::vector<uint16_t> m_idBasic;      // basic-plane character of the literals -> number
  std::vector<std::pair<uint32_t, uint32_t>> m_idOther;
  std::vector<uint8_t> m_present;   // per number: on the current page
  std::vector<uint32_t> m_set;      // the numbers set in m_present
  std::unique_ptr<CellText> m_cell;
};

// The cell as a marking pass that finds nothing writes it: each segment, notes
// in their annotation tags.
void WriteCell(const CellSegments& cell, ByteString& out);
