// Unicode's Unihan data as the variant builder reads it: the variant relations
// of Unihan_Variants.txt and the GB 2312 and Big Five character sets of
// Unihan_OtherMappings.txt. Both files uncompressed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace tenseki::builder {

enum class UnihanField { Traditional, Simplified, Z, Semantic };

// One value of a relation: `to` is a kTraditionalVariant (kSimplifiedVariant,
// kZVariant, kSemanticVariant) of `from`. A character may name itself as its
// own traditional or simplified form (云 is the traditional form of 云 and 雲).
struct UnihanVariant {
  uint32_t from, to;
  UnihanField field;
};

// Reads the four relations above, in file order. Values with a character that
// has no index slot are left out, and so are self-references of kZVariant and
// kSemanticVariant. False with a reason on a missing or malformed file.
bool ReadUnihanVariants(const std::string& path, std::vector<UnihanVariant>& out, std::string* error);

// Characters with a kGB0 (GB 2312) or kBigFive (Big Five) mapping: the ones
// that standard Chinese character sets hold as characters of their own.
bool ReadUnihanCharsets(const std::string& path, std::unordered_set<uint32_t>& gb0,
                        std::unordered_set<uint32_t>& big5, std::string* error);

}  // namespace tenseki::builder
