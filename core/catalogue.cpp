/*
 * Reads, writes and builds catalogue entries, each copied as raw 216 bytes with no conversion.
 * ReadCatalogue pulls the file in runs of 256 entries and stops at a short read, at maxEntries or
 * at a read error, keeping the entries that came before. WriteCatalogue writes all entries in one
 * call. MakeEntry zero-fills an entry before filling it, so a short name stays terminated.
 */
#include "core/catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/file.h"

namespace tenseki {

std::u16string EntryName(const CatalogueEntry& e) {
  // The scan stops at 100 units, so a name that fills the field without a terminator is taken
  // whole.
  size_t n = 0;
  while (n < 100 && e.name[n] != 0) ++n;
  return std::u16string(e.name, n);
}

CatalogueStatus ReadCatalogue(const std::string& path, std::vector<CatalogueEntry>& out,
                              size_t maxEntries) {
  out.clear();
  platform::File file;
  if (!file.Open(path)) return CatalogueStatus::Missing;
  try {
    // Read in runs of entries (one call per entry made opening slow); a
    // partial last entry counts, padded with zeros.
    constexpr size_t kRun = 256;
    std::vector<CatalogueEntry> run(kRun);
    for (;;) {
      const size_t n = file.Read(run.data(), kRun * sizeof(CatalogueEntry));
      const size_t whole = n / sizeof(CatalogueEntry), tail = n % sizeof(CatalogueEntry);
      for (size_t i = 0; i < whole; ++i) {
        // The limit is checked before each push, so TooLong means another entry followed the
        // maxEntries already kept.
        if (out.size() == maxEntries) return CatalogueStatus::TooLong;
        out.push_back(run[i]);
      }
      if (tail) {
        CatalogueEntry e;
        std::memset(&e, 0, sizeof e);
        // The tail is shorter than one entry, so it copies into the zeroed e, leaving the rest
        // zero.
        std::memcpy(&e, &run[whole], tail);
        if (out.size() == maxEntries) return CatalogueStatus::TooLong;
        out.push_back(e);
      }
      // A read shorter than the buffer ends the loop. A full read loops again, so a file of
      // exactly 256 entries costs one extra empty read.
      if (n < kRun * sizeof(CatalogueEntry)) break;
    }
  } catch (const platform::FileException&) {
    // A read error ends the catalogue where it stands, and says so.
    return CatalogueStatus::ReadError;
  }
  return CatalogueStatus::Ok;
}

bool WriteCatalogue(const std::string& path, const std::vector<CatalogueEntry>& entries,
                    std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = path + ": cannot be created: " + std::strerror(errno);
    return false;
  }
  bool ok = entries.empty() ||
            std::fwrite(entries.data(), sizeof(CatalogueEntry), entries.size(), f) == entries.size();
  // fclose runs even after a failed write, and its failure counts too, since buffered bytes may
  // only be flushed there.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok && error) *error = path + ": cannot be written: " + std::strerror(errno);
  return ok;
}

bool MakeEntry(const std::u16string& name, int32_t level, int32_t docID, int32_t docNo,
               uint16_t curFileName, CatalogueEntry& out) {
  std::memset(&out, 0, sizeof out);
  // A name of at most 99 units leaves room for the zero terminator from the memset, so a 100-unit
  // name is refused.
  if (name.size() > 99) return false;
  std::memcpy(out.name, name.data(), name.size() * sizeof(char16_t));
  out.level = level;
  out.docID = docID;
  out.docNo = docNo;
  out.curFileName = curFileName;
  return true;
}

}  // namespace tenseki
