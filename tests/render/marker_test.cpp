#include <gtest/gtest.h>

#include "core/filelist.h"
#include "render/htmlmodel.h"
#include "support/fixtures.h"

using namespace tenseki::test;

namespace {

// Readable markup for expectations: [n] an anchor, { } a highlight.
std::string Expand(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '[') {
      size_t end = pattern.find(']', i);
      out += "<a name=\"" + AnchorName(std::stoi(pattern.substr(i + 1, end - i - 1))) + "\"></a>";
      i = end;
    } else if (c == '{') {
      out += kHighlightStart;
    } else if (c == '}') {
      out += kHighlightEnd;
    } else {
      out += c;
    }
  }
  return out;
}

struct Case {
  std::string keyword, text, marked;
  int anchors;
};

TEST(MarkSegment, Occurrences) {
  const Case cases[] = {
      {"天", "天天", "[0]{天}[1]{天}", 2},
      {"天天", "天天天", "[0]{天天}天", 1},
      {"甲?乙", "甲丙乙", "[0]{甲}{[1]丙}[2]{乙}", 3},
      {"甲??乙", "甲丙乙", "甲丙乙", 0},
      {"甲??乙", "x甲丙丁乙", "x[0]{甲}{[1]丙丁}[2]{乙}", 3},
      {"甲*乙", "甲丙丁乙", "[0]{甲}丙丁[1]{乙}", 2},
      {"甲*乙", "甲丙<p>乙", "甲丙<p>乙", 0},
      {"甲*乙", "甲丙<h4>乙甲乙", "甲丙<h4>乙[0]{甲}[1]{乙}", 2},
      {"甲*乙", "甲丙丙", "甲丙丙", 0},
      {"*甲", "a甲b甲", "a[0]{甲}b[1]{甲}", 2},
      {"甲*", "a甲", "a[0]{甲}", 1},
      {"?甲", "甲", "[0]{甲}", 1},
      {"甲?", "甲", "[0]{甲}", 1},
      {"*", "甲", "甲", 0},
      {"?", "甲", "甲", 0},
      {"*?*", "甲", "甲", 0},
      {"br", "a<br>b", "a<[0]{br}>b", 1},
      {"甲乙丙", "甲乙", "甲乙", 0},
      {"甲", "", "", 0},
      {"甲*乙*丙", "甲1乙2丙 甲乙", "[0]{甲}1[1]{乙}2[2]{丙} 甲乙", 3},
  };
  CFileList store;
  for (const auto& c : cases) {
    Seg seg(SEG_MAIN);
    *seg.m_pText = Bytes(c.text);
    ByteString out = Bytes("<");
    int32_t anchor = 0;
    store.MarkSegment(seg, Bytes(c.keyword), out, anchor);
    EXPECT_EQ(Str(out), "<" + Expand(c.marked)) << c.keyword << " on " << c.text;
    EXPECT_EQ(anchor, c.anchors) << c.keyword << " on " << c.text;
  }
}

TEST(MarkSegment, CompiledItems) {
  struct Item {
    int type;
    std::string literal;
    int gap;
    bool operator==(const Item&) const = default;
  };
  struct CompileCase {
    std::string keyword;
    std::vector<Item> items;
  } cases[] = {
      {"甲??乙*丙", {{FILTER_FIRST, "甲", 1}, {FILTER_GAP, "乙", 2}, {FILTER_STAR, "丙", 1}}},
      {"*?甲?", {{FILTER_STAR, "甲", 2}}},
      {"??", {}},
      {"a?b?c", {{FILTER_FIRST, "a", 1}, {FILTER_GAP, "b", 1}, {FILTER_GAP, "c", 1}}},
  };
  CFileList store;
  for (const auto& c : cases) {
    std::list<FilterItem*> items;
    store.CompileKeyword(Bytes(c.keyword), items);
    std::vector<Item> got;
    for (FilterItem* f : items) {
      got.push_back({f->m_nType, Str(f->m_literal), f->m_nGap});
      delete f;
    }
    EXPECT_EQ(got, c.items) << c.keyword;
  }
}

}  // namespace
