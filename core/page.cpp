// The stored page's model: the tag scanner, ParsePage, SplitSegments and the
// indexed characters of a text.
#include "core/page.h"

#include <bitset>
#include <cstring>
#include <iterator>

#include "core/slots.h"

namespace {

bool StartsWith(const ByteString& tag, const char* prefix) {
  size_t n = std::strlen(prefix);
  return tag.size() >= n && std::memcmp(tag.data(), prefix, n) == 0;
}

void Append(ByteString& out, const ByteString& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Walks the input in text and tag mode; calls onText(first, size) for each run
// of text and onTag(tag) for each tag, '<' through '>'.
template <typename OnText, typename OnTag>
void ScanTags(const ByteString& in, OnText onText, OnTag onTag) {
  const uint8_t* p = in.data();
  const uint8_t* const end = p + in.size();
  ByteString tag;
  while (p < end) {
    const uint8_t* lt = static_cast<const uint8_t*>(std::memchr(p, '<', size_t(end - p)));
    if (!lt) lt = end;
    if (lt > p) onText(p, size_t(lt - p));
    if (lt == end) break;
    const uint8_t* gt = static_cast<const uint8_t*>(std::memchr(lt, '>', size_t(end - lt)));
    if (!gt) break;  // a tag still open at the end is dropped
    tag.assign(lt, gt + 1);
    onTag(tag);
    p = gt + 1;
  }
}


// Decodes bytes [begin, end) of one run of text as tenseki::Utf8ToUtf16 does
// (DecodeUtf8), with a high surrogate followed by a low one read as one
// character, and calls emit(cp, first byte, end byte) for each character. Lone
// surrogates are left out: no slot holds them.
template <typename Emit>
void DecodeRun(const uint8_t* s, size_t begin, size_t end, Emit emit) {
  bool haveHigh = false;
  uint32_t high = 0;
  size_t highBegin = 0;
  auto put = [&](uint32_t cp, size_t b, size_t e) {
    if (haveHigh) {
      haveHigh = false;
      if (tenseki::IsLowSurrogate(cp)) {
        emit(tenseki::CombineSurrogates(high, cp), highBegin, e);
        return;
      }
    }
    if (tenseki::IsHighSurrogate(cp)) {
      haveHigh = true;
      high = cp;
      highBegin = b;
    } else if (!tenseki::IsLowSurrogate(cp)) {
      emit(cp, b, e);
    }
  };
  tenseki::DecodeUtf8(s, begin, end, put);
}

}  // namespace

bool IsIndexedChar(uint32_t cp) {
  // Punctuation of the basic plane read from a table made once: every
  // character of a page is asked about.
  static const std::bitset<0x10000> kPunctuation = [] {
    std::bitset<0x10000> table;
    for (uint32_t c = 0; c < 0x10000; ++c) table[c] = IsSlotPunctuation(c);
    return table;
  }();
  if (CharSlot(cp) < 0) return false;
  if (cp >= 0x10000) return !IsSlotPunctuation(cp);
  return cp == 0xFF0A || !kPunctuation[cp];
}

namespace {

// The indexed characters of bytes [from, to) of s, offsets moved by `shift`.
void AppendIndexedRange(const uint8_t* s, size_t from, size_t to, size_t shift, std::vector<IndexedChar>& out) {
  auto emit = [&](uint32_t cp, size_t b, size_t e) {
    if (IsIndexedChar(cp)) out.push_back(IndexedChar{cp, shift + b, shift + e});
  };
  // Runs of text between tags; a tag runs from '<' to the next '>'.
  size_t i = from;
  while (i < to) {
    const uint8_t* lt = static_cast<const uint8_t*>(std::memchr(s + i, '<', to - i));
    const size_t runEnd = lt ? static_cast<size_t>(lt - s) : to;
    DecodeRun(s, i, runEnd, emit);
    if (!lt) break;
    const uint8_t* gt = static_cast<const uint8_t*>(std::memchr(lt, '>', to - runEnd));
    if (!gt) break;
    i = static_cast<size_t>(gt - s) + 1;
  }
}

}  // namespace

void AppendIndexedChars(const ByteString& text, size_t base, std::vector<IndexedChar>& out) {
  AppendIndexedRange(text.data(), 0, text.size(), base, out);
}

void AppendIndexedChars(const ByteString& text, size_t from, size_t to, std::vector<IndexedChar>& out) {
  AppendIndexedRange(text.data(), from, to, 0, out);
}

ByteString MarkingKeyword(const ByteString& keyword, bool& indexed) {
  ByteString out;
  indexed = false;
  DecodeRun(keyword.data(), 0, keyword.size(), [&](uint32_t cp, size_t b, size_t e) {
    if (cp == '*' || cp == '?' || cp == 0xFF1F) {
      out.push_back(cp == '*' ? '*' : '?');
    } else if (IsIndexedChar(cp)) {
      out.insert(out.end(), keyword.begin() + static_cast<std::ptrdiff_t>(b),
                 keyword.begin() + static_cast<std::ptrdiff_t>(e));
      indexed = true;
    }
  });
  return indexed ? out : keyword;
}


bool IsTitleEnd(const ByteString& tag) { return StartsWith(tag, "</title>"); }

bool IsCellEnd(const ByteString& tag) { return StartsWith(tag, "</TD"); }

namespace {

// Walks the page's tags and hands each byte of the title and the two cells to
// part(i) (0 title, 1 and 2 the cells): the ByteString to collect it in, or
// null to skip it.
template <typename Part>
void ScanPage(const ByteString& page, Part part) {
  int state = 0;
  auto collecting = [&]() -> ByteString* {
    switch (state) {
      case 1: return part(0);
      case 3: return part(1);
      case 5: return part(2);
      default: return nullptr;
    }
  };
  ScanTags(
      page,
      [&](const uint8_t* text, size_t n) {
        if (ByteString* p = collecting()) p->insert(p->end(), text, text + n);
      },
      [&](const ByteString& tag) {
        if (state == 0 && StartsWith(tag, "<title")) {
          state = 1;
        } else if (StartsWith(tag, "<TD")) {
          if (state == 2) state = 3;
          else if (state == 4) state = 5;
        } else if (IsTitleEnd(tag)) {
          state = 2;
        } else if (IsCellEnd(tag)) {
          if (state == 3) state = 4;
          else if (state == 5) state = 6;
        } else if (ByteString* p = collecting()) {
          Append(*p, tag);
        }
      });
}

// Splits a cell's text at its annotation tags and calls segment(type, bytes)
// for each run in order, the bytes without those tags.
template <typename Segment>
void ScanSegments(const ByteString& text, Segment segment) {
  ByteString bytes;
  int32_t type = SEG_MAIN;
  ScanTags(
      text, [&](const uint8_t* run, size_t n) { bytes.insert(bytes.end(), run, run + n); },
      [&](const ByteString& tag) {
        if (StartsWith(tag, kAnnotationOpen)) {
          segment(type, bytes);
          bytes.clear();
          type = SEG_NOTE;
        } else if (type == SEG_NOTE && StartsWith(tag, kAnnotationClose)) {
          segment(type, bytes);
          bytes.clear();
          type = SEG_MAIN;
        } else {
          Append(bytes, tag);
        }
      });
  segment(type, bytes);
}

}  // namespace

void ParsePage(const ByteString& page, std::list<HTMLNode*>& nodes) {
  ByteString parts[3];
  for (ByteString& p : parts) p.reserve(page.size());
  ScanPage(page, [&](int i) { return &parts[i]; });
  for (ByteString& p : parts) nodes.push_back(new HTMLNode(std::move(p)));
}

void SplitSegments(const HTMLNode& node, std::list<Seg*>& segs) {
  ScanSegments(*node.m_pText, [&](int32_t type, const ByteString& bytes) {
    Seg* seg = new Seg(type);
    *seg->m_pText = bytes;
    segs.push_back(seg);
  });
}

void SplitCell(const ByteString& page, int32_t pageNumber, CellSegments& out) {
  out.joined.clear();
  out.ends.clear();
  out.types.clear();
  out.scratch.clear();
  const int chosen = (pageNumber & 1) ? 2 : 1;
  ScanPage(page, [&](int i) { return i == chosen ? &out.scratch : nullptr; });
  // ScanSegments hands each segment over as a copy; here the bytes go straight
  // into `joined` and a segment ends where the next annotation tag stands.
  int32_t type = SEG_MAIN;
  auto end = [&](int32_t next) {
    out.ends.push_back(out.joined.size());
    out.types.push_back(type);
    type = next;
  };
  ScanTags(
      out.scratch, [&](const uint8_t* run, size_t n) { out.joined.insert(out.joined.end(), run, run + n); },
      [&](const ByteString& tag) {
        if (StartsWith(tag, kAnnotationOpen)) end(SEG_NOTE);
        else if (type == SEG_NOTE && StartsWith(tag, kAnnotationClose)) end(SEG_MAIN);
        else Append(out.joined, tag);
      });
  end(type);
}

namespace tenseki {

void ExtractIndexedText(const ByteString& page, int32_t pageNumber, IndexedText& out) {
  out.whole.clear();
  out.main.clear();
  out.notes.clear();
  // Only the chosen cell is collected, and its segments are read as they end.
  const int chosen = (pageNumber & 1) ? 2 : 1;
  ByteString cell;
  cell.reserve(page.size());
  ScanPage(page, [&](int i) { return i == chosen ? &cell : nullptr; });
  std::vector<IndexedChar> chars;
  ScanSegments(cell, [&](int32_t type, const ByteString& bytes) {
    std::vector<uint32_t>& scope = type == SEG_NOTE ? out.notes : out.main;
    chars.clear();
    AppendIndexedChars(bytes, 0, chars);
    for (const IndexedChar& c : chars) {
      scope.push_back(c.cp);
      out.whole.push_back(c.cp);
    }
  });
}

}  // namespace tenseki
