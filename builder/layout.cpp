/*
 * Turns a volume's items into numbered stored pages. Packer fills pages with fragments of items up
 * to a character budget, and CutText splits paragraphs that are too long for one page. RenderPage
 * turns each page's fragments into a fixed-width HTML block, and MakeStoredPage wraps that block
 * and the page number in the two-cell frame. LayoutVolume drives this sequence and, when asked,
 * records which item each page part came from. Sizes are counted in code points by counting UTF-8
 * lead bytes.
 */
#include "builder/layout.h"

#include <cstring>

namespace tenseki::builder {

namespace {

// The stored page wears the same frame as the hit page, so a page looks the
// same whether it is shown plain or with its hits marked.
constexpr char kHead[] =
    "<html><head>\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><title>";
constexpr char kBeforeFirst[] =
    "</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 cellPadding=0 "
    "cellSpacing=1 class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">\t\t<tr>  <TD "
    "height=477 width=80 vAlign=top align=\"center\" background=\"../Back.gif\">";
constexpr char kBetween[] = "</TD>\t\t<TD height=477 width=450 vAlign=top align=\"center\">";
constexpr char kTail[] = "</TD> \t\t</tr></table></div></div>\t\t</center></BODY></html>";

// The text block sets its own width, so it reads the same in the narrow first
// cell as in the wide second one.
constexpr char kTextOpen[] =
    "<div style=\"width:420px;margin:12px 16px;text-align:left;font-size:16px;"
    "line-height:1.8;color:#222\">";
constexpr char kTextClose[] = "</div>";
constexpr char kItemClose[] = "</div>";
constexpr char kTitleOpen[] = "<span style=\"font-size:18px;font-weight:bold;color:#4a2c17\">";
constexpr char kBylineOpen[] = "<span style=\"color:#8a6a4a\">";
constexpr char kSpanClose[] = "</span>";
constexpr char kNoteOpen[] = "<font size=-1 color=\"#993366\">";
constexpr char kNoteClose[] = "</font>";
constexpr char kBreak[] = "<br>";
constexpr char kPageNumberOpen[] = "<div style=\"color:#a8906c;font-size:12px;margin:8px\">";

// True for any byte that is not a UTF-8 continuation byte (10xxxxxx).
bool IsLead(unsigned char c) { return (c & 0xC0) != 0x80; }

// Byte length of the UTF-8 character starting at s[i].
size_t CharLen(const std::string& s, size_t i) {
  // Counts the lead byte plus the continuation bytes that follow it, stopping at the end of s; it
  // does not check the length that the lead byte declares.
  size_t n = 1;
  while (i + n < s.size() && !IsLead(static_cast<unsigned char>(s[i + n]))) ++n;
  return n;
}

// True when any entry of the null-terminated list matches s at byte i; if fewer bytes remain than
// the entry holds, the comparison fails.
bool StartsWithAny(const std::string& s, size_t i, const char* const* list) {
  for (; *list; ++list) {
    size_t n = std::strlen(*list);
    if (s.compare(i, n, *list) == 0) return true;
  }
  return false;
}

// Both full-width and ASCII marks are listed; a newline also ends a sentence, and kClauseEnds
// counts the ideographic space as a clause point.
const char* const kSentenceEnds[] = {"。", "！", "？", "；", "!", "?", ";", "\n", nullptr};
const char* const kClauseEnds[] = {"，", "、", "：", ",", ":", " ", "　", nullptr};
const char* const kClosers[] = {"」", "』", "”", "’", "）", ")", "》", "〉", "】", nullptr};

// Cuts text into pieces that end after a sentence end (and the closing
// quotes behind it); pieces above the budget are cut after clause marks, and
// failing that after `budget` characters.
std::vector<std::string> CutText(const std::string& text, size_t budget) {
  std::vector<std::string> sentences;
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    // The test is made before the character is stepped over, so the cut lands after the mark and
    // then after any closing quotes or brackets, keeping "。」" together.
    bool end = StartsWithAny(text, i, kSentenceEnds);
    i += CharLen(text, i);
    if (end) {
      while (i < text.size() && StartsWithAny(text, i, kClosers)) i += CharLen(text, i);
      sentences.push_back(text.substr(start, i - start));
      start = i;
    }
  }
  if (start < text.size()) sentences.push_back(text.substr(start));
  std::vector<std::string> out;
  for (const std::string& s : sentences) {
    if (CountChars(s) <= budget) {
      out.push_back(s);
      continue;
    }
    // Too long: clause marks, then a hard cut.
    size_t from = 0, chars = 0, lastClause = std::string::npos;
    // Worked example with budget 3 and "一，二三四": at 二 the count reaches 3, so the cut falls after
    // the comma, giving "一，", and chars restarts at 1 for 二. At 四 no clause mark lies past from,
    // so a hard cut gives "二三四". Each piece thus holds at most budget characters.
    for (size_t i = 0; i < s.size();) {
      bool clause = StartsWithAny(s, i, kClauseEnds);
      i += CharLen(s, i);
      ++chars;
      if (clause) lastClause = i;
      if (chars == budget) {
        size_t cut = lastClause != std::string::npos && lastClause > from ? lastClause : i;
        out.push_back(s.substr(from, cut - from));
        from = cut;
        // Characters already read past the cut count toward the next piece.
        chars = CountChars(s.substr(from, i - from));
        lastClause = std::string::npos;
      }
    }
    // The remainder, which is shorter than budget, becomes the last piece.
    if (from < s.size()) out.push_back(s.substr(from));
  }
  return out;
}

struct Fragment {  // a paragraph, or the part of one that a page holds
  ParaKind kind;
  std::vector<Run> runs;
};
// One item's share of a page. An item split across pages gets one ItemPart on each page, all with
// the same index.
struct ItemPart {
  std::vector<Fragment> paras;
  uint32_t item = 0;  // the volume's item it belongs to
};
using PageParts = std::vector<ItemPart>;

size_t RunsSize(const std::vector<Run>& runs) {
  size_t n = 0;
  for (const Run& r : runs) n += CountChars(r.text);
  return n;
}

// Empty runs produce no markup; note runs are wrapped in the note font.
std::string RenderRuns(const std::vector<Run>& runs) {
  std::string out;
  for (const Run& r : runs) {
    if (r.text.empty()) continue;
    if (r.note) out += kNoteOpen;
    out += EscapeHtml(r.text);
    if (r.note) out += kNoteClose;
  }
  return out;
}

std::string RenderPage(const PageParts& page) {
  std::string html = kTextOpen;
  for (const ItemPart& item : page) {
    html += kItemOpen;
    for (const Fragment& f : item.paras) {
      std::string body = RenderRuns(f.runs);
      if (f.kind == ParaKind::Title)
        html += kTitleOpen + body + kSpanClose;
      else if (f.kind == ParaKind::Byline)
        html += kBylineOpen + body + kSpanClose;
      else
        html += body;
      // Each fragment ends with a line break, so a paragraph split across pages closes its line on
      // each page.
      html += kBreak;
    }
    html += kItemClose;
  }
  html += kTextClose;
  return html;
}

// Fills pages item by item, never splitting an item that fits on a page.
class Packer {
 public:
  // A zero budget becomes 1, so every character can still be placed.
  explicit Packer(size_t budget) : m_budget(budget ? budget : 1) {}

  size_t Pages() const { return m_pages.size(); }

  void AddItem(const Item& item, uint32_t index) {
    m_item = index;
    size_t size = 0;
    for (const Para& p : item.paras) size += RunsSize(p.runs);
    // An item with no characters adds nothing, not even an empty part.
    if (size == 0) return;
    // An item that would overflow a page already in use starts a fresh page, so an item that fits
    // on one page is never split.
    if (m_used && m_used + size > m_budget) Flush();
    // This forces Append to open a new ItemPart even when the page already holds parts of other
    // items.
    m_newItem = true;
    if (size <= m_budget) {
      // The whole item fits here; its empty paragraphs still become fragments and render as a bare
      // break.
      for (const Para& p : item.paras) Append(p.kind, p.runs, RunsSize(p.runs), false);
      return;
    }
    for (const Para& p : item.paras) {
      size_t psize = RunsSize(p.runs);
      if (psize == 0) continue;
      if (psize <= m_budget) {
        if (m_used && m_used + psize > m_budget) Flush();
        Append(p.kind, p.runs, psize, false);
        continue;
      }
      // A long paragraph fills the page sentence by sentence, each run keeping
      // its kind of text.
      bool first = true;
      for (const Run& r : p.runs) {
        for (std::string& piece : CutText(r.text, m_budget)) {
          size_t n = CountChars(piece);
          // CutText keeps each piece within the budget, so after a flush every piece fits on the
          // empty page.
          if (m_used && m_used + n > m_budget) Flush();
          // Pieces after the paragraph's first join its fragment; after a flush, Append starts a
          // new part and a new fragment instead.
          Append(p.kind, {Run{std::move(piece), r.note}}, n, !first);
          first = false;
        }
      }
    }
  }

  std::vector<PageParts> Finish() {
    if (m_used) Flush();
    return std::move(m_pages);
  }

 private:
  // Appends runs to the page; `continuing` joins them to the paragraph that
  // the page's last fragment holds.
  void Append(ParaKind kind, const std::vector<Run>& runs, size_t size, bool continuing) {
    // A page left empty by Flush also opens a new part carrying the current item index. Continuing
    // is dropped because the earlier fragment is on the previous page.
    if (m_newItem || m_page.empty()) {
      m_page.emplace_back();
      m_page.back().item = m_item;
      m_newItem = false;
      continuing = false;
    }
    auto& paras = m_page.back().paras;
    if (continuing && !paras.empty())
      paras.back().runs.insert(paras.back().runs.end(), runs.begin(), runs.end());
    else
      paras.push_back(Fragment{kind, runs});
    m_used += size;
  }

  void Flush() {
    // The moved-from page is cleared so that it is reused in a known state.
    m_pages.push_back(std::move(m_page));
    m_page.clear();
    m_used = 0;
  }

  size_t m_budget;
  size_t m_used = 0;
  bool m_newItem = true;
  uint32_t m_item = 0;
  PageParts m_page;
  std::vector<PageParts> m_pages;
};

// Copies the bytes without the terminating null.
void Append(ByteString& out, const char* s) { out.insert(out.end(), s, s + std::strlen(s)); }
void Append(ByteString& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

}  // namespace

size_t CountChars(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += IsLead(c);
  return n;
}

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Newlines in the text become line breaks and carriage returns are dropped, so CRLF gives a
      // single break.
      case '\n': out += kBreak; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

ByteString MakeStoredPage(const std::string& title, int pageNumber, const std::string& cellHtml) {
  std::string number = kPageNumberOpen + std::to_string(pageNumber) + "</div>";
  // Even page numbers put the text in the first, narrow cell and the number in the second; page 1
  // puts its number first and its text second.
  const bool first = pageNumber % 2 == 0;
  ByteString out;
  out.reserve(cellHtml.size() + 600);
  Append(out, kHead);
  Append(out, EscapeHtml(title));
  Append(out, kBeforeFirst);
  Append(out, first ? cellHtml : number);
  Append(out, kBetween);
  Append(out, first ? number : cellHtml);
  Append(out, kTail);
  return out;
}

std::vector<ByteString> LayoutVolume(const Volume& volume, const std::string& title,
                                     size_t budget, size_t maxPages,
                                     std::vector<std::vector<uint32_t>>* pageItems) {
  Packer packer(budget);
  for (size_t i = 0; i < volume.items.size(); ++i) {
    // This check runs before each item, so packing stops once more than maxPages pages are
    // complete. The output loop then trims the result to at most maxPages + 1 pages.
    if (packer.Pages() > maxPages) break;
    packer.AddItem(volume.items[i], static_cast<uint32_t>(i));
  }
  std::vector<ByteString> pages;
  if (pageItems) pageItems->clear();
  int number = 0;
  for (const PageParts& parts : packer.Finish()) {
    if (pages.size() > maxPages) break;
    ++number;
    // Page titles read "<title> N", with N counted from 1.
    pages.push_back(MakeStoredPage(title + " " + std::to_string(number), number, RenderPage(parts)));
    if (pageItems) {
      pageItems->emplace_back();
      // There is one entry per part, so an item spread over several pages appears on each of them.
      for (const ItemPart& part : parts) pageItems->back().push_back(part.item);
    }
  }
  return pages;
}

}  // namespace tenseki::builder
