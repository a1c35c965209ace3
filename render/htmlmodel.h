// The shallow page model the hit renderer works on: a page's title and two
// cells (HTMLNode), a cell's runs of main text and annotation (Seg), and the
// literals of a compiled keyword (FilterItem). All text is raw UTF-8 bytes.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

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

// Markup of the hit page, byte-exact.
inline constexpr char kAnnotationOpen[] = "<font size=-1 color=\"#993366\">";
inline constexpr char kAnnotationClose[] = "</font>";
inline constexpr char kHighlightStart[] = "<b style='color:red;background:#D9D9D9;'>";
inline constexpr char kHighlightEnd[] = "</b>";

// The anchor name of hit n, "%04d": the document and the reader's hit stepping
// both use this, so the two stay the same string for every n (five digits and
// more from 10000 on).
std::string AnchorName(int32_t n);
