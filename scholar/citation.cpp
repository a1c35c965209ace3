/*
 * Builds the source part of a citation and fills the user's citation format with it. `HasPiece`
 * picks the form: with an author, title or locator the source names the piece, else it falls back
 * to book, volume and page. `JapaneseSource` and `WesternSource` each compose one of these forms
 * from a `CitationSource`. `FormatCitation` computes both composed sources and the numbers as text
 * first, then scans the format once, replacing placeholders.
 */
#include "scholar/citation.h"

#include <utility>

namespace tenseki::scholar {

namespace {

// Decimal digits widened one by one to UTF-16; a negative value such as the unknown page -1 gives
// an empty string.
std::u16string Number(int64_t n) {
  std::u16string out;
  if (n < 0) return out;
  for (char c : std::to_string(n)) out.push_back(char16_t(c));
  return out;
}

bool HasPiece(const CitationSource& s) { return !s.author.empty() || !s.title.empty() || !s.locator.empty(); }

}  // namespace

std::u16string JapaneseSource(const CitationSource& s) {
  std::u16string out;
  if (!HasPiece(s)) {
    // The page of the data set, as before pieces were recorded.
    out = u"（";
    if (!s.book.empty()) out += u"『" + s.book + u"』";
    out += s.volume;
    // The 、 goes in only when a book or volume precedes the page, e.g. book 書, no volume, page 12
    // gives （『書』、12頁）.
    if (s.page >= 0) out += (s.book.empty() && s.volume.empty() ? u"" : u"、") + Number(s.page) + u"頁";
    return out + u"）";
  }
  out = s.author;
  std::u16string where;
  if (!s.book.empty()) where = u"『" + s.book + u"』";
  where += s.locator;
  if (s.title.empty()) return out + where;  // 『論語』學而篇
  out += u"「" + s.title + u"」";
  // The book and locator are bracketed only when at least one of them is present.
  if (!where.empty()) out += u"（" + where + u"）";
  return out;
}

std::u16string WesternSource(const CitationSource& s) {
  // Parts joined by ", "; a quoted title takes its comma inside the quotes.
  std::u16string out;
  auto add = [&out](const std::u16string& part) {
    if (part.empty()) return;
    // After a part ending in a quote (a title with its comma inside), only a space follows.
    if (!out.empty()) out += out.back() == u'"' ? u" " : u", ";
    out += part;
  };
  if (!HasPiece(s)) {
    add(s.book);
    add(s.volume);
    if (s.page >= 0) add(u"p. " + Number(s.page));
  } else {
    add(s.author);
    if (!s.title.empty()) {
      if (!out.empty()) out += u", ";
      out += u"\"" + s.title;
      // The comma sits inside the quote when a book or locator follows; with a locator but no
      // book, out ends in `,"` and add() joins the locator with a space.
      out += s.book.empty() && s.locator.empty() ? u"\"" : u",\"";
      if (!s.book.empty()) out += u" in " + s.book;
      add(s.locator);
    } else {
      add(s.book);
      add(s.locator);
    }
  }
  // The closing period is added only when some part was written.
  if (!out.empty()) out += u".";
  return out;
}

std::u16string FormatCitation(std::u16string_view format, std::u16string_view text,
                              const CitationSource& source) {
  const std::u16string page = Number(source.page);
  // Number 0 means no piece, so {number} is empty then.
  const std::u16string number = source.number ? Number(source.number) : std::u16string();
  const std::u16string japanese = JapaneseSource(source), western = WesternSource(source);
  const std::pair<std::u16string_view, std::u16string_view> fields[] = {
      {u"{text}", text},
      {u"{source-en}", western},
      {u"{source}", japanese},
      {u"{author}", source.author},
      {u"{title}", source.title},
      {u"{locator}", source.locator},
      {u"{number}", number},
      {u"{category}", source.category},
      {u"{book}", source.book},
      {u"{volume}", source.volume},
      {u"{pagetitle}", source.pageTitle},
      {u"{page}", page},
  };
  std::u16string out;
  bool hasText = false;
  for (size_t i = 0; i < format.size();) {
    // Doubled braces are checked before placeholders, so "{{text}" gives the literal "{text}".
    if (format.substr(i, 2) == u"{{" || format.substr(i, 2) == u"}}") {
      out.push_back(format[i]);
      i += 2;
      continue;
    }
    bool replaced = false;
    if (format[i] == u'{') {
      // Names are tried in array order at this position; the first prefix match wins.
      for (const auto& [name, value] : fields) {
        if (format.substr(i, name.size()) == name) {
          out += value;
          hasText = hasText || name == u"{text}";
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    // An unknown name or lone brace is copied one unit at a time.
    if (!replaced) out.push_back(format[i++]);
  }
  // Prepended directly, with no separator.
  if (!hasText) out.insert(0, text);
  return out;
}

}  // namespace tenseki::scholar
