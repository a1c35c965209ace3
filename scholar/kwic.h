// Occurrences of a query on one page, each with its anchor and a few characters
// of context either side, found by the same marking passes a hit page is made
// with. Works on the caller's CIndex (its store and variant groups); no state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/codeconverter.h"
#include "core/page.h"
#include "render/render.h"
#include "scholar/pieces.h"

class CIndex;
class CFileList;

namespace tenseki::scholar {

// One occurrence: a hit of one keyword form. `anchor` is the hit's first anchor
// on the hit page ("#%04d" opens the page there); left, hit and right are the
// page's visible text (tags dropped, annotations in 〔〕, line breaks as ／).
struct Occurrence {
  int32_t anchor = 0;
  int32_t form = 0;     // index into PageHits::forms
  uint32_t offset = 0;  // where the hit starts in the visible text (UTF-16 units)
  uint32_t position = 0;  // indexed characters of the whole text before it (0 from FirstOccurrenceFinder)
  PieceLabel piece{};     // the piece it lies in, when the caller looked it up
  std::u16string left, hit, right;
};

struct PageHits {
  int32_t anchors = 0;              // anchors of the whole rendering
  std::vector<PieceLabel> pieces;   // the pieces its occurrences lie in, when the caller looked them up
  std::vector<std::u16string> forms;  // the distinct keywords marked, in marking order
  std::vector<Occurrence> occurrences;  // by anchor
};

inline constexpr char16_t kLineMark = u'／';
inline constexpr char16_t kNoteOpenMark = u'〔';
inline constexpr char16_t kNoteCloseMark = u'〕';

// The keywords of a query text (separated by U+0020 or U+3000, up to a NUL).
std::vector<std::u16string> SplitKeywords(const std::u16string& query);

// The occurrences on stored record `record` of `query` (the text the last search
// left), marked within `scope` (0 whole, 1 main, 2 notes), with every variant
// form when `variants`, as CIndex::RenderHitPage marks them; `context` code
// points either side. False (and `out` empty) when the record cannot be read.
// Read errors of the store propagate as platform::FileException. With `starts`,
// only the hits starting there (CIndex::NearStarts) count, as the marker marks them.
// With `firstOnly`, only the occurrence at anchor 0 is wanted: marking may stop
// after the pass that writes it (`anchors` and `forms` then cover the passes run)
// and `occurrences` holds that one alone, as the full marking finds it.
bool FindOccurrences(CIndex& source, uint32_t record, const std::u16string& query, int32_t scope,
                     bool variants, size_t context, PageHits& out,
                     const std::vector<uint32_t>* starts = nullptr, bool firstOnly = false);

// The same on page bytes already read, for these keyword forms in marking order
// (duplicates are marked once); `pageNumber` picks the cell.
void FindOccurrencesInPage(const ByteString& page, int32_t pageNumber,
                           const std::vector<std::u16string>& forms, int32_t scope,
                           size_t context, PageHits& out,
                           const std::vector<uint32_t>* starts = nullptr, bool firstOnly = false);

// The occurrence at anchor 0 of each page of one query, as FindOccurrences
// finds it with `firstOnly`, for tables of many pages: the keyword forms (every
// variant form) are worked out once, and each page is read without marking it.
// Where that reading cannot be sure of the same answer (forms matched on raw
// bytes or holding ASCII, very many forms, odd places), the page is marked in
// full as FindOccurrences marks it. One finder per thread, on its own CIndex.
class FirstOccurrenceFinder {
 public:
  FirstOccurrenceFinder(CIndex& source, const std::u16string& query, int32_t scope, bool variants,
                        size_t context);
  ~FirstOccurrenceFinder();
  FirstOccurrenceFinder(const FirstOccurrenceFinder&) = delete;
  FirstOccurrenceFinder& operator=(const FirstOccurrenceFinder&) = delete;
  // As FindOccurrences(source, record, query, scope, variants, context, out, starts, true), but
  // what tables do not show is not worked out: the occurrence's `offset` is 0 (the visible
  // text is read only around the hit), and `anchors` is 1 when the page has a hit, else 0.
  bool Find(uint32_t record, PageHits& out, const std::vector<uint32_t>* starts = nullptr);

 private:
  // A place at or after `at`, before the hit, to read the visible text from (0 for the
  // cell's start); `inNote` says whether it lies inside an annotation.
  size_t StartBefore(size_t at, bool& inNote) const;
  CIndex& m_source;
  std::u16string m_query;
  int32_t m_scope;
  bool m_variants;
  size_t m_context;
  bool m_exact = true;
  std::vector<std::u16string> m_forms;  // in marking order, before pruning
  std::unique_ptr<FirstHitFinder> m_finder;
  ByteString m_page, m_written;
  CellSegments m_cell;
  FirstHitFinder::Hit m_hit;
};

// Cuts text to at most n code points, from its end (`fromEnd`) or its start.
std::u16string TakeCodePoints(std::u16string_view text, size_t n, bool fromEnd);

}  // namespace tenseki::scholar
