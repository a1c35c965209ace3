// Books written in simplified characters: told apart by their share of
// characters that only simplified text uses, and converted to traditional
// characters, so that one collection is searched in one script.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "builder/model.h"
#include "builder/opencc.h"

namespace tenseki::builder {

// A book whose share of simplified-only characters reaches this is taken as
// written in simplified characters (the default collection's traditional books
// stay below 1.1 %, its simplified ones lie between 20 and 33 %).
constexpr double kSimplifiedShare = 0.05;

// Characters only simplified text uses: STCharacters keys that are not among
// their own traditional candidates and are no traditional character with a
// simplified form of its own (not a TSCharacters key).
std::unordered_set<uint32_t> SimplifiedOnly(const CharTable& st, const CharTable& ts);

struct BookScript {
  std::string book;
  uint64_t han = 0;             // CJK ideographs in its names and text
  uint64_t simplifiedOnly = 0;  // of which simplified-only
  bool converted = false;
  double Share() const { return han ? static_cast<double>(simplifiedOnly) / static_cast<double>(han) : 0; }
};

// Counts the ideographs of UTF-8 texts against a set of simplified-only
// characters, held as a bit per ideograph for a quick look-up.
class ScriptCounter {
 public:
  explicit ScriptCounter(const std::unordered_set<uint32_t>& simplifiedOnly);
  // Adds the ideographs of `utf8` to `count`.
  void Count(const std::string& utf8, ScriptCount& count) const;

 private:
  std::vector<uint64_t> m_simplifiedOnly;  // bit per code point below kEnd
  static constexpr uint32_t kEnd = 0x30000;  // past the last ideograph counted
};

// The script figures of one book: its names and its volumes' items, a volume
// still to be read by the count its reader made (Volume::script), if any.
BookScript MeasureScript(const Book& book, const std::unordered_set<uint32_t>& simplifiedOnly);

// Converts every book at or above kSimplifiedShare to traditional characters
// (its name, its volumes' names and all its text; all books with one OpenCC
// converter, in process) when `convert` is set and OpenCC is installed; `work`
// is no longer used (the conversion needs no files) and goes with its callers. Volumes still to be
// read are measured by their Volume::script. One figure line per such book
// goes to `notes`, and
// `books` gets the figures of every book. False with a reason when a
// conversion fails.
bool ConvertSimplifiedBooks(Collection& collection, const std::unordered_set<uint32_t>& simplifiedOnly,
                            bool convert, const std::string& work, std::vector<BookScript>& books,
                            std::vector<std::string>& notes, std::string* error);

}  // namespace tenseki::builder
