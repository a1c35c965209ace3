/*
 * Detects books written in simplified characters and converts them to traditional ones.
 * SimplifiedOnly derives the telling characters from the two conversion tables, and ScriptCounter
 * turns that set into a bitmap over ideographs. MeasureScript counts a book's names and texts,
 * plus the counts already made for its unread volumes. ConvertSimplifiedBooks measures every book
 * and gathers pointers to the texts of books at the threshold. It converts them all in one call,
 * then restores quoting 云 that the conversion turned into 雲.
 */
#include "builder/script.h"

#include <algorithm>
#include <cstdio>

#include "builder/external.h"
#include "core/codeconverter.h"

namespace tenseki::builder {

namespace {

// CJK Extension A with the unified block, the compatibility ideographs, Extension B and the
// compatibility supplement.
bool IsIdeograph(uint32_t cp) {
  return (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0x20000 && cp <= 0x2A6DF) || (cp >= 0x2F800 && cp <= 0x2FA1F);
}

// Calls fn on every string of the book that holds its text or its names.
template <class Fn>
void ForEachText(Book& book, Fn fn) {
  fn(book.name);
  for (Volume& v : book.volumes) {
    fn(v.name);
    for (Item& item : v.items)
      for (Para& p : item.paras)
        for (Run& r : p.runs) fn(r.text);
  }
}

// Code points of UTF-8 text (the texts are valid UTF-8: the readers check it).
std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  // A guess of three bytes per code point, the length of most CJK characters in UTF-8.
  out.reserve(utf8.size() / 3);
  DecodeUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), 0, utf8.size(),
             [&](uint32_t cp, size_t, size_t) { out.push_back(cp); });
  return out;
}

// 云 that introduces a quotation is the verb "to say", never 雲 (cloud): after
// a title (《詩》云) or before a colon or an opening quote (子云：「…」). The
// conversion's phrase tables miss most of these, so they are put back.
void KeepQuotingYun(const std::string& before, std::string& after) {
  if (before.find("云") == std::string::npos) return;
  const std::u32string a = Decode(before);
  std::u32string b = Decode(after);
  // Characters are matched by position, so this works only when the conversion kept the count of
  // code points.
  if (a.size() != b.size()) return;
  static const std::u32string kOpen = U"：:“‘「『", kTitleEnd = U"》〉";
  bool changed = false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != U'云' || b[i] != U'雲') continue;
    // Example: in 子云：「 the 云 is followed by ：, and in 《詩》云 it is preceded by 》, so both are
    // restored.
    const bool quotes = (i + 1 < a.size() && kOpen.find(a[i + 1]) != std::u32string::npos) ||
                        (i > 0 && kTitleEnd.find(a[i - 1]) != std::u32string::npos);
    if (quotes) {
      b[i] = U'云';
      changed = true;
    }
  }
  if (!changed) return;
  after.clear();
  for (char32_t c : b) AppendUtf8(after, c);
}

std::string Percent(double share) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %%", share * 100);
  return buf;
}

}  // namespace

std::unordered_set<uint32_t> SimplifiedOnly(const CharTable& st, const CharTable& ts) {
  std::unordered_set<uint32_t> out;
  for (const auto& [s, candidates] : st) {
    // A character that is among its own traditional forms is also traditional text.
    if (std::find(candidates.begin(), candidates.end(), s) != candidates.end()) continue;
    if (ts.count(s)) continue;
    out.insert(s);
  }
  return out;
}

// One bit per code point below kEnd: 0x30000 / 64 = 3072 words.
ScriptCounter::ScriptCounter(const std::unordered_set<uint32_t>& simplifiedOnly) : m_simplifiedOnly(kEnd / 64) {
  for (uint32_t cp : simplifiedOnly)
    if (cp < kEnd && IsIdeograph(cp)) m_simplifiedOnly[cp / 64] |= uint64_t{1} << (cp % 64);
}

void ScriptCounter::Count(const std::string& utf8, ScriptCount& count) const {
  static_assert(kEnd > 0x2FA1F, "every ideograph has its bit");
  DecodeUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), 0, utf8.size(), [&](uint32_t cp, size_t, size_t) {
    if (!IsIdeograph(cp)) return;
    ++count.han;
    count.simplifiedOnly += (m_simplifiedOnly[cp / 64] >> (cp % 64)) & 1;
  });
}

BookScript MeasureScript(const Book& book, const std::unordered_set<uint32_t>& simplifiedOnly) {
  const ScriptCounter counter(simplifiedOnly);
  ScriptCount count;
  // The cast only suits ForEachText's signature; the lambda reads each text and changes none.
  ForEachText(const_cast<Book&>(book), [&](std::string& text) { counter.Count(text, count); });
  for (const Volume& v : book.volumes)
    if (v.load && v.script) count += *v.script;
  BookScript s;
  s.book = book.name;
  s.han = count.han;
  s.simplifiedOnly = count.simplifiedOnly;
  return s;
}

bool ConvertSimplifiedBooks(Collection& collection, const std::unordered_set<uint32_t>& simplifiedOnly,
                            bool convert, const std::string& /*work*/, std::vector<BookScript>& books,
                            std::vector<std::string>& notes, std::string* error) {
  // Conversion needs the request, a nonempty set and a working converter; otherwise books at the
  // threshold only get a note.
  const bool canConvert = convert && !simplifiedOnly.empty() && CanConvertToTraditional();
  // The books to convert, their texts gathered for one converter.
  struct Converting {
    Book* book;
    size_t script;     // its figures in `books`
    size_t firstText;  // its texts in `texts`, up to the next book's
  };
  std::vector<Converting> converting;
  std::vector<std::string*> texts;
  for (Category& c : collection.categories) {
    for (Book& b : c.books) {
      BookScript s = MeasureScript(b, simplifiedOnly);
      if (s.han && s.Share() >= kSimplifiedShare) {
        std::string line = b.name + ": " + Percent(s.Share()) + " simplified-only characters (" +
                           std::to_string(s.simplifiedOnly) + " of " + std::to_string(s.han) + "): ";
        if (canConvert) {
          // books.size() is the index `s` takes at the push below, and texts.size() marks where
          // this book's texts begin.
          converting.push_back(Converting{&b, books.size(), texts.size()});
          // Pointers into the collection's strings; they stay valid because nothing here adds or
          // removes books, volumes or items before the conversion.
          ForEachText(b, [&](std::string& t) { texts.push_back(&t); });
          s.converted = true;
          line += "converted to traditional characters (OpenCC s2t)";
        } else if (!convert) {
          line += "kept in its own script (--keep-script)";
        } else {
          line += "kept in its own script (OpenCC's s2t.json is not installed or the build lacks libopencc)";
        }
        notes.push_back(line);
      }
      books.push_back(s);
    }
  }
  if (converting.empty()) return true;
  auto failed = [&](const Book& b, const std::string& why) {
    if (error) *error = b.name + " (" + b.source + "): conversion to traditional characters failed: " + why;
    return false;
  };
  // The texts with 云 as they were, for KeepQuotingYun.
  std::vector<std::pair<size_t, std::string>> before;
  // Only texts holding 云 are copied, taken before the conversion rewrites them in place.
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i]->find("云") != std::string::npos) before.emplace_back(i, *texts[i]);
  // All books go through one call, so a failure is reported under the first converting book.
  if (std::string why; !ConvertToTraditional(texts, &why)) return failed(*converting[0].book, why);
  for (const auto& [i, text] : before) KeepQuotingYun(text, *texts[i]);
  // The figure takes the book's name as converted, so the reported name is in traditional
  // characters.
  for (const Converting& c : converting) books[c.script].book = c.book->name;
  return true;
}

}  // namespace tenseki::builder
