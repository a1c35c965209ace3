// The catalogue "kvr.dir": 216-byte entries in pre-order, no header.
// Format: docs/format/catalogue.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct CatalogueEntry {
  char16_t name[100];    // UTF-16LE, terminated within the field
  int32_t level;         // 1 category, 2 book, 3 volume
  int32_t docID;         // one-based record of the first page
  int32_t docNo;         // pages covered
  uint16_t curFileName;  // page number of the first page
  uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(CatalogueEntry) == 216, "catalogue entries are 216 bytes");

constexpr int kCatalogueSlots = 10000;  // slot 0 unused: at most 9,999 entries
constexpr int kMaxCatalogueEntries = kCatalogueSlots - 1;

namespace tenseki {

// The entry's name up to its terminator (or the field's end).
std::u16string EntryName(const CatalogueEntry& e);

enum class CatalogueStatus { Ok, Missing, TooLong, ReadError };

// Reads up to maxEntries entries (a short last entry is zero-filled). Missing when
// the file cannot be opened; TooLong when entries beyond maxEntries were left out;
// ReadError when a read failed (the entries before it are kept).
CatalogueStatus ReadCatalogue(const std::string& path, std::vector<CatalogueEntry>& out,
                              size_t maxEntries = kMaxCatalogueEntries);

// Writes entries; false with a reason on failure.
bool WriteCatalogue(const std::string& path, const std::vector<CatalogueEntry>& entries,
                    std::string* error);

// Makes an entry; false when the name does not fit its 99 units.
bool MakeEntry(const std::u16string& name, int32_t level, int32_t docID, int32_t docNo,
               uint16_t curFileName, CatalogueEntry& out);

}  // namespace tenseki
