// Search index: header tables, block chain and postings from the input, walked
// by queries and by a plain cursor over every list the input names.
// Input parts (separated by "\n@@\n"):
//   0. slot records, 12 bytes each: slot (mod 100,000), first block, last record;
//   1. the block chain, 4 bytes per block;
//   2. the postings file as chunks: a 2-byte length and that many bytes, each
//      chunk one 4,096-byte block (zero-padded); a chunk whose length runs past
//      the input ends the file there, unpadded;
//   3, 4. queries: one flag byte (1 "or", 2 count, 4 variants) and UTF-16LE text.
// The book store and the variant file are those of the sample data set.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/index.h"
#include "core/slots.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/sample.h"

using namespace tenseki;

namespace {

uint32_t Le32(std::string_view s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// The header file stays in place between inputs; only the slots an input set
// are written, and reset before the next input.
struct Header {
  std::string path;
  int fd = -1;
  std::vector<uint32_t> dirty;

  void Init(const std::string& dir) {
    path = platform::JoinPath(dir, "Index-idx.h");
    std::vector<uint32_t> first(kSlotCount, kNoList);
    std::string bytes(reinterpret_cast<const char*>(first.data()), first.size() * 4);
    bytes.resize(kHeaderTablesSize, '\0');
    fuzz::WriteFileBytes(path, bytes);
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) std::abort();
  }
  void Put(uint64_t at, uint32_t v) {
    if (::pwrite(fd, &v, 4, static_cast<off_t>(at)) != 4) std::abort();
  }
  void Set(std::string_view records, std::string_view chain) {
    for (uint32_t slot : dirty) {
      Put(slot * 4ull, kNoList);
      Put(1000000 + slot * 4ull, 0);
    }
    dirty.clear();
    for (size_t i = 0; i + 12 <= records.size(); i += 12) {
      uint32_t slot = Le32(records, i) % kSlotCount;
      Put(slot * 4ull, Le32(records, i + 4));
      Put(1000000 + slot * 4ull, Le32(records, i + 8));
      dirty.push_back(slot);
    }
    const size_t chainBytes = chain.size() / 4 * 4;
    if (::ftruncate(fd, static_cast<off_t>(kHeaderTablesSize + chainBytes)) != 0) std::abort();
    if (chainBytes && ::pwrite(fd, chain.data(), chainBytes, kHeaderTablesSize) !=
                          static_cast<ssize_t>(chainBytes))
      std::abort();
  }
};

std::string Postings(std::string_view chunks) {
  std::string out;
  size_t i = 0;
  while (i + 2 <= chunks.size()) {
    size_t n = static_cast<uint8_t>(chunks[i]) | static_cast<uint8_t>(chunks[i + 1]) << 8;
    i += 2;
    if (n > chunks.size() - i) {
      out.append(chunks.substr(i));
      return out;
    }
    out.append(chunks.substr(i, std::min<size_t>(n, kBlockSize)));
    out.resize((out.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
    if (n == 0) out.resize(out.size() + kBlockSize, '\0');
    i += n;
  }
  return out;
}

// Walks a list as the search does, checking that it stays within its blocks.
void Walk(const CIndex& index, uint32_t slot) {
  PostingCursor cur;
  if (index.FirstBlock(slot) == kNoList) return;
  if (!cur.Start(&index.Postings(), index.FirstBlock(slot), index.LastRecord(slot))) return;
  while (cur.EnterEntry()) {
    while (cur.left > 0 && !cur.bad) cur.ReadPositionDelta();
    if (cur.bad || cur.record == cur.last) break;
  }
  if (cur.walked > index.BlockCount() + 1) std::abort();  // a chain walk is bounded by B
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessages();
  static Header header;
  static const std::string dir = [] {
    const std::string& d = fuzz::ScratchDir();
    std::string error;
    if (!sample::WriteSampleDataSet(d, &error)) std::abort();
    header.Init(d);
    return d;
  }();
  const auto parts = fuzz::SplitInput(data, size, 5);
  header.Set(parts[0], parts[1]);
  fuzz::WriteFileBytes(platform::JoinPath(dir, "Index-idx.m"), Postings(parts[2]));

  CIndex index;
  if (!index.Open(dir, "Index", INDEX_WHOLE)) {
    if (index.LastError().empty()) std::abort();  // a failure always says why
    return 0;
  }
  for (size_t i = 0; i + 12 <= parts[0].size(); i += 12) Walk(index, Le32(parts[0], i) % kSlotCount);
  for (size_t p = 3; p < 5; ++p) {
    if (parts[p].empty()) continue;
    const uint8_t flags = static_cast<uint8_t>(parts[p][0]);
    std::u16string query = fuzz::Utf16FromBytes(parts[p].substr(1));
    const bool count = flags & 2, variants = flags & 4;
    const bool valid = index.CountKeywords(query) > 0;  // an invalid query changes nothing
    if (flags & 1)
      index.OrSearch(query, count, variants);
    else
      index.AndSearch(query, count, variants);
    const auto& records = index.GetHitRecords();
    const auto& counts = index.GetHitCounts();
    if (valid && (count ? counts.size() != records.size() : !counts.empty())) std::abort();
    // A hit record comes from the index, not the store: the first one is shown
    // (rendering itself is the page and query targets' business).
    if (p == 3 && !records.empty()) {
      ByteString html;
      index.RenderHitPage(static_cast<int32_t>(records[0]), html, query, flags >> 4 & 3, variants);
    }
  }
  return 0;
}
