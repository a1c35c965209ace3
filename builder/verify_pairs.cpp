/*
 * Checks one index's pair file against that index and the store. When the file is absent it only
 * sets a note, and when the index's identity cannot be read it leaves the report to the index's
 * own check. Otherwise it opens the file bound to that identity and walks the four directories in
 * turn. Each directory needs ascending, in-range keys, and each list must decode cleanly to its
 * stated count of records, all below `records`. Damaged entries are counted but only the first is
 * described, so one problem line stands for all of them.
 */
#include "builder/verify_pairs.h"

#include <filesystem>

#include "core/pairs.h"
#include "core/slots.h"
#include "platform/os/file.h"

namespace tenseki::builder {

void CheckPairFile(const std::string& base, uint32_t records, std::vector<std::string>& problems,
                   std::string& note) {
  const std::string path = PairFilePath(base);
  const std::string name = std::filesystem::path(path).filename().string();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    note = name + ": none (searches walk the postings)";
    return;
  }
  uint32_t blocks = 0;
  uint64_t postingsSize = 0, hash = 0;
  if (!IndexIdentityOfFiles(base, blocks, postingsSize, hash)) return;  // the index's own check reports it
  PairFile pf;
  // Open is given the index's postings size, block count and hash, and a false return is reported
  // as damage or as a file made for a different index.
  if (!pf.Open(path, postingsSize, blocks, [hash] { return hash; })) {
    problems.push_back(name + ": damaged, or made for another index; searches ignore it (rebuild the data set)");
    return;
  }
  size_t bad = 0;
  std::string firstBad;
  // Every failure is counted, but only the first message is kept, because `bad++` is zero only on
  // the first call.
  auto fail = [&](const std::string& what) {
    if (!bad++) firstBad = what;
  };
  for (PairDir dir : {PairDir::Slots, PairDir::Pairs, PairDir::Gaps, PairDir::Rare}) {
    const bool slots = dir == PairDir::Slots;
    const uint32_t n = pf.Count(dir);
    const char* kind = slots                    ? "slot"
                       : dir == PairDir::Pairs ? "pair"
                       : dir == PairDir::Gaps  ? "two-apart pair"
                                               : "rare pair";
    uint64_t prev = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t k1 = 0, k2 = 0;
      PairList list;
      const std::string where = std::string(kind) + " entry " + std::to_string(i);
      if (!pf.Entry(dir, i, k1, k2, list)) {
        fail(where + ": its list lies outside the lists");
        continue;
      }
      // Both keys are packed into one value so that order compares k1 first, then k2. For example,
      // (3, 7) becomes 3<<32 | 7, which must exceed the previous entry's key. Slot entries must
      // have k2 equal to zero.
      const uint64_t key = uint64_t{k1} << 32 | k2;
      if (k1 >= kSlotCount || k2 >= kSlotCount || (i && key <= prev) || (slots && k2 != 0))
        fail(where + ": key out of order or out of range");
      // prev advances even after a bad key, so one key out of order does not also flag every entry
      // after it.
      prev = key;
      PairListCursor c(list);
      uint32_t seen = 0;
      while (c.Next()) {
        ++seen;
        if (c.record >= records) {
          fail(where + ": record " + std::to_string(c.record) + " is not in the store");
          break;
        }
      }
      // A sound list is one the cursor walked without error, giving exactly list.entries records
      // and stopping exactly at list.end.
      if (c.bad || seen != list.entries || c.p != list.end) fail(where + ": list breaks the format");
    }
  }
  if (bad)
    problems.push_back(name + ": " + std::to_string(bad) + " damaged entries, the first: " + firstBad);
}

}  // namespace tenseki::builder
