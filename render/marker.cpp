// Hit marking: compiles a keyword into literals and marks its occurrences in
// one segment with numbered anchors and highlights.
#include <algorithm>
#include <cstring>

#include "core/filelist.h"
#include "render/htmlmodel.h"

namespace {

using Pos = size_t;

Pos Find(const ByteString& text, Pos from, const uint8_t* lit, size_t n) {
  if (from >= text.size() || n == 0 || n > text.size() - from) return text.size();
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), lit, lit + n);
  return static_cast<Pos>(it - text.begin());
}

Pos Find(const ByteString& text, Pos from, const char* s) {
  return Find(text, from, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

void AppendRange(ByteString& out, const ByteString& text, Pos a, Pos b) {
  out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(a),
             text.begin() + static_cast<std::ptrdiff_t>(b));
}

void AppendStr(ByteString& out, const char* s) { out.insert(out.end(), s, s + std::strlen(s)); }

void AppendAnchor(ByteString& out, int32_t& anchor) {
  AppendStr(out, "<a name=\"");
  std::string name = AnchorName(anchor++);
  out.insert(out.end(), name.begin(), name.end());
  AppendStr(out, "\"></a>");
}

}  // namespace

void CFileList::SplitAtGaps(const uint8_t* begin, const uint8_t* end, std::list<FilterItem*>& items) {
  int32_t gap = 1;
  const uint8_t* pos = begin;
  while (pos < end) {
    const uint8_t* q = std::find(pos, end, '?');
    if (q > pos) {
      FilterItem* item = items.back();
      item->m_literal.insert(item->m_literal.end(), pos, q);
      item->m_nGap = gap;
      FilterItem* next = new FilterItem;
      next->m_nType = FILTER_GAP;
      items.push_back(next);
      gap = 1;
    } else {
      ++gap;
    }
    if (q == end) break;
    pos = q + 1;
  }
  delete items.back();
  items.pop_back();
}

void CFileList::CompileKeyword(const ByteString& keyword, std::list<FilterItem*>& items) {
  const uint8_t* begin = keyword.data();
  const uint8_t* end = begin + keyword.size();
  const uint8_t* pos = begin;
  while (pos < end) {
    const uint8_t* star = std::find(pos, end, '*');
    if (star > pos) {
      FilterItem* item = new FilterItem;
      item->m_nType = pos == begin ? FILTER_FIRST : FILTER_STAR;
      items.push_back(item);
      SplitAtGaps(pos, star, items);
    }
    if (star == end) break;
    pos = star + 1;
  }
}

void CFileList::MarkSegment(const Seg& seg, const ByteString& keyword, ByteString& output,
                            int32_t& anchor) {
  std::list<FilterItem*> list;
  CompileKeyword(keyword, list);
  const ByteString& text = *seg.m_pText;
  if (list.empty()) {
    output.insert(output.end(), text.begin(), text.end());
    return;
  }
  std::vector<const FilterItem*> items(list.begin(), list.end());
  const Pos end = text.size();
  Pos start = 0, cursor = 0;
  std::vector<Pos> positions;
  positions.reserve(items.size());
  while (start < end) {
    positions.clear();
    for (const FilterItem* item : items) {
      const uint8_t* lit = item->m_literal.data();
      const size_t n = item->m_literal.size();
      if (item->m_nType == FILTER_FIRST) {
        Pos p = Find(text, cursor, lit, n);
        if (p < end) {
          positions.push_back(p);
          cursor = p + n;
        } else {
          cursor = end;
        }
      } else if (item->m_nType == FILTER_STAR) {
        if (cursor == end) continue;
        Pos p = Find(text, cursor, lit, n);
        Pos g = Find(text, cursor, "<p>");
        Pos h = Find(text, cursor, "<h4>");
        cursor = p;
        if (g < p) {
          cursor = g + 3;
        } else if (h < p) {
          cursor = h + 4;
        } else if (p < end) {
          positions.push_back(p);
          cursor = p + n;
        }
      } else {  // FILTER_GAP
        Pos s = cursor + 3 * static_cast<Pos>(item->m_nGap);
        if (cursor == end || s >= end) continue;
        Pos p = Find(text, s, lit, n);
        if (p == s) {
          positions.push_back(s);
          cursor = s + n;
        } else if (p == end) {
          cursor = end;
        }
      }
    }
    if (positions.size() == items.size()) {
      AppendRange(output, text, start, positions[0]);
      for (size_t i = 0; i < items.size(); ++i) {
        const Pos p = positions[i];
        const Pos after = p + items[i]->m_literal.size();
        AppendAnchor(output, anchor);
        AppendStr(output, kHighlightStart);
        AppendRange(output, text, p, after);
        AppendStr(output, kHighlightEnd);
        if (i + 1 < items.size()) {
          if (items[i + 1]->m_nType == FILTER_STAR) {
            AppendRange(output, text, after, positions[i + 1]);
          } else {
            AppendStr(output, kHighlightStart);
            AppendAnchor(output, anchor);
            AppendRange(output, text, after, positions[i + 1]);
            AppendStr(output, kHighlightEnd);
          }
        }
      }
    } else {
      AppendRange(output, text, start, cursor);
    }
    start = cursor;
  }
  for (FilterItem* item : list) delete item;
}
