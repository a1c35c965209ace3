// The stored page as data: its title and two cells (HTMLNode), a cell's runs of
// main text and annotation (Seg), and the characters the index holds of it.
// Text is raw UTF-8. Format: docs/format/store.md.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/codeconverter.h"

// One part of a parsed page; owns its text.
class HTMLNode {
 public:
  HTMLNode() : m_pText(new ByteString) {}
  explicit HTMLNode(ByteString text) : m_pText(new ByteString(std::move(text))) {}
  ~HTMLNode() { delete m_pText; }
  HTMLNode(const HTMLNode&) = delete;
  HTMLNode& operator=(const HTMLNode&) = delete;
  // Replaces the text; the old one is freed.
  void SetText(ByteString* text) {
    delete m_pText;
    m_pText = text;
  }
  ByteString* m_pText;
};

enum SegType : int32_t { SEG_MAIN = 0, SEG_NOTE = 1 };

// One run of a cell's text; owns its bytes.
class Seg {
 public:
  explicit Seg(int32_t type) : m_pText(new ByteString), m_nType(type) {}
  ~Seg() { delete m_pText; }
  Seg(const Seg&) = delete;
  Seg& operator=(const Seg&) = delete;
  ByteString* m_pText;
  int32_t m_nType;
};

// Annotation markup of a cell, byte-exact.
inline constexpr char kAnnotationOpen[] = "<font size=-1 color=\"#993366\">";
inline constexpr char kAnnotationClose[] = "</font>";
// Our builder's mark-up of one piece (poem, chapter) or the part of one a page
// holds: the tag that opens it. The piece file counts on it.
inline constexpr char kItemOpen[] = "<div style=\"margin:0 0 18px 0\">";

// Appends the title and the two cells of a page to an empty list (the caller
// deletes them): text and tags between "<title" and "</title>", and inside the
// first two "<TD" ... "</TD" cells.
void ParsePage(const ByteString& page, std::list<HTMLNode*>& nodes);
bool IsTitleEnd(const ByteString& tag);
bool IsCellEnd(const ByteString& tag);

// Appends the segments of the node's text to an empty list (the caller deletes them).
void SplitSegments(const HTMLNode& node, std::list<Seg*>& segs);

// The segments of the cell a page number picks, as ParsePage and SplitSegments
// give them, laid end to end (annotation tags left out) in buffers that are
// reused from page to page: no allocation per node or segment.
struct CellSegments {
  ByteString joined;
  std::vector<size_t> ends;     // where each segment ends in `joined`
  std::vector<int32_t> types;   // SEG_MAIN or SEG_NOTE, per segment
  std::vector<std::pair<size_t, size_t>> runs;  // the text between tags, [begin, end) in `joined`
};
void SplitCell(const ByteString& page, int32_t pageNumber, CellSegments& out);

// One character of the indexed text and where its bytes lie.
struct IndexedChar {
  uint32_t cp;
  size_t begin, end;
};

// True for the characters the search index holds: those with a slot, less
// punctuation (U+FF0A stays).
bool IsIndexedChar(uint32_t cp);

// Appends the indexed characters of a segment's text: text outside tags, read
// as tenseki::Utf8ToUtf16 reads it (a surrogate pair is one character), in
// order, with byte offsets moved by `base`. The index is built from exactly
// this sequence (ExtractIndexedText), and the marker matches keywords on it.
void AppendIndexedChars(const ByteString& text, size_t base, std::vector<IndexedChar>& out);
// The same for bytes [from, to) of a text read on their own, offsets in `text`.
void AppendIndexedChars(const ByteString& text, size_t from, size_t to, std::vector<IndexedChar>& out);

// The keyword marking looks for, as the search reads it: its indexed
// characters, "*" and "?" (U+FF1F is "?"), everything else dropped. A keyword
// without an indexed character comes back unchanged and `indexed` false: it is
// matched on the raw bytes of the text.
ByteString MarkingKeyword(const ByteString& keyword, bool& indexed);

namespace tenseki {

// The indexed characters of a stored page, per scope, as the index holds them:
// the page's marked cell (chosen by its page number), text outside tags, only
// characters with a slot, punctuation left out (except U+FF0A).
struct IndexedText {
  std::vector<uint32_t> whole, main, notes;
};
void ExtractIndexedText(const ByteString& page, int32_t pageNumber, IndexedText& out);

// Where a page's indexed text is broken, per scope, in positions of that
// scope's indexed text (ExtractIndexedText): `breaks` holds each position p
// (1 <= p < size, ascending) whose character a sentence or clause mark, a line
// break or a block tag (br, div, p, td, tr, li) separates from character p - 1;
// `items` the position at each kItemOpen tag (the size of the text before it).
struct PageBreaks {
  struct Scope {
    std::vector<uint32_t> breaks, items;
    uint32_t size = 0;  // indexed characters of the scope
  };
  Scope whole, main, notes;
};
void ExtractPageBreaks(const ByteString& page, int32_t pageNumber, PageBreaks& out);
// True for the marks that end a sentence or clause (。，、；：！？ and their
// half-width, vertical and small forms, ASCII ,.;:!?, the ellipsis and dashes).
// Quotation marks and brackets are not among them.
bool IsBreakMark(uint32_t cp);

}  // namespace tenseki
