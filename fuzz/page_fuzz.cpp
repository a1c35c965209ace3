// Page model and hit marking: a stored page and a keyword from the input.
// Input parts: the page (UTF-8 bytes), a keyword (raw bytes, as the marker gets
// it), one flag byte (cell choice, scope) followed by a keyword list (UTF-16LE).
// Checks what holds for every page: three parts, and (unless the marked cell has
// tags nested in tags) a rebuilt page that parses back to the same title and
// untouched cell, and a second pass that keeps them too.
#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "core/filelist.h"
#include "fuzz/support/fuzz_support.h"
#include "render/htmlmodel.h"
#include "render/render.h"

using namespace tenseki;

namespace {

std::vector<ByteString> Parts(const ByteString& page) {
  std::list<HTMLNode*> nodes;
  ParsePage(page, nodes);
  if (nodes.size() != 3) std::abort();
  std::vector<ByteString> out;
  for (HTMLNode* n : nodes) {
    out.push_back(*n->m_pText);
    delete n;
  }
  return out;
}

// True when a tag of the text holds a second '<' (as in «<x</title>»). Marking
// may split such a tag and set the inner part free as a tag of its own, which
// then parses differently: the page model allows it (the marker breaks tags).
bool HasNestedTag(const ByteString& text) {
  bool inTag = false;
  for (uint8_t b : text) {
    if (b == '<') {
      if (inTag) return true;
      inTag = true;
    } else if (b == '>') {
      inTag = false;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto in = fuzz::SplitInput(data, size, 3);
  const ByteString page(in[0].begin(), in[0].end());
  const ByteString keyword(in[1].begin(), in[1].end());
  const uint8_t flags = in[2].empty() ? 0 : static_cast<uint8_t>(in[2][0]);
  const int32_t cell = flags & 1;
  const int32_t scope = (flags >> 1) % 3;

  const std::vector<ByteString> parts = Parts(page);
  for (const ByteString& text : parts) {
    HTMLNode node(text);
    std::list<Seg*> segs;
    SplitSegments(node, segs);
    if (segs.empty() || segs.front()->m_nType != SEG_MAIN) std::abort();
    int32_t anchor = 0;
    for (Seg* s : segs) {
      ByteString out;
      int32_t before = anchor;
      MarkSegment(*s, keyword, out, anchor);
      if (anchor < before) std::abort();
      if (anchor == before && out != *s->m_pText) std::abort();  // no hit: text unchanged
      delete s;
    }
  }

  int32_t anchor = 0;
  ByteString composed;
  ComposePage(page, composed, keyword, cell, scope, anchor);
  const int chosen = cell == 1 ? 2 : 1, other = cell == 1 ? 1 : 2;
  const bool stable = !HasNestedTag(parts[chosen]);
  const std::vector<ByteString> again = Parts(composed);
  if (stable && (again[0] != parts[0] || again[other] != parts[other])) std::abort();
  ByteString twice;
  int32_t anchor2 = anchor;
  ComposePage(composed, twice, keyword, cell, scope, anchor2);
  const std::vector<ByteString> third = Parts(twice);
  if (stable && (third[0] != parts[0] || third[other] != parts[other])) std::abort();

  // Whole renderings: each distinct keyword is one pass over the previous
  // pass's output; a handful of keywords keeps the document's growth bounded.
  std::u16string keywords = fuzz::Utf16FromBytes(in[2].substr(in[2].empty() ? 0 : 1));
  if (keywords.size() <= 48) {
    size_t separators = 0;
    for (char16_t u : keywords) separators += u == u' ' || u == u'\u3000';
    if (separators <= 3) {
      ByteString html;
      RenderBytesWithHits(page, cell, html, keywords, scope);
    }
  }
  return 0;
}
