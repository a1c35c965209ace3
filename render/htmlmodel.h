// What the hit renderer adds to the page model (core/page.h): keyword literals
// (FilterItem), the hit markup and anchor names; text is raw UTF-8.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/codeconverter.h"
#include "core/page.h"

enum FilterType : int32_t { FILTER_STAR = 0, FILTER_GAP = 1, FILTER_FIRST = 2 };

// One literal of a compiled keyword.
class FilterItem {
 public:
  int32_t m_nType = FILTER_FIRST;
  ByteString m_literal;
  int32_t m_nGap = 0;
};

// Markup of the hit page, byte-exact.
inline constexpr char kHighlightStart[] = "<b style='color:red;background:#D9D9D9;'>";
inline constexpr char kHighlightEnd[] = "</b>";

// The anchor name of hit n, "%04d": the document and the reader's hit stepping
// both use this, so the two stay the same string for every n (five digits and
// more from 10000 on).
std::string AnchorName(int32_t n);
