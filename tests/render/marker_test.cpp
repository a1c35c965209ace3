/*
 * Tests marking at three levels. MarkSegment marks one segment's text, and CompileKeyword splits a
 * keyword into literal items joined by "?" gaps and "*" stars. Through ComposePage, a pass marks a
 * cell against the indexed text of the chosen scope and can record byte spans of what it marked in
 * PassMarks. Expand turns a short bracket notation into the real anchor, highlight and annotation
 * markup, so expectations stay readable. The cases cover wildcards, tags and annotation borders,
 * keywords typed with punctuation, and passes that mark nothing.
 */
#include <gtest/gtest.h>

#include "core/filelist.h"
#include "render/htmlmodel.h"
#include "support/fixtures.h"
#include "render/render.h"

using namespace tenseki::test;

namespace {

// Readable markup for expectations: [n] an anchor, { } a highlight, ( ) an
// annotation.
std::string Expand(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '[') {
      // The number between the brackets is read with stoi, so every "[" in a pattern must have its
      // closing "]".
      size_t end = pattern.find(']', i);
      out += "<a name=\"" + AnchorName(std::stoi(pattern.substr(i + 1, end - i - 1))) + "\"></a>";
      i = end;
    } else if (c == '{') {
      out += kHighlightStart;
    } else if (c == '}') {
      out += kHighlightEnd;
    } else if (c == '(') {
      out += kAnnotationOpen;
    } else if (c == ')') {
      out += kAnnotationClose;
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
  // A "?" matches exactly one character and its gap gets its own anchor and highlight. "*" spans
  // any run but stops at <p> or <h4>, not at <br>. Leading and trailing wildcards are dropped, so
  // a keyword of wildcards alone marks nothing. Raw ASCII can match inside a tag.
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
  for (const auto& c : cases) {
    Seg seg(SEG_MAIN);
    *seg.m_pText = Bytes(c.text);
    // The output starts with "<" to show that MarkSegment appends to it and never clears it.
    ByteString out = Bytes("<");
    int32_t anchor = 0;
    MarkSegment(seg, Bytes(c.keyword), out, anchor);
    EXPECT_EQ(Str(out), "<" + Expand(c.marked)) << c.keyword << " on " << c.text;
    EXPECT_EQ(anchor, c.anchors) << c.keyword << " on " << c.text;
  }
}

// The cell as one marking pass leaves it.
std::string MarkedCell(const std::string& cell, int32_t scope, const std::string& keyword, int32_t& anchor) {
  // The fourth argument 0 marks the first cell; after parsing, the first node is the title and the
  // second is that cell.
  ByteString html;
  ComposePage(Bytes("<title>t</title><TD>" + cell + "</TD><TD></TD>"), html, Bytes(keyword), 0,
                    scope, anchor);
  std::list<HTMLNode*> nodes;
  ParsePage(html, nodes);
  std::string out = Str(*(*std::next(nodes.begin()))->m_pText);
  for (HTMLNode* n : nodes) delete n;
  return out;
}

// A keyword with an indexed character is matched on the characters the index
// holds, in the scope, across punctuation, tags and annotation borders; a
// highlight never wraps a tag or a border. Others match raw bytes as before.
TEST(MarkCell, FollowsTheIndexedText) {
  struct CellCase {
    const char* what;
    std::string cell;
    int32_t scope;
    std::string keyword, marked;
    int anchors;
  } cases[] = {
      {"punctuation inside a phrase", "明，月。", 0, "明月", "[0]{明，月}。", 1},
      {"a line break inside", "明<br>月", 0, "明月", "[0]{明}<br>{月}", 1},
      {"item borders inside", "<span>明</span><br><span class=x>月</span>", 0, "明月",
       "<span>[0]{明}</span><br><span class=x>{月}</span>", 1},
      {"main text into an annotation", "明(月)", 0, "明月", "[0]{明}({月})", 1},
      {"main text across an annotation", "明(注)月", 1, "明月", "[0]{明}(注){月}", 1},
      {"the same in the whole text: no phrase", "明(注)月", 0, "明月", "明(注)月", 0},
      {"annotation to annotation", "(明)x(月)", 2, "明月", "([0]{明})x({月})", 1},
      {"? over punctuation and a character", "明，清月", 0, "明?月", "[0]{明}{[1]，清}[2]{月}", 3},
      {"? needs an indexed character", "明，月", 0, "明?月", "明，月", 0},
      {"a gap across a tag", "明<br>清月", 0, "明?月", "[0]{明}<br>{[1]清}[2]{月}", 3},
      {"* across a border", "明(月)月", 1, "明*月", "[0]{明}(月)[1]{月}", 2},
      {"* stops at a paragraph in between", "明(<p>)月", 1, "明*月", "明(<p>)月", 0},
      {"a keyword typed with punctuation", "一，二", 0, "一、二", "[0]{一，二}", 1},
      {"full-width ？ is a wildcard", "明清月", 0, "明？月", "[0]{明}{[1]清}[2]{月}", 3},
      {"raw ASCII keyword as before", "a<br>b", 0, "br", "a<[0]{br}>b", 1},
      {"punctuation alone as before", "一、二", 0, "、", "一[0]{、}二", 1},
      {"out-of-scope segments untouched", "明(明)", 2, "明", "明([0]{明})", 1},
  };
  for (const auto& c : cases) {
    int32_t anchor = 0;
    EXPECT_EQ(MarkedCell(Expand(c.cell), c.scope, c.keyword, anchor), Expand(c.marked))
        << c.what;
    EXPECT_EQ(anchor, c.anchors) << c.what;
  }
}

// A pass that marks nothing gives back the document it was given, so passes
// of forms that cannot mark may be left out.
TEST(MarkCell, PassWithoutHitsChangesNothing) {
  // The same page runs through all three scopes, and each scope's first pass sets the expected
  // bytes.
  const std::string page = "<title>t</title><TD>" + Expand("甲，<br>乙(丙<p>丁)戊") + "</TD><TD>x</TD>";
  for (int32_t scope = 0; scope < 3; ++scope) {
    ByteString once, twice, thrice;
    int32_t anchor = 0;
    ComposePage(Bytes(page), once, Bytes("丙"), 0, scope, anchor);
    const int32_t marked = anchor;
    // A keyword that is absent, or a star pattern whose last literal never appears, must return
    // the input byte for byte. The anchor counter must stay at the first pass's count.
    ComposePage(once, twice, Bytes("己"), 0, scope, anchor);
    EXPECT_EQ(Str(twice), Str(once)) << scope;
    ComposePage(twice, thrice, Bytes("甲*己"), 0, scope, anchor);
    EXPECT_EQ(Str(thrice), Str(once)) << scope;
    EXPECT_EQ(anchor, marked);
  }
}

// Each pass says where it wrote every highlighted piece: the bytes of the
// cell between a span's ends hold the piece's text (with the tags it was
// split around), and a hit's first span carries its first anchor.
TEST(MarkCell, SpansNameTheMarkedPieces) {
  struct SpanCase {
    const char* what;
    std::string cell, keyword;
    int32_t scope;
    // The format of these strings is built by the loop below from each span's flags, anchor and
    // tag-free text.
    std::vector<std::string> pieces;  // per span: "anchor:text" with tags dropped, + for a hit's start, ? for a gap
  } cases[] = {
      {"two hits", "甲天乙天", "天", 0, {"+0:天", "+1:天"}},
      {"a literal split around a tag", "甲明<br>月乙", "明月", 0, {"+0:明月"}},
      {"a gap", "甲丙乙", "甲?乙", 0, {"+0:甲", "?1:丙", "2:乙"}},
      {"a star: the text between is not a span", "甲丙丁乙", "甲*乙", 0, {"+0:甲", "1:乙"}},
      {"main text across an annotation", "明(注)月", "明月", 1, {"+0:明注月"}},
      {"the page's own anchor and highlight markup", "[0]甲{天}乙天", "天", 0, {"+0:天", "+1:天"}},
  };
  for (const SpanCase& c : cases) {
    const std::string page = "<title>t</title><TD>" + Expand(c.cell) + "</TD><TD>x</TD>";
    ByteString out;
    int32_t anchor = 0;
    PassMarks marks;
    // Passing PassMarks asks the pass to record cellBegin and cellEnd as offsets into out, and
    // each span relative to cellBegin.
    ComposePage(Bytes(page), out, Bytes(c.keyword), 0, c.scope, anchor, nullptr, &marks);
    ASSERT_LE(marks.cellEnd, out.size()) << c.what;
    std::vector<std::string> pieces;
    for (const MarkSpan& span : marks.spans) {
      ASSERT_LE(span.begin, span.end) << c.what;
      ASSERT_LE(marks.cellBegin + span.end, marks.cellEnd) << c.what;
      std::string text;
      bool inTag = false;
      // Characters from "<" through ">" are dropped, so a piece split around a tag reads as one
      // text, like 明月 around <br>.
      for (size_t i = marks.cellBegin + span.begin; i < marks.cellBegin + span.end; ++i) {
        if (out[i] == '<') inTag = true;
        if (!inTag) text.push_back(char(out[i]));
        if (out[i] == '>') inTag = false;
      }
      pieces.push_back(std::string(span.hitStart ? "+" : "") + (span.gap ? "?" : "") +
                       std::to_string(span.anchor) + ":" + text);
    }
    EXPECT_EQ(pieces, c.pieces) << c.what;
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
  for (const auto& c : cases) {
    std::list<FilterItem*> items;
    CompileKeyword(Bytes(c.keyword), items);
    std::vector<Item> got;
    for (FilterItem* f : items) {
      got.push_back({f->m_nType, Str(f->m_literal), f->m_nGap});
      delete f;
    }
    EXPECT_EQ(got, c.items) << c.keyword;
  }
}

}  // namespace
