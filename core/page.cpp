// The stored page's model: the tag scanner, ParsePage, SplitSegments and the
// indexed characters of a text.
#include "core/page.h"

#include <bitset>
#include <cstring>
#include <iterator>

#include "core/slots.h"

namespace {

// A tag of the scanned text, '<' through '>'.
struct Tag {
  const uint8_t* first;
  size_t n;
  const uint8_t* data() const { return first; }
  size_t size() const { return n; }
  const uint8_t* begin() const { return first; }
  const uint8_t* end() const { return first + n; }
};

bool StartsWith(Tag tag, const char* prefix) {
  size_t n = std::strlen(prefix);
  return tag.size() >= n && std::memcmp(tag.data(), prefix, n) == 0;
}

void Append(ByteString& out, Tag bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Walks the input in text and tag mode; calls onText(first, size) for each run
// of text and onTag(tag) for each tag, '<' through '>', as a view of the input.
template <typename OnText, typename OnTag>
void ScanTags(const ByteString& in, OnText onText, OnTag onTag) {
  const uint8_t* p = in.data();
  const uint8_t* const end = p + in.size();
  while (p < end) {
    const uint8_t* lt = static_cast<const uint8_t*>(std::memchr(p, '<', size_t(end - p)));
    if (!lt) lt = end;
    if (lt > p) onText(p, size_t(lt - p));
    if (lt == end) break;
    const uint8_t* gt = static_cast<const uint8_t*>(std::memchr(lt, '>', size_t(end - lt)));
    if (!gt) break;  // a tag still open at the end is dropped
    onTag(Tag{lt, size_t(gt - lt) + 1});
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
    // The unified ideographs (most of a page) hold no punctuation.
    if ((cp >= 0x4E00 && cp <= 0x9FFF) || IsIndexedChar(cp)) out.push_back(IndexedChar{cp, shift + b, shift + e});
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


bool IsTitleEnd(const ByteString& tag) { return StartsWith(Tag{tag.data(), tag.size()}, "</title>"); }

bool IsCellEnd(const ByteString& tag) { return StartsWith(Tag{tag.data(), tag.size()}, "</TD"); }

namespace {

// Walks the page's tags and hands the text runs and tags of the title and the
// two cells to text(i, first, size) and tag(i, tag) (0 title, 1 and 2 the
// cells), less the tags that open and close those parts.
template <typename Text, typename OnTag>
void ScanParts(const ByteString& page, Text text, OnTag tag) {
  int state = 0;
  auto part = [&]() {
    switch (state) {
      case 1: return 0;
      case 3: return 1;
      case 5: return 2;
      default: return -1;
    }
  };
  ScanTags(
      page,
      [&](const uint8_t* run, size_t n) {
        if (const int i = part(); i >= 0) text(i, run, n);
      },
      [&](Tag t) {
        if (state == 0 && StartsWith(t, "<title")) {
          state = 1;
        } else if (StartsWith(t, "<TD")) {
          if (state == 2) state = 3;
          else if (state == 4) state = 5;
        } else if (StartsWith(t, "</title>")) {
          state = 2;
        } else if (StartsWith(t, "</TD")) {
          if (state == 3) state = 4;
          else if (state == 5) state = 6;
        } else if (const int i = part(); i >= 0) {
          tag(i, t);
        }
      });
}

// Hands each byte of the title and the two cells to part(i): the ByteString
// to collect it in, or null to skip it.
template <typename Part>
void ScanPage(const ByteString& page, Part part) {
  ScanParts(
      page,
      [&](int i, const uint8_t* run, size_t n) {
        if (ByteString* p = part(i)) p->insert(p->end(), run, run + n);
      },
      [&](int i, Tag t) {
        if (ByteString* p = part(i)) Append(*p, t);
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
      [&](Tag tag) {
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
  out.ends.clear();
  out.types.clear();
  out.runs.clear();
  // The cell is no longer than the page: its bytes are written in place.
  out.joined.resize(page.size());
  uint8_t* const joined = out.joined.data();
  size_t size = 0;
  const int chosen = (pageNumber & 1) ? 2 : 1;
  // One pass: the cell's runs and tags go straight into `joined`, and a
  // segment ends where an annotation tag stands, as SplitSegments splits the
  // text ParsePage collects (its tags are the page's own: no tag of the
  // collected text spans two of the page's runs).
  int32_t type = SEG_MAIN;
  auto end = [&](int32_t next) {
    out.ends.push_back(size);
    out.types.push_back(type);
    type = next;
  };
  ScanParts(
      page,
      [&](int i, const uint8_t* run, size_t n) {
        if (i != chosen) return;
        out.runs.push_back({size, size + n});
        std::memcpy(joined + size, run, n);
        size += n;
      },
      [&](int i, Tag tag) {
        if (i != chosen) return;
        if (StartsWith(tag, kAnnotationOpen)) {
          end(SEG_NOTE);
        } else if (type == SEG_NOTE && StartsWith(tag, kAnnotationClose)) {
          end(SEG_MAIN);
        } else {
          std::memcpy(joined + size, tag.data(), tag.size());
          size += tag.size();
        }
      });
  end(type);
  out.joined.resize(size);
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

bool IsBreakMark(uint32_t cp) {
  switch (cp) {
    case ',': case '.': case ';': case ':': case '!': case '?':
    case 0x3001: case 0x3002:                                   // 、。
    case 0xFF01: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F:  // ！，．：；？
    case 0xFF61: case 0xFF64:                                   // ｡､
    case 0x2014: case 0x2015: case 0x2026: case 0x2025: case 0x22EF:  // —―…‥⋯
      return true;
    default:
      return (cp >= 0xFE10 && cp <= 0xFE16) || (cp >= 0xFE50 && cp <= 0xFE57) || cp == 0xFE30 || cp == 0xFE31;
  }
}

namespace {

bool IsBlockTag(Tag t) {
  // "<br", "<div", "</div", "<p", "</p", "<td", "<tr", "<li" in either case.
  const uint8_t* p = t.data() + 1;
  const uint8_t* end = t.data() + t.size();
  if (p < end && *p == '/') ++p;
  auto lower = [](uint8_t c) { return static_cast<uint8_t>(c | 0x20); };
  auto name = [&](const char* n) {
    const size_t k = std::strlen(n);
    if (static_cast<size_t>(end - p) < k + 1) return false;
    for (size_t i = 0; i < k; ++i)
      if (lower(p[i]) != static_cast<uint8_t>(n[i])) return false;
    const uint8_t next = p[k];
    return next == '>' || next == ' ' || next == '/' || next == '\t' || next == '\n' || next == '\r';
  };
  return name("br") || name("div") || name("p") || name("td") || name("tr") || name("li");
}

}  // namespace

void ExtractPageBreaks(const ByteString& page, int32_t pageNumber, PageBreaks& out) {
  out = PageBreaks{};
  const int chosen = (pageNumber & 1) ? 2 : 1;
  ByteString cell;
  cell.reserve(page.size());
  ScanPage(page, [&](int i) { return i == chosen ? &cell : nullptr; });
  // A break waits in each scope until that scope's next character.
  bool pendingWhole = false, pendingMain = false, pendingNotes = false;
  int32_t type = SEG_MAIN;
  auto mark = [&] {
    pendingWhole = true;
    (type == SEG_NOTE ? pendingNotes : pendingMain) = true;
  };
  auto put = [&](PageBreaks::Scope& s, bool& pending) {
    if (pending && s.size > 0) s.breaks.push_back(s.size);
    pending = false;
    ++s.size;
  };
  ScanTags(
      cell,
      [&](const uint8_t* run, size_t n) {
        DecodeRun(run, 0, n, [&](uint32_t cp, size_t, size_t) {
          if (IsIndexedChar(cp)) {
            put(out.whole, pendingWhole);
            put(type == SEG_NOTE ? out.notes : out.main, type == SEG_NOTE ? pendingNotes : pendingMain);
          } else if (IsBreakMark(cp) || cp == '\n') {
            mark();
          }
        });
      },
      [&](Tag tag) {
        if (StartsWith(tag, kAnnotationOpen)) {
          type = SEG_NOTE;
        } else if (type == SEG_NOTE && StartsWith(tag, kAnnotationClose)) {
          type = SEG_MAIN;
        } else {
          if (StartsWith(tag, kItemOpen)) {
            out.whole.items.push_back(out.whole.size);
            out.main.items.push_back(out.main.size);
            out.notes.items.push_back(out.notes.size);
          }
          if (IsBlockTag(tag)) {
            // A block ends the line in every scope, the notes' included.
            pendingWhole = pendingMain = pendingNotes = true;
          }
        }
      });
}

}  // namespace tenseki
