// A record's hit page with the variant forms found on it, and those forms.
#include <string_view>

#include "core/filelist.h"
#include "core/index.h"
#include "render/render.h"

namespace {

inline bool IsSeparator(char16_t u) { return u == 0x0020 || u == 0x3000; }

}  // namespace

std::vector<std::u16string> VariantKeywordsForPage(const CIndex& index, const std::u16string& keywords,
                                                   const ByteString& page, int32_t scope, int32_t pageNumber) {
  // The text forms are pruned against: with a scope, the indexed characters
  // marking matches on; without, every indexed character of the page.
  std::vector<uint32_t> text;
  if (scope >= 0) {
    tenseki::IndexedText indexed;
    tenseki::ExtractIndexedText(page, pageNumber, indexed);
    text = std::move(scope == SCOPE_MAIN    ? indexed.main
                     : scope == SCOPE_NOTES ? indexed.notes
                                            : indexed.whole);
  } else {
    std::vector<IndexedChar> chars;
    AppendIndexedChars(page, 0, chars);
    for (const IndexedChar& c : chars) text.push_back(c.cp);
  }
  // Forms of the whole query are products over its keywords; marking splits
  // them into keywords again and skips repeats. The first-seen order of that
  // sequence is: every keyword's first form, then the later forms of the last
  // keyword, then those of the one before it, and so on back to the first.
  // Pruned forms are left out of it, the others keep their places.
  size_t n = std::min(keywords.size(), keywords.find(char16_t{0}));
  struct Forms {
    std::vector<std::u16string> list;
    bool firstIsFirst;  // list[0] is the keyword's first form
  };
  const FormText prepared(std::move(text));
  std::vector<Forms> perKeyword;
  for (size_t i = 0; i < n;) {
    while (i < n && IsSeparator(keywords[i])) ++i;
    size_t j = i;
    while (j < n && !IsSeparator(keywords[j])) ++j;
    if (j > i) {
      Forms forms;
      forms.firstIsFirst = index.KeywordForms(std::u16string_view(keywords).substr(i, j - i), prepared,
                                              scope < 0, forms.list);
      perKeyword.push_back(std::move(forms));
    }
    i = j;
  }
  std::vector<std::u16string> order;
  for (const Forms& forms : perKeyword)
    if (forms.firstIsFirst) order.push_back(forms.list[0]);
  for (size_t k = perKeyword.size(); k-- > 0;) {
    const Forms& forms = perKeyword[k];
    for (size_t f = forms.firstIsFirst ? 1 : 0; f < forms.list.size(); ++f) order.push_back(forms.list[f]);
  }
  return order;
}

int32_t RenderHitPage(CIndex& index, int32_t record, ByteString& html, const std::u16string& keywords,
                      int32_t scope, bool variants, const std::vector<uint32_t>* starts) {
  CFileList& store = index.Store();
  if (!variants && !starts) return RenderPageWithHits(store, record, html, keywords, scope);
  ByteString page;
  int32_t pageNumber = 0;
  if (!store.ReadPage(record, page, pageNumber)) return 0;
  std::u16string joined;
  if (variants)
    for (const std::u16string& k : VariantKeywordsForPage(index, keywords, page, scope, pageNumber)) {
      if (!joined.empty()) joined.push_back(u' ');
      joined += k;
    }
  // No form can mark anything here: the page is still composed, from the
  // keywords as given.
  if (joined.empty()) joined = keywords;
  return RenderBytesWithHits(page, pageNumber, html, joined, scope, starts);
}
