// The search index's number codec and header layout, shared by every reader and
// writer of "-idx.h", "-idx.m" and the pair files. Formats: docs/format/index.md.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/slots.h"

constexpr uint32_t kBlockSize = 4096;
constexpr uint32_t kMaxNumber = 0x3FFFFF;  // largest value a 3-byte number holds

// The header file: three tables of one u32 per slot, two unused ones, then the
// block chain (one u32 per block) to the end of the file.
constexpr uint32_t kFirstBlockTableOffset = 0;
constexpr uint32_t kLastRecordTableOffset = 1000000;
constexpr uint32_t kHeaderTablesSize = 1400000;  // where the block chain starts

namespace tenseki {

// Bytes of the number whose first byte is b: 1, 2 or 3.
constexpr uint32_t NumberLength(uint32_t b) { return 1 + (b >= 0x80) + (b >= 0xC0); }

// Value of the number of `len` bytes at p; the caller has checked they are there.
inline uint32_t NumberValue(const uint8_t* p, uint32_t len) {
  const uint32_t b = p[0];
  if (len == 1) return b;
  if (len == 2) return (b & 0x3F) << 8 | p[1];
  return (b & 0x3F) << 16 | uint32_t{p[1]} << 8 | p[2];
}

// Reads one number from [p, end) and moves p past it; false when it runs past end.
inline bool GetNumber(const uint8_t*& p, const uint8_t* end, uint32_t& v) {
  if (p >= end) return false;
  const uint32_t n = NumberLength(*p);
  if (static_cast<size_t>(end - p) < n) return false;
  v = NumberValue(p, n);
  p += n;
  return true;
}

// Counts the numbers from p up to end, leaving p where the last one ends: past
// end when the last number runs over it. Eight one-byte numbers at a time
// where the bytes allow.
inline uint32_t CountNumbers(const uint8_t*& p, const uint8_t* end) {
  uint32_t n = 0;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if ((w & 0x8080808080808080ull) == 0) {
      p += 8;
      n += 8;
      continue;
    }
    p += NumberLength(*p);
    ++n;
  }
  while (p < end) {
    p += NumberLength(*p);
    ++n;
  }
  return n;
}

// Writes the shortest encoding of v (at most kMaxNumber) at `at`, which has
// room for 3 bytes; returns the end.
inline uint8_t* PutNumber(uint8_t* at, uint32_t v) {
  if (v < 0x80) {
    *at = static_cast<uint8_t>(v);
    return at + 1;
  }
  if (v < 0x4000) {
    at[0] = static_cast<uint8_t>(0x80 | (v >> 8));
    at[1] = static_cast<uint8_t>(v);
    return at + 2;
  }
  at[0] = static_cast<uint8_t>(0xC0 | (v >> 16));
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v);
  return at + 3;
}

// A mapped header file's tables, checked for size once. The bytes stay the
// caller's and must outlive the view; tables are read in place (little-endian host).
class IndexHeaderView {
 public:
  // False, with the reason after `path`, for an empty file, one shorter than its
  // tables or one whose block chain passes 32 bits.
  bool Attach(const uint8_t* data, uint64_t size, const std::string& path, std::string* why) {
    auto refuse = [&](const char* reason) {
      if (why) *why = path + reason;
      return false;
    };
    if (size == 0) return refuse(": file is empty");
    if (size < kHeaderTablesSize) return refuse(": shorter than its 1,400,000 bytes of tables");
    const uint64_t blocks = (size - kHeaderTablesSize) / 4;
    if (blocks > UINT32_MAX) return refuse(": too many blocks");
    m_data = data;
    m_blocks = static_cast<uint32_t>(blocks);
    m_partial = (size - kHeaderTablesSize) % 4 != 0;
    return true;
  }
  // Mappings start on a page, so the tables (at multiples of 4) are aligned.
  const uint32_t* FirstBlocks() const { return Table(kFirstBlockTableOffset); }
  const uint32_t* LastRecords() const { return Table(kLastRecordTableOffset); }
  const uint32_t* Chain() const { return Table(kHeaderTablesSize); }
  uint32_t FirstBlock(uint32_t slot) const { return Load(kFirstBlockTableOffset + 4ull * slot); }
  uint32_t LastRecord(uint32_t slot) const { return Load(kLastRecordTableOffset + 4ull * slot); }
  uint32_t NextBlock(uint32_t block) const { return Load(kHeaderTablesSize + 4ull * block); }
  uint32_t Blocks() const { return m_blocks; }
  bool PartialChainEntry() const { return m_partial; }  // the file ends inside a chain entry

 private:
  const uint32_t* Table(uint64_t offset) const {
    return reinterpret_cast<const uint32_t*>(m_data + offset);
  }
  uint32_t Load(uint64_t offset) const {
    uint32_t v;
    std::memcpy(&v, m_data + offset, 4);
    return v;
  }
  const uint8_t* m_data = nullptr;
  uint32_t m_blocks = 0;
  bool m_partial = false;
};

}  // namespace tenseki
