// Catalogue "kvr.dir": the input is the file. Every entry is read, named and
// written as a listing line; the record range of each node is worked out the way
// the contents tree does, in 64-bit so that no field value can overflow.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/codeconverter.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/os/file.h"

using namespace tenseki;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessages();
  const std::string path = platform::JoinPath(fuzz::ScratchDir(), "kvr.dir");
  fuzz::WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<CatalogueEntry> entries;
  for (size_t limit : {size_t{3}, size_t{kMaxCatalogueEntries}}) {
    CatalogueStatus status = ReadCatalogue(path, entries, limit);
    const size_t whole = (size + sizeof(CatalogueEntry) - 1) / sizeof(CatalogueEntry);
    if (status == CatalogueStatus::Missing) std::abort();
    if (entries.size() != std::min(whole, limit)) std::abort();
    if ((status == CatalogueStatus::TooLong) != (whole > limit)) std::abort();
  }
  std::string listing;
  for (const CatalogueEntry& e : entries) {
    std::u16string name = EntryName(e);
    if (name.size() > 100) std::abort();
    const int64_t firstRecord = int64_t{e.docID} - 1;
    const int64_t lastRecord = int64_t{e.docID} + e.docNo - 2;
    char line[128];
    std::snprintf(line, sizeof line, "\tdocID=%d\tdocNo=%d\tcurFileName=%d %lld..%lld\n", e.docID,
                  e.docNo, e.curFileName, static_cast<long long>(firstRecord),
                  static_cast<long long>(lastRecord));
    listing += Utf16ToUtf8(name) + line;
  }
  return 0;
}
