/*
 * Describes a query as the index runs it: for each keyword, the forms of each character and the
 * hits of each form. Each character's forms are its variant group when `variants` is set and the
 * index knows a group, and the character itself otherwise. The keyword as typed is searched once
 * for its totals. When the number of whole forms is at most maxForms, each whole form is then
 * searched alone without variants, and its hits are credited to every character form it contains.
 * Every count runs AndSearch on the given CIndex and reads its hit lists, so that index's hit
 * state is replaced. The cancel flag is checked before each keyword and each whole form, and work
 * done so far is returned with cancelled set.
 */
#include "scholar/queryrun.h"

#include <algorithm>

#include "core/index.h"
#include "core/slots.h"
#include "scholar/kwic.h"

namespace tenseki::scholar {

namespace {

struct Counted {
  std::vector<uint32_t> records;  // inside the range, ascending
  uint64_t occurrences = 0;
};

// Searches one keyword and keeps only the hit records inside `range`, summing their counts; a
// record with no matching count adds 0.
Counted Count(CIndex& index, const std::u16string& keyword, bool variants, RecordRange range) {
  std::u16string q = keyword;
  index.AndSearch(q, true, variants);
  Counted c;
  const auto& records = index.GetHitRecords();
  const auto& counts = index.GetHitCounts();
  for (size_t i = 0; i < records.size(); ++i) {
    if (!range.Contains(records[i])) continue;
    c.records.push_back(records[i]);
    c.occurrences += i < counts.size() ? counts[i] : 0;
  }
  // Sorted so each list is ascending, as Counted promises.
  std::sort(c.records.begin(), c.records.end());
  return c;
}

std::vector<std::u16string> Characters(const std::u16string& keyword) {
  std::vector<std::u16string> out;
  for (size_t i = 0; i < keyword.size();) {
    // A surrogate pair stays one element, so each entry is one code point.
    const size_t n = SurrogatePairAt(keyword, i) ? 2 : 1;
    out.push_back(keyword.substr(i, n));
    i += n;
  }
  return out;
}

uint32_t CodePoint(const std::u16string& c) {
  // Two units are read as a surrogate pair; an empty string gives 0.
  if (c.size() == 2) return CombineSurrogates(c[0], c[1]);
  return c.empty() ? 0 : c[0];
}

}  // namespace

QueryRun DescribeQuery(CIndex& index, const std::u16string& query, bool variants,
                       RecordRange range, size_t maxForms, const std::atomic<bool>* cancel) {
  QueryRun run;
  run.variants = variants;
  if (variants) run.excluded = index.ExcludedForms();
  auto stop = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
  for (const std::u16string& keyword : SplitKeywords(query)) {
    if (stop()) {
      run.cancelled = true;
      return run;
    }
    KeywordRun k;
    k.keyword = keyword;
    k.formCount = 1;
    for (const std::u16string& ch : Characters(keyword)) {
      CharacterForms c;
      c.character = ch;
      // Wildcards are never expanded into variant forms.
      c.wildcard = ch == u"*" || ch == u"?";
      uint32_t slot = 0;
      if (!c.wildcard && variants && index.FindVariantSlot(CodePoint(ch), slot)) {
        // VariantGroups is indexed from kVariantSlotBase. Each code point of the group becomes one
        // form, whose counts are filled in later.
        for (uint32_t cp : index.VariantGroups()[slot - kVariantSlotBase]) {
          FormCount f;
          AppendUtf16(f.form, cp);
          c.forms.push_back(std::move(f));
        }
      }
      if (c.forms.empty()) c.forms.push_back(FormCount{ch});
      // The product is capped at 2^40 so it cannot overflow; a capped keyword exceeds any
      // practical maxForms and goes uncounted. Example: characters with 2, 1 and 4 forms give
      // formCount 8.
      k.formCount = std::min<uint64_t>(k.formCount * c.forms.size(), uint64_t{1} << 40);
      k.characters.push_back(std::move(c));
    }
    // The totals use the search with variants as the reader ran it, so excluded forms drop out
    // here. The whole forms below are searched with variants off and are each still counted.
    const Counted total = Count(index, keyword, variants, range);
    k.pages = uint32_t(total.records.size());
    k.occurrences = total.occurrences;

    // Above maxForms, wholeForms stays empty and every character form keeps counted = false.
    if (k.formCount <= maxForms) {
      // Every form of the keyword, in odometer order (the first character slowest).
      std::vector<size_t> pick(k.characters.size(), 0);
      // pagesOf[i][f] gathers the records of every whole form that uses form f of character i; a
      // record hit by two such forms appears twice until the dedup at the end.
      std::vector<std::vector<std::vector<uint32_t>>> pagesOf(k.characters.size());
      for (size_t i = 0; i < k.characters.size(); ++i) pagesOf[i].resize(k.characters[i].forms.size());
      for (uint64_t n = 0; n < k.formCount; ++n) {
        if (stop()) {
          run.cancelled = true;
          // The partly counted keyword is still added, so the caller sees the forms done so far.
          run.keywords.push_back(std::move(k));
          return run;
        }
        FormCount whole;
        for (size_t i = 0; i < k.characters.size(); ++i) whole.form += k.characters[i].forms[pick[i]].form;
        Counted c = Count(index, whole.form, false, range);
        whole.pages = uint32_t(c.records.size());
        whole.occurrences = c.occurrences;
        whole.counted = true;
        for (size_t i = 0; i < k.characters.size(); ++i) {
          FormCount& f = k.characters[i].forms[pick[i]];
          f.occurrences += c.occurrences;
          f.counted = true;
          auto& pages = pagesOf[i][pick[i]];
          pages.insert(pages.end(), c.records.begin(), c.records.end());
        }
        k.wholeForms.push_back(std::move(whole));
        // Odometer step, with the last character moving fastest: with 2 and 3 forms, pick runs
        // (0,0), (0,1), (0,2), (1,0) and so on, wrapping to all zeros after the last form.
        for (size_t i = k.characters.size(); i-- > 0;) {
          if (++pick[i] < k.characters[i].forms.size()) break;
          pick[i] = 0;
        }
      }
      for (size_t i = 0; i < k.characters.size(); ++i)
        for (size_t f = 0; f < k.characters[i].forms.size(); ++f) {
          auto& pages = pagesOf[i][f];
          // Sorting and unique turn the gathered records into a count of distinct pages: {4, 7, 4}
          // gives 2.
          std::sort(pages.begin(), pages.end());
          k.characters[i].forms[f].pages =
              uint32_t(std::unique(pages.begin(), pages.end()) - pages.begin());
        }
    }
    run.keywords.push_back(std::move(k));
  }
  return run;
}

}  // namespace tenseki::scholar
