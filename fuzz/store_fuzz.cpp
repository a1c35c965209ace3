// Book store: directory and content files from the input; every operation of
// the store on the first and last records and on numbers past the end.
// Input: directory bytes, separator, content bytes (as stored, scrambled).
#include <cstdint>
#include <string>

#include "core/filelist.h"
#include "fuzz/support/fuzz_support.h"
#include "render/render.h"

using namespace tenseki;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessages();
  const auto parts = fuzz::SplitInput(data, size, 2);
  const std::string& dir = fuzz::ScratchDir();
  fuzz::WriteFileBytes(platform::JoinPath(dir, "Index-fl.h"), parts[0]);
  fuzz::WriteFileBytes(platform::JoinPath(dir, "Index-fl.cnt"), parts[1]);

  CFileList store;
  if (!store.Open(dir, "Index")) return 0;
  const uint32_t n = store.GetRecordCount();
  std::vector<uint32_t> records;
  for (uint32_t r = 0; r < n && r < 32; ++r) records.push_back(r);
  for (uint32_t r : {n - 2, n - 1, n, n + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) records.push_back(r);
  // Rendering reads a record its own way; the page target fuzzes the rest of it.
  const std::u16string keywords = u"學";
  for (uint32_t r : records) {
    try {
      uint32_t recordSize = 0;
      if (store.GetRecordSize(r, recordSize)) {
        // The reader's own pattern: a buffer of the size plus a terminator.
        ByteString buf(static_cast<size_t>(recordSize) + 2, 0);
        store.ReadRecord(r, buf.data());
      }
      std::string name;
      ByteString content;
      if (store.ReadRecordEntry(r, &name, &content)) {
        int32_t page = 0;
        if (r < 4 && PageNumberFromName(name.data(), name.size(), page)) {
          uint32_t found = 0;
          store.FindRecord(r > 3 ? r - 3 : 0, page, found);
        }
      }
      if (r < 2 || r == n - 1) {
        ByteString html;
        RenderPageWithHits(store, static_cast<int32_t>(r), html, keywords, static_cast<int32_t>(r % 3));
      }
    } catch (const platform::FileException&) {
      // A read error reaches the caller; the store stays usable.
    }
  }
  uint32_t found = 0;
  store.FindRecord(0, 1, found);
  store.FindRecord(0xFFFFFFFF, 1, found);
  store.Close();
  return 0;
}
