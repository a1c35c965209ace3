// The query as run: which forms of each character a search looked for (its
// variant group, or the character alone) and how many hits each form has. Runs
// queries on the CIndex it is given, which loses its hit list: pass one of your
// own, never the reader's.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CIndex;

namespace tenseki::scholar {

struct FormCount {
  std::u16string form;
  uint32_t pages = 0;
  uint64_t occurrences = 0;
  bool counted = false;  // false when the keyword had too many forms to count one by one
};

struct CharacterForms {
  std::u16string character;    // as typed
  bool wildcard = false;       // "*" or "?"
  std::vector<FormCount> forms;  // the forms searched; the character itself when it has no group
};

struct KeywordRun {
  std::u16string keyword;
  std::vector<CharacterForms> characters;
  uint64_t formCount = 0;              // forms of the whole keyword (the product over its characters)
  std::vector<FormCount> wholeForms;   // each form of the keyword with its hits; empty when uncounted
  uint32_t pages = 0;                  // the keyword as searched, inside the range
  uint64_t occurrences = 0;
};

struct QueryRun {
  bool variants = false;
  std::vector<uint32_t> excluded;  // forms the search left out (CIndex::ExcludedForms), ascending
  std::vector<KeywordRun> keywords;
  bool cancelled = false;
};

// Zero-based records first..last, both included.
struct RecordRange {
  uint32_t first = 0;
  uint32_t last = UINT32_MAX;
  bool Contains(uint32_t r) const { return first <= r && r <= last; }
};

// Describes every keyword of `query` (separated by U+0020 or U+3000) as a search
// with `variants` runs it (and the index's excluded forms: the keyword's own
// pages and occurrences leave them out; each form is still counted). Each whole form is searched on its own when there are
// at most `maxForms` of them; a character form counts the occurrences of the
// forms it is part of and the pages of any of them. Only hits inside `range`
// count. `cancel`, when set during the work, ends it early (cancelled = true).
QueryRun DescribeQuery(CIndex& index, const std::u16string& query, bool variants,
                       RecordRange range, size_t maxForms = 64,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace tenseki::scholar
