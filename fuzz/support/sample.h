// A small valid data set (book store, three indexes, variant file, catalogue)
// built with the library's writers, and the damaged variants of each of its files
// that the reliability tests, the fuzz seeds and the verifier's tests share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/writer.h"

namespace tenseki::sample {

std::vector<PageRecord> Pages();
std::vector<std::vector<uint32_t>> Groups();
std::vector<CatalogueEntry> Catalogue();
// Characters that occur in the sample (one string of UTF-16 per character).
std::vector<std::u16string> Characters();

// Writes every file of the sample into folder: "Index-fl.h", "Index-fl.cnt",
// the three index pairs, "yitizi.txt" and "kvr.dir". False with a reason.
bool WriteSampleDataSet(const std::string& folder, std::string* error);
// Rewrites the whole-text index's pair file of the sample in folder keeping
// every pair, pair two apart and counted list (the sample is too small for the
// builder's thresholds to keep many). With `rare`, the neighbouring pairs go to
// the rare-pair table instead of the directory, where they fit it.
bool WriteFullPairFile(const std::string& folder, std::string* error, bool rare = false);

enum class FileKind { StoreDirectory, StoreContent, IndexHeader, IndexPostings, Variants, Catalogue };
inline constexpr FileKind kAllFileKinds[] = {FileKind::StoreDirectory, FileKind::StoreContent,
                                             FileKind::IndexHeader,    FileKind::IndexPostings,
                                             FileKind::Variants,       FileKind::Catalogue};
// The file of that kind in a data set (the whole-text index for the index kinds).
const char* FileName(FileKind kind);

// One damage to one file: a truncation, then bytes written over the file at an
// offset (past the end, the file grows; the gap is zero-filled). Either may be absent.
struct Damage {
  std::string label;                 // what was done, for messages
  FileKind file;
  std::optional<uint64_t> truncateAt;
  uint64_t offset = 0;
  std::string bytes;
  // True when the damaged data set breaks a rule of its formats that a checker
  // reading all files can see (lengths, ranges, orders, cross references);
  // false when the damage may leave a data set that is still well-formed.
  bool breaksFormat = true;
};

// The damages of one file of the sample written by WriteSampleDataSet into
// folder: every truncation point (for the index header: its table borders and
// every point of the block chain; for the postings: every point inside list
// data and around each block border) and edge values in each field.
std::vector<Damage> Damages(const std::string& folder, FileKind kind);

// The original bytes with the damage applied.
std::string Apply(const std::string& original, const Damage& damage);

}  // namespace tenseki::sample
