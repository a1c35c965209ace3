// Variant forms of keyword text for hit pages, and the facade's hit-page entry.
#include <algorithm>
#include <cstring>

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
                               const VariantLookup& variantOf) {
  std::vector<Slot> slots;
  for (size_t i = 0; i < text.size();) {
    size_t units = (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) ? 2 : 1;
    std::u16string self(text.substr(i, units));
    uint32_t cp = units == 2 ? (text[i] - 0xD800u) * 1024 + (text[i + 1] - 0xDC00u) + 0x10000 : text[i];
    Slot s;
    s.wildcard = cp == u'*' || cp == u'?';
    const uint32_t group = IsSeparator(text[i]) ? UINT32_MAX : variantOf.Find(cp);
    if (group == UINT32_MAX) {
      s.alts.push_back(self);
    } else {
      for (uint32_t m : groups[group]) {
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
// Depth-first without recursion, on one shared form and run, so that a keyword
// of any length needs neither a deep stack nor a copy of its run per character.
void Enumerate(const std::vector<Slot>& slots, const ByteString* page, size_t limit,
               std::vector<std::u16string>& out) {
  if (limit == 0) return;
  const size_t n = slots.size();
  const char* data = page ? reinterpret_cast<const char*>(page->data()) : nullptr;
  const std::string_view hay = page ? std::string_view(data, page->size()) : std::string_view();
  std::u16string form;
  std::string run;       // UTF-8 of the literal text so far; the current run starts at runStart
  size_t runStart = 0;
  bool runHasAscii = false;
  struct Saved {
    size_t alt, formLen, runLen, runStart;
    bool runHasAscii;
  };
  std::vector<Saved> level(n + 1, Saved{0, 0, 0, 0, false});
  auto count = [&](size_t k) { return std::max<size_t>(1, slots[k].alts.size()); };
  auto restore = [&](size_t k) {
    form.resize(level[k].formLen);
    run.resize(level[k].runLen);
    runStart = level[k].runStart;
    runHasAscii = level[k].runHasAscii;
  };
  size_t k = 0;
  for (;;) {
    if (k == n) {
      out.push_back(form);
      if (out.size() >= limit) return;
    } else {
      const Slot& s = slots[k];
      bool entered = false;
      for (; level[k].alt < count(k); ++level[k].alt) {
        level[k].formLen = form.size();
        level[k].runLen = run.size();
        level[k].runStart = runStart;
        level[k].runHasAscii = runHasAscii;
        if (s.alts.empty()) {
          entered = true;
          break;
        }
        const std::u16string& a = s.alts[level[k].alt];
        form += a;
        if (s.wildcard) {
          runStart = run.size();
          runHasAscii = false;
        } else {
          const std::string bytes = tenseki::Utf16ToUtf8(a);
          run += bytes;
          runHasAscii = runHasAscii || !AllNonAscii(bytes);
        }
        const std::string_view current = std::string_view(run).substr(runStart);
        const bool prune = page && !current.empty() && !runHasAscii &&
                           hay.find(current) == std::string_view::npos;
        if (!prune) {
          entered = true;
          break;
        }
        restore(k);
      }
      if (entered) {
        level[++k].alt = 0;
        continue;
      }
    }
    // Back to the nearest level with an alternative left.
    for (;;) {
      if (k == 0) return;
      --k;
      restore(k);
      if (++level[k].alt < count(k)) break;
    }
  }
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
