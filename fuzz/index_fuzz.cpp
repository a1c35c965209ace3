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
#include <string_view>
#include <utility>
#include <vector>

#include "core/index.h"
#include "core/slots.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/sample.h"
#include "render/render.h"

using namespace tenseki;

namespace {

uint32_t Le32(std::string_view s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// A file of the scratch folder that stays open between inputs and is
// rewritten only when an input changes its bytes: most mutations touch the
// queries alone, and every write here is a system call that the index under
// test does not need.
struct KeptFile {
  int fd = -1;
  std::string last;  // the bytes the file holds now

  void Create(const std::string& path, std::string bytes) {
    fuzz::WriteFileBytes(path, bytes);
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) std::abort();
    last = std::move(bytes);
  }
  void Write(uint64_t at, std::string_view bytes) {
    if (bytes.empty()) return;
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) !=
        static_cast<ssize_t>(bytes.size()))
      std::abort();
  }
  void Truncate(uint64_t size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) std::abort();
  }
};

// The header: the tables stay in place; only the slots an input sets are
// written, and reset when the next input sets other ones. The chain after the
// tables is the input's.
struct Header {
  KeptFile file;
  std::string records;  // the slot records the tables hold now
  std::string chain;    // the chain bytes after the tables now

  void Init(const std::string& dir) {
    std::vector<uint32_t> first(kSlotCount, kNoList);
    std::string bytes(reinterpret_cast<const char*>(first.data()), first.size() * 4);
    bytes.resize(kHeaderTablesSize, '\0');
    file.Create(platform::JoinPath(dir, "Index-idx.h"), std::move(bytes));
    file.last.clear();  // only the records and the chain are compared
  }
  void Put(uint64_t at, uint32_t v) { file.Write(at, {reinterpret_cast<const char*>(&v), 4}); }
  void Set(std::string_view newRecords, std::string_view newChain) {
    newRecords = newRecords.substr(0, newRecords.size() / 12 * 12);
    newChain = newChain.substr(0, newChain.size() / 4 * 4);
    if (newRecords != records) {
      for (size_t i = 0; i < records.size(); i += 12) {
        const uint32_t slot = Le32(records, i) % kSlotCount;
        Put(slot * 4ull, kNoList);
        Put(kLastRecordTableOffset + slot * 4ull, 0);
      }
      for (size_t i = 0; i < newRecords.size(); i += 12) {
        const uint32_t slot = Le32(newRecords, i) % kSlotCount;
        Put(slot * 4ull, Le32(newRecords, i + 4));
        Put(kLastRecordTableOffset + slot * 4ull, Le32(newRecords, i + 8));
      }
      records.assign(newRecords);
    }
    if (newChain != chain) {
      if (newChain.size() < chain.size()) file.Truncate(kHeaderTablesSize + newChain.size());
      file.Write(kHeaderTablesSize, newChain);
      chain.assign(newChain);
    }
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
  static KeptFile postings;
  static const std::string dir = [] {
    const std::string& d = fuzz::ScratchDir();
    std::string error;
    if (!sample::WriteSampleDataSet(d, &error)) std::abort();
    header.Init(d);
    postings.Create(platform::JoinPath(d, "Index-idx.m"), {});
    return d;
  }();
  const auto parts = fuzz::SplitInput(data, size, 5);
  header.Set(parts[0], parts[1]);
  if (std::string bytes = Postings(parts[2]); bytes != postings.last) {
    if (bytes.size() < postings.last.size()) postings.Truncate(bytes.size());
    postings.Write(0, bytes);
    postings.last = std::move(bytes);
  }

  // One facade for every input, as the reader reopens its own: Open must
  // leave nothing of the previous data set behind.
  static CIndex index;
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
    fuzz::Search(index, query, flags);
    const auto& records = index.GetHitRecords();
    const auto& counts = index.GetHitCounts();
    if (valid && (count ? counts.size() != records.size() : !counts.empty())) std::abort();
    // A hit record comes from the index, not the store: the first one is shown
    // (rendering itself is the page and query targets' business).
    if (p == 3 && !records.empty()) {
      ByteString html;
      RenderHitPage(index, static_cast<int32_t>(records[0]), html, query, flags >> 4 & 3, variants);
    }
  }
  return 0;
}
