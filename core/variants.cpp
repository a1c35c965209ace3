// Variant forms of keyword text for hit pages, and the facade's hit-page entry.
#include <algorithm>
#include <cstring>
#include <functional>

#include "core/index.h"

namespace {

inline bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool IsSeparator(char16_t u) { return u == 0x0020 || u == 0x3000; }

// Expansions up to this many forms per keyword are enumerated in full; larger
// ones are pruned against the page.
constexpr uint64_t kExactForms = 4096;
// Upper bound on the forms one keyword may contribute after pruning.
constexpr size_t kMaxPrunedForms = 20000;

// One character of a keyword and its alternatives (as UTF-16 strings).
struct Slot {
  std::vector<std::u16string> alts;
  bool wildcard;  // '*' or '?': ends a literal run for pruning
};

}  // namespace

namespace {

// Splits text into characters (a surrogate pair is one character) and gives
// each the members of the first group holding it, or itself.
std::vector<Slot> Alternatives(std::u16string_view text,
                               const std::vector<std::vector<uint32_t>>& groups,
                               const std::unordered_map<uint32_t, uint32_t>& variantOf) {
  std::vector<Slot> slots;
  for (size_t i = 0; i < text.size();) {
    size_t units = (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) ? 2 : 1;
    std::u16string self(text.substr(i, units));
    uint32_t cp = units == 2 ? (text[i] - 0xD800u) * 1024 + (text[i + 1] - 0xDC00u) + 0x10000 : text[i];
    Slot s;
    s.wildcard = cp == u'*' || cp == u'?';
    auto it = IsSeparator(text[i]) ? variantOf.end() : variantOf.find(cp);
    if (it == variantOf.end()) {
      s.alts.push_back(self);
    } else {
      for (uint32_t m : groups[it->second]) {
        std::u16string a;
        tenseki::AppendUtf16(a, m);
        s.alts.push_back(a);
      }
    }
    slots.push_back(std::move(s));
    i += units;
  }
  return slots;
}

uint64_t FormCount(const std::vector<Slot>& slots) {
  uint64_t n = 1;
  for (const Slot& s : slots) {
    n *= std::max<size_t>(1, s.alts.size());
    if (n > (uint64_t{1} << 40)) return n;
  }
  return n;
}

bool AllNonAscii(const std::string& utf8) {
  for (char c : utf8)
    if (static_cast<uint8_t>(c) < 0x80) return false;
  return true;
}

// Every form of one keyword in odometer order (first character slowest). With a
// page, a branch stops as soon as its current literal run consists of non-ASCII
// characters that do not occur in the page: no marking pass could find it.
void Enumerate(const std::vector<Slot>& slots, const ByteString* page, size_t limit,
               std::vector<std::u16string>& out) {
  std::u16string form;
  std::string run;  // UTF-8 of the current literal run
  const char* data = page ? reinterpret_cast<const char*>(page->data()) : nullptr;
  std::string_view hay = page ? std::string_view(data, page->size()) : std::string_view();
  std::function<void(size_t)> rec = [&](size_t k) {
    if (out.size() >= limit) return;
    if (k == slots.size()) {
      out.push_back(form);
      return;
    }
    const Slot& s = slots[k];
    if (s.alts.empty()) {
      rec(k + 1);
      return;
    }
    for (const std::u16string& a : s.alts) {
      const size_t formLen = form.size();
      const std::string saved = run;
      form += a;
      if (s.wildcard)
        run.clear();
      else
        run += tenseki::Utf16ToUtf8(a);
      bool prune = page && !run.empty() && AllNonAscii(run) && hay.find(run) == std::string_view::npos;
      if (!prune) rec(k + 1);
      form.resize(formLen);
      run = saved;
    }
  };
  rec(0);
}

}  // namespace

void CIndex::ExpandVariants(const std::u16string& keywords, std::list<std::u16string>& out) const {
  size_t n = std::min(keywords.size(), keywords.find(char16_t{0}));
  std::vector<Slot> slots = Alternatives(std::u16string_view(keywords).substr(0, n), m_variantGroups,
                                         m_variantOf);
  std::vector<std::u16string> forms;
  Enumerate(slots, nullptr, size_t{1} << 16, forms);
  for (auto& f : forms) out.push_back(std::move(f));
}

std::vector<std::u16string> CIndex::VariantKeywordsForPage(const std::u16string& keywords,
                                                           const ByteString& page) const {
  // Forms of the whole query are products over its keywords; marking splits
  // them into keywords again and skips repeats. The first-seen order of that
  // sequence is: every keyword's first form, then the later forms of the last
  // keyword, then those of the one before it, and so on back to the first.
  size_t n = std::min(keywords.size(), keywords.find(char16_t{0}));
  std::vector<std::vector<std::u16string>> perKeyword;
  for (size_t i = 0; i < n;) {
    while (i < n && IsSeparator(keywords[i])) ++i;
    size_t j = i;
    while (j < n && !IsSeparator(keywords[j])) ++j;
    if (j > i) {
      std::vector<Slot> slots =
          Alternatives(std::u16string_view(keywords).substr(i, j - i), m_variantGroups, m_variantOf);
      std::vector<std::u16string> forms;
      if (FormCount(slots) <= kExactForms)
        Enumerate(slots, nullptr, kExactForms, forms);
      else
        Enumerate(slots, &page, kMaxPrunedForms, forms);
      perKeyword.push_back(std::move(forms));
    }
    i = j;
  }
  std::vector<std::u16string> order;
  for (auto& forms : perKeyword)
    if (!forms.empty()) order.push_back(forms[0]);
  for (size_t k = perKeyword.size(); k-- > 0;)
    for (size_t f = 1; f < perKeyword[k].size(); ++f) order.push_back(perKeyword[k][f]);
  return order;
}

int32_t CIndex::RenderHitPage(int32_t record, ByteString& html, const std::u16string& keywords,
                              int32_t scope, bool variants) {
  if (!variants) return m_store.RenderPageWithHits(record, html, keywords, scope);
  if (!m_store.IsOpen() || record < 0) return 0;
  std::string name;
  ByteString page;
  if (!m_store.ReadRecordEntry(static_cast<uint32_t>(record), &name, &page)) return 0;
  std::u16string joined;
  for (const std::u16string& k : VariantKeywordsForPage(keywords, page)) {
    if (!joined.empty()) joined.push_back(u' ');
    joined += k;
  }
  int32_t pageNumber = 0;
  if (!PageNumberFromName(name.data(), name.size(), pageNumber)) pageNumber = 0;
  return m_store.RenderBytesWithHits(page, pageNumber, html, joined, scope);
}
