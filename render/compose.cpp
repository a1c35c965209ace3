// Page composition: one marking pass per distinct keyword, each writing a whole
// document from the fixed hit-page template.
#include <cstring>
#include <set>

#include "core/filelist.h"
#include "render/htmlmodel.h"
#include "render/render.h"

namespace {

// The odd-numbered pieces are the fixed hit-page template; between them go the parsed parts in
// order: part 0 as the title, part 1 in the left cell, part 2 in the right.
constexpr char kPiece1[] =
    "<html><head>\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><title>";
constexpr char kPiece3[] =
    "</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 cellPadding=0 "
    "cellSpacing=1 class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">\t\t<tr>  <TD "
    "height=477 width=80 vAlign=top align=\"center\" background=\"../Back.gif\">";
constexpr char kPiece5[] = "</TD>\t\t<TD height=477 width=450 vAlign=top align=\"center\">";
constexpr char kPiece7[] = "</TD> \t\t</tr></table></div></div>\t\t</center></BODY></html>";

void Append(ByteString& out, const char* s) { out.insert(out.end(), s, s + std::strlen(s)); }
void Append(ByteString& out, const ByteString& b) { out.insert(out.end(), b.begin(), b.end()); }

}  // namespace

// Needs at least three parsed nodes. It marks the keyword only in the chosen cell, then rebuilds
// the whole document around all three parts, appending to output; anchor carries the hit count on
// across passes.
void ComposePage(const ByteString& page, ByteString& output, const ByteString& keyword, int32_t cell,
                 int32_t scope, int32_t& anchor, const std::vector<uint32_t>* starts, PassMarks* marks) {
  std::list<HTMLNode*> nodes;
  ParsePage(page, nodes);
  std::vector<HTMLNode*> parts(nodes.begin(), nodes.end());
  HTMLNode* chosen = parts[cell == 1 ? 2 : 1];
  std::list<Seg*> segs;
  SplitSegments(*chosen, segs);
  auto* text = new ByteString;
  text->reserve(10000);
  // Spans are cleared so they describe only this pass's marking.
  if (marks) marks->spans.clear();
  MarkCell(segs, keyword, scope, *text, anchor, starts, marks ? &marks->spans : nullptr);
  // The marked text now stands in for the chosen cell, so the assembly below writes it in place of
  // the original bytes.
  chosen->SetText(text);
  for (Seg* s : segs) delete s;
  Append(output, kPiece1);
  Append(output, *parts[0]->m_pText);
  Append(output, kPiece3);
  if (marks && cell != 1) marks->cellBegin = output.size();
  Append(output, *parts[1]->m_pText);
  Append(output, kPiece5);
  if (marks && cell == 1) marks->cellBegin = output.size();
  Append(output, *parts[2]->m_pText);
  Append(output, kPiece7);
  // The chosen cell's bytes are exactly the marked text, so its end is its start plus that text's
  // size.
  if (marks) marks->cellEnd = marks->cellBegin + text->size();
  for (HTMLNode* n : parts) delete n;
}

int32_t RenderBytesWithHits(const ByteString& page, int32_t pageNumber, ByteString& html,
                            const std::u16string& keywords, int32_t scope,
                            const std::vector<uint32_t>* starts) {
  // Odd page numbers mark the right cell (part 2), even ones the left; for example, page 3 gives
  // cell 1.
  const int32_t cell = (pageNumber & 1) ? 1 : 0;
  std::set<ByteString> marked;
  ByteString current = page;
  int32_t anchor = 0;
  size_t i = 0;
  // The query ends at its first NUL character, if it has one.
  const size_t n = std::min(keywords.size(), keywords.find(char16_t{0}));
  while (i < n) {
    while (i < n && (keywords[i] == u' ' || keywords[i] == u'\u3000')) ++i;
    size_t j = i;
    while (j < n && keywords[j] != u' ' && keywords[j] != u'\u3000') ++j;
    if (j > i) {
      ByteString bytes;
      Utf16AppendUtf8(keywords.substr(i, j - i), bytes, CONV_LENIENT);
      // A repeated keyword is marked only once. Each new keyword re-composes the previous output,
      // so highlights pile up and anchors keep counting.
      if (marked.insert(bytes).second) {
        html.clear();
        ComposePage(current, html, bytes, cell, scope, anchor, starts);
        current = html;
      }
    }
    i = j;
  }
  // This is the number of anchors written. With no keywords, html is untouched and 0 is returned.
  return anchor;
}

int32_t RenderPageWithHits(CFileList& store, int32_t record, ByteString& html,
                           const std::u16string& keywords, int32_t scope) {
  ByteString page;
  int32_t pageNumber = 0;
  // If the record cannot be read, 0 is returned and nothing is rendered.
  if (!store.ReadPage(record, page, pageNumber)) return 0;
  return RenderBytesWithHits(page, pageNumber, html, keywords, scope);
}
