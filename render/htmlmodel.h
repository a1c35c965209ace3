// The page model the hit renderer works on: title and cells (HTMLNode), segments (Seg), the
// characters the index holds (IndexedChar), keyword literals (FilterItem); text is raw UTF-8.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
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

enum FilterType : int32_t { FILTER_STAR = 0, FILTER_GAP = 1, FILTER_FIRST = 2 };

// One literal of a compiled keyword.
class FilterItem {
 public:
  int32_t m_nType = FILTER_FIRST;
  ByteString m_literal;
  int32_t m_nGap = 0;
};

// Appends the segments of the node's text to an empty list (the caller deletes them).
void SplitSegments(const HTMLNode& node, std::list<Seg*>& segs);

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

// The keyword marking looks for, as the search reads it: its indexed
// characters, "*" and "?" (U+FF1F is "?"), everything else dropped. A keyword
// without an indexed character comes back unchanged and `indexed` false: it is
// matched on the raw bytes of the text.
ByteString MarkingKeyword(const ByteString& keyword, bool& indexed);

// Markup of the hit page, byte-exact.
inline constexpr char kAnnotationOpen[] = "<font size=-1 color=\"#993366\">";
inline constexpr char kAnnotationClose[] = "</font>";
inline constexpr char kHighlightStart[] = "<b style='color:red;background:#D9D9D9;'>";
inline constexpr char kHighlightEnd[] = "</b>";

// The anchor name of hit n, "%04d": the document and the reader's hit stepping
// both use this, so the two stay the same string for every n (five digits and
// more from 10000 on).
std::string AnchorName(int32_t n);
