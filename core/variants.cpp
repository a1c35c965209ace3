// Variant forms of keyword text for hit pages, and the facade's hit-page entry.
#include <algorithm>
#include <cstring>

#include "core/index.h"
#include "core/writer.h"

namespace {

inline bool IsSeparator(char16_t u) { return u == 0x0020 || u == 0x3000; }

// Without a scope, expansions up to this many forms per keyword are enumerated
// in full; larger ones are pruned against the page.
constexpr uint64_t kExactForms = 4096;
// Upper bound on the forms one keyword may contribute after pruning.
constexpr size_t kMaxPrunedForms = 20000;

// One alternative of a keyword character: its text and code point.
struct Alt {
  std::u16string text;
  uint32_t cp;
};

// One character of a keyword and its alternatives.
struct Slot {
  std::vector<Alt> alts;
};

uint32_t FirstCodePoint(std::u16string_view s) {
  size_t units = 1;
  return s.empty() ? 0 : tenseki::CodePointAt(s, 0, units);
}

}  // namespace

namespace {

// Splits text into characters (a surrogate pair is one character) and gives
// each the members of the first group holding it, or itself. Members in
// `excluded` (ascending) are left out; false when a character then has none.
bool Alternatives(std::u16string_view text, const std::vector<std::vector<uint32_t>>& groups,
                  const VariantLookup& variantOf, const std::vector<uint32_t>& excluded,
                  std::vector<Slot>& slots) {
  slots.clear();
  for (size_t i = 0; i < text.size();) {
    size_t units = tenseki::SurrogatePairAt(text, i) ? 2 : 1;
    std::u16string self(text.substr(i, units));
    const uint32_t cp = FirstCodePoint(self);
    Slot s;
    const uint32_t group = IsSeparator(text[i]) ? UINT32_MAX : variantOf.Find(cp);
    if (group == UINT32_MAX) {
      s.alts.push_back(Alt{self, cp});
    } else {
      for (uint32_t m : groups[group]) {
        if (std::binary_search(excluded.begin(), excluded.end(), m)) continue;
        std::u16string a;
        tenseki::AppendUtf16(a, m);
        s.alts.push_back(Alt{a, FirstCodePoint(a)});
      }
    }
    if (s.alts.empty()) return false;
    slots.push_back(std::move(s));
    i += units;
  }
  return true;
}

uint64_t FormCount(const std::vector<Slot>& slots) {
  uint64_t n = 1;
  for (const Slot& s : slots) {
    n *= std::max<size_t>(1, s.alts.size());
    if (n > (uint64_t{1} << 40)) return n;
  }
  return n;
}

// Every form of one keyword in odometer order (first character slowest). With
// a text (indexed characters), a branch stops as soon as the literal run it is
// building (the indexed characters since the last wildcard; others are
// dropped as marking drops them) occurs nowhere in it: no marking pass could
// find the form. Depth-first without recursion, on one shared form and run,
// so that a keyword of any length needs neither a deep stack nor a copy of its
// run per character. True when the first form given is the first of the full
// expansion (nothing before it pruned).
bool Enumerate(const std::vector<Slot>& slots, const FormText* prepared, size_t limit,
               std::vector<std::u16string>& out) {
  const std::vector<uint32_t>* text = prepared ? &prepared->Text() : nullptr;
  if (limit == 0) return false;
  const size_t n = slots.size();
  std::u16string form;
  std::vector<uint32_t> run;  // indexed characters so far; the current literal run starts at runStart
  size_t runStart = 0;
  size_t runAt = 0;     // where the current run first occurs in the text
  bool intact = true;   // every level so far on its first alternative
  bool firstIntact = false;
  struct Saved {
    size_t alt, formLen, runLen, runStart, runAt;
    bool intact;
  };
  std::vector<Saved> level(n + 1, Saved{0, 0, 0, 0, 0, true});
  auto count = [&](size_t k) { return std::max<size_t>(1, slots[k].alts.size()); };
  auto restore = [&](size_t k) {
    form.resize(level[k].formLen);
    run.resize(level[k].runLen);
    runStart = level[k].runStart;
    runAt = level[k].runAt;
    intact = level[k].intact;
  };
  // Extends the run by one character; false when it then occurs nowhere (an
  // occurrence of the longer run is one of the shorter: the search starts at
  // the shorter's first).
  auto extend = [&](uint32_t cp) {
    run.push_back(cp);
    if (run.size() == runStart + 1 && runAt == 0) {
      // A run's first character: where it first occurs, looked up.
      runAt = prepared->First(cp);
      return runAt < text->size();
    }
    const auto begin = text->begin() + static_cast<std::ptrdiff_t>(runAt);
    const auto it =
        std::search(begin, text->end(), run.begin() + static_cast<std::ptrdiff_t>(runStart), run.end());
    runAt = static_cast<size_t>(it - text->begin());
    return it != text->end();
  };
  size_t k = 0;
  for (;;) {
    if (k == n) {
      if (out.empty()) firstIntact = intact;
      out.push_back(form);
      if (out.size() >= limit) return firstIntact;
    } else {
      const Slot& s = slots[k];
      bool entered = false;
      for (; level[k].alt < count(k); ++level[k].alt) {
        level[k].formLen = form.size();
        level[k].runLen = run.size();
        level[k].runStart = runStart;
        level[k].runAt = runAt;
        level[k].intact = intact;
        if (s.alts.empty()) {
          entered = true;
          break;
        }
        const Alt& a = s.alts[level[k].alt];
        form += a.text;
        intact = intact && level[k].alt == 0;
        bool keep = true;
        if (a.cp == u'*' || a.cp == u'?' || a.cp == 0xFF1F) {
          runStart = run.size();
          runAt = 0;
        } else if (text && IsIndexedChar(a.cp)) {
          keep = extend(a.cp);
        }
        if (keep) {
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
      if (k == 0) return firstIntact;
      --k;
      restore(k);
      if (++level[k].alt < count(k)) break;
    }
  }
}

}  // namespace

void CIndex::ExpandVariants(const std::u16string& keywords, std::list<std::u16string>& out) const {
  size_t n = std::min(keywords.size(), keywords.find(char16_t{0}));
  std::vector<Slot> slots;
  if (!Alternatives(std::u16string_view(keywords).substr(0, n), m_variantGroups, m_variantOf, m_markedExclusions, slots))
    return;
  std::vector<std::u16string> forms;
  Enumerate(slots, nullptr, size_t{1} << 16, forms);
  for (auto& f : forms) out.push_back(std::move(f));
}

FormText::FormText(std::vector<uint32_t> text) : m_text(std::move(text)) {
  size_t size = 16;
  m_shift = 28;
  while (size < 2 * m_text.size()) size *= 2, --m_shift;
  m_keys.assign(size, 0);
  m_first.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t i = 0; i < m_text.size(); ++i) {
    const uint32_t cp = m_text[i];
    if (cp == 0) continue;
    for (size_t h = (cp * 0x9E3779B1u) >> m_shift;; h = (h + 1) & mask) {
      if (m_keys[h] == cp) break;
      if (m_keys[h] == 0) {
        m_keys[h] = cp;
        m_first[h] = static_cast<uint32_t>(i);
        break;
      }
    }
  }
}

size_t FormText::First(uint32_t cp) const {
  if (cp == 0) {
    const auto it = std::find(m_text.begin(), m_text.end(), 0u);
    return static_cast<size_t>(it - m_text.begin());
  }
  const size_t mask = m_keys.size() - 1;
  for (size_t h = (cp * 0x9E3779B1u) >> m_shift;; h = (h + 1) & mask) {
    if (m_keys[h] == cp) return m_first[h];
    if (m_keys[h] == 0) return m_text.size();
  }
}

bool CIndex::KeywordForms(std::u16string_view keyword, const FormText& text, bool exactWhenFew,
                          std::vector<std::u16string>& forms) const {
  std::vector<Slot> slots;
  if (!Alternatives(keyword, m_variantGroups, m_variantOf, m_markedExclusions, slots)) return false;
  if (exactWhenFew && FormCount(slots) <= kExactForms) return Enumerate(slots, nullptr, kExactForms, forms);
  return Enumerate(slots, &text, kMaxPrunedForms, forms);
}

