// Variant groups for a data set: for each character, which characters a search
// with variants on finds for it. True variants (異体字) find each other; a
// simplified or Japanese form that stands for one character alone is a variant
// of it too; a form that stands for several characters, or is also a word of
// its own, finds all of them while none of them finds it. The groups are
// written to yitizi.txt in an order where each character's first group is the
// set it finds (docs/format/variants.md).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "builder/opencc.h"
#include "builder/unihan.h"

namespace tenseki::builder {

// Largest class of true variants the builder makes (a group also holds the
// classes of what a form stands for).
constexpr size_t kMaxClassSize = 6;

// The relations the groups are made from; any part may be empty.
struct VariantInputs {
  std::vector<UnihanVariant> unihan;          // Unihan_Variants.txt
  std::unordered_set<uint32_t> gb0, big5;     // Unihan_OtherMappings.txt
  CharTable st;           // OpenCC STCharacters: simplified -> traditional candidates
  CharTable ts;           // TSCharacters: traditional -> simplified
  CharTable jpVariants;   // JPVariants: traditional -> Japanese form
  CharTable jpShinjitai;  // JPShinjitaiCharacters: Japanese form -> characters (itself included when it is one)
  CharTable tw, hk;       // TWVariants, HKVariants: regional standard forms of one character
  bool Empty() const;
};

struct VariantGroupStats {
  size_t forms = 0;             // simplified or Japanese forms read
  size_t oneWay = 0;            // forms that stand for several characters or are words of their own
  size_t alone = 0;             // forms joined to the one character they stand for
  size_t classes = 0;           // classes of two or more characters that find each other
  size_t groups = 0;            // groups written
  size_t singletons = 0;        // one-character groups (a character that finds only itself)
  size_t skippedByCap = 0;      // relations left out: a class would pass kMaxClassSize
  size_t skippedDistinct = 0;   // relations left out: they would join distinct words
  size_t cycles = 0;            // forms standing for each other, made symmetric
};

// The groups, in file order. Members of a group: the class of the characters
// whose group it is, then the classes they stand for.
std::vector<std::vector<uint32_t>> MakeVariantGroups(const VariantInputs& in, size_t cap,
                                                     VariantGroupStats* stats);

// The characters a search for `cp` finds under `groups` read the way the
// index reads them (the first group holding cp; cp alone when none does).
std::vector<uint32_t> SearchSet(const std::vector<std::vector<uint32_t>>& groups, uint32_t cp);

// Where the installed variant data lives and what was found there.
struct VariantSources {
  std::string unihanVariants;       // Unihan_Variants.txt[.bz2]
  std::string unihanOtherMappings;  // Unihan_OtherMappings.txt[.bz2]
  std::string openccDir;            // folder of STCharacters.ocd2 (or .txt) and the rest
};

// The packages' usual places (/usr/share/unicode, /usr/share/opencc); fields
// stay empty where nothing is found.
VariantSources FindInstalledVariantData();

// `path` is a Unihan_Variants file or a folder holding the Unihan files: fills
// both Unihan fields from it.
void UnihanFromPath(const std::string& path, VariantSources& sources);

// Reads every source named (bzip2 files through bzcat into `work`, OpenCC's
// compiled tables through libopencc). `used` says in one line what was read.
bool LoadVariantInputs(const VariantSources& sources, const std::string& work, VariantInputs& in,
                       std::string* used, std::string* error);

}  // namespace tenseki::builder
