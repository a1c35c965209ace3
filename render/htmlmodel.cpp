// Page HTML model: the tag scanner, ParsePage and SplitSegments.
#include "render/htmlmodel.h"

#include <cstdio>
#include <cstring>

#include "core/filelist.h"

namespace {

bool StartsWith(const ByteString& tag, const char* prefix) {
  size_t n = std::strlen(prefix);
  return tag.size() >= n && std::memcmp(tag.data(), prefix, n) == 0;
}

void Append(ByteString& out, const ByteString& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Walks the input in text and tag mode; calls onText(byte) and onTag(tag).
template <typename OnText, typename OnTag>
void ScanTags(const ByteString& in, OnText onText, OnTag onTag) {
  ByteString tag;
  bool inTag = false;
  for (uint8_t b : in) {
    if (!inTag) {
      if (b == '<') {
        tag.clear();
        tag.push_back(b);
        inTag = true;
      } else {
        onText(b);
      }
    } else {
      tag.push_back(b);
      if (b == '>') {
        onTag(tag);
        inTag = false;
      }
    }
  }
  // A tag still open at the end is dropped.
}

}  // namespace

std::string AnchorName(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}

bool CFileList::IsTitleEnd(const ByteString& tag) { return StartsWith(tag, "</title>"); }

bool CFileList::IsCellEnd(const ByteString& tag) { return StartsWith(tag, "</TD"); }

void CFileList::ParsePage(const ByteString& page, std::list<HTMLNode*>& nodes) {
  int state = 0;
  ByteString parts[3];
  auto collecting = [&]() -> ByteString* {
    switch (state) {
      case 1: return &parts[0];
      case 3: return &parts[1];
      case 5: return &parts[2];
      default: return nullptr;
    }
  };
  ScanTags(
      page,
      [&](uint8_t b) {
        if (ByteString* p = collecting()) p->push_back(b);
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
  for (ByteString& p : parts) nodes.push_back(new HTMLNode(std::move(p)));
}

void SplitSegments(const HTMLNode& node, std::list<Seg*>& segs) {
  Seg* cur = new Seg(SEG_MAIN);
  segs.push_back(cur);
  bool inNote = false;
  ScanTags(
      *node.m_pText, [&](uint8_t b) { cur->m_pText->push_back(b); },
      [&](const ByteString& tag) {
        if (StartsWith(tag, kAnnotationOpen)) {
          cur = new Seg(SEG_NOTE);
          segs.push_back(cur);
          inNote = true;
        } else if (inNote && StartsWith(tag, kAnnotationClose)) {
          cur = new Seg(SEG_MAIN);
          segs.push_back(cur);
          inNote = false;
        } else {
          Append(*cur->m_pText, tag);
        }
      });
}
