// Reading cursor over one posting list in the mapped postings file. Every byte
// read is bounds-checked against the mapping and the block chain; a list that
// breaks the format sets `bad`, after which reads return 0 and the caller stops.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/coding.h"

struct PostingSource {
  const uint8_t* data = nullptr;   // mapped postings file
  uint64_t size = 0;               // its length in bytes
  const uint32_t* chain = nullptr; // block chain
  uint32_t blocks = 0;             // entries in the chain
};

// Every `interval`-th entry boundary of a list: the record of the entry before
// it and where the next entry's head starts. Lets a cursor jump over entries.
struct SkipPoint {
  uint32_t record;
  uint32_t block;
  uint32_t offset;
};
struct SkipTable {
  std::vector<SkipPoint> points;
};

struct PostingCursor {
  const PostingSource* src = nullptr;
  const SkipTable* skip = nullptr;  // optional; built from a checked walk of the list (see SetSkip)
  size_t skipNext = 0;              // first skip point not yet passed
  uint32_t skipRecord = UINT32_MAX;  // its record; UINT32_MAX: none, or no jumps
  const uint8_t* blockData = nullptr;  // start of the current block
  uint32_t blockLimit = 0;  // readable bytes of the current block (4096 unless cut short)
  uint32_t block = 0;
  uint32_t offset = 0;   // 0 .. 4096
  uint32_t record = 0;
  uint32_t left = 0;     // position bytes of the current entry not yet read
  uint32_t last = 0;     // record of the list's last entry
  uint32_t walked = 0;   // blocks entered, bounded by the block count
  bool started = false;  // an entry has been entered
  bool bad = false;

  // Starts on the list that begins at firstBlock; false when the block is unusable.
  bool Start(const PostingSource* s, uint32_t firstBlock, uint32_t lastRecord) {
    src = s;
    record = 0;
    left = 0;
    last = lastRecord;
    walked = 0;
    started = false;
    bad = false;
    offset = 0;
    skip = nullptr;
    skipNext = 0;
    skipRecord = UINT32_MAX;
    return EnterBlock(firstBlock);
  }

  // Lets the cursor jump through the table's skip points from now on.
  void SetSkip(const SkipTable* t) {
    skip = t;
    skipNext = 0;
    NoteNextSkip();
  }
  void NoteNextSkip() {
    skipRecord = skip && !bad && skipNext < skip->points.size() ? skip->points[skipNext].record : UINT32_MAX;
  }

  // Moves to the last skip point before `target` when that lies ahead, leaving
  // the cursor between entries (left 0), as skipping entry by entry would.
  // Most targets lie before the next skip point: nothing to jump over, which
  // is told here, inline, before the search.
  inline void JumpTowards(uint32_t target) {
    if (skipRecord < target) JumpPast(target);
  }
  // JumpTowards where the next skip point lies before target.
  void JumpPast(uint32_t target) {
    const auto& p = skip->points;
    const size_t n = p.size();
    // Gallop from the next point (targets are usually near), then search the
    // last bracket: the first point at or past target, as a full search finds it.
    size_t lo = skipNext, step = 1;
    while (lo + step < n && p[lo + step].record < target) {
      lo += step;
      step *= 2;
    }
    auto it = std::lower_bound(p.begin() + static_cast<std::ptrdiff_t>(lo + 1),
                               p.begin() + static_cast<std::ptrdiff_t>(std::min(n, lo + step)), target,
                               [](const SkipPoint& s, uint32_t t) { return s.record < t; });
    size_t k = static_cast<size_t>(it - p.begin());
    const SkipPoint& sp = p[k - 1];
    skipNext = k;
    NoteNextSkip();
    if (sp.record <= record) return;
    block = sp.block;
    blockData = src->data + uint64_t{block} * kBlockSize;
    uint64_t avail = src->size - uint64_t{block} * kBlockSize;
    blockLimit = avail < kBlockSize ? static_cast<uint32_t>(avail) : kBlockSize;
    offset = sp.offset;
    record = sp.record;
    left = 0;
  }

  // Counts the positions left in the current entry, consuming them.
  inline uint32_t CountPositions() {
    uint32_t n = 0;
    if (offset + left <= blockLimit) {
      const uint8_t* q = blockData + offset;
      const uint8_t* end = q + left;
      n = tenseki::CountNumbers(q, end);
      if (q != end) {  // the last number runs past the entry
        Fail();
        return 0;
      }
      offset += left;
      left = 0;
      return n;
    }
    while (left && !bad) {
      ReadPositionDelta();
      ++n;
    }
    return bad ? 0 : n;
  }

  // From the entered entry to the list's end: appends each entry's record
  // and, when `counts` is given, its number of positions. False (and bad) where
  // the list breaks the format; what was appended before stays. Entries lying
  // wholly in the current block, with the next head, are read directly.
  bool AppendEntries(std::vector<uint32_t>& records, std::vector<uint32_t>* counts) {
    for (;;) {
      while (offset + left + 5 <= blockLimit) {
        const uint8_t* q = blockData + offset;
        const uint8_t* const end = q + left;
        if (counts) {
          const uint32_t n = tenseki::CountNumbers(q, end);
          if (q != end) {  // the last number runs past the entry
            Fail();
            return false;
          }
          counts->push_back(n);
        }
        records.push_back(record);
        if (record == last) return true;
        // The next entry's head, which lies in this block: only its checks can fail.
        if (!HeadInPlace(blockData, blockLimit, static_cast<uint32_t>(end - blockData), last, record, left,
                         offset)) {
          Fail();
          return false;
        }
      }
      // Near the block's end: the checked reads.
      if (counts) {
        const uint32_t n = CountPositions();
        if (bad) return false;
        counts->push_back(n);
      }
      records.push_back(record);
      if (record == last || record == UINT32_MAX) return true;
      SkipEntry();
      if (!EnterEntry()) return false;
    }
  }

  bool EnterBlock(uint32_t b) {
    if (b >= src->blocks || uint64_t{b} * kBlockSize >= src->size || ++walked > src->blocks) {
      Fail();
      return false;
    }
    block = b;
    blockData = src->data + uint64_t{b} * kBlockSize;
    uint64_t avail = src->size - uint64_t{b} * kBlockSize;
    blockLimit = avail < kBlockSize ? static_cast<uint32_t>(avail) : kBlockSize;
    return true;
  }

  void Fail() {
    bad = true;
    skipRecord = UINT32_MAX;
    left = 0;
    record = last;
    blockLimit = 0;
    offset = 0;
  }

  inline uint32_t ReadByte() {
    if (offset >= blockLimit) [[unlikely]] {
      if (bad || blockLimit < kBlockSize || !EnterBlock(src->chain[block])) {
        Fail();
        return 0;
      }
      offset = 0;
    }
    return blockData[offset++];
  }

  // The rest of a number of `len` bytes whose first byte b was read.
  inline uint32_t ReadRest(uint32_t b, uint32_t len) {
    if (len == 1) return b;
    if (len == 2) return (b & 0x3F) << 8 | ReadByte();
    uint32_t c = ReadByte();
    return (b & 0x3F) << 16 | c << 8 | ReadByte();
  }

  inline uint32_t ReadNumber() {
    uint32_t b = ReadByte();
    return ReadRest(b, tenseki::NumberLength(b));
  }

  // Reads the next entry's head; false (and bad) when it breaks the format.
  inline bool EnterEntry() {
    uint32_t delta, lo, hi;
    if (offset + 5 <= blockLimit) [[likely]] {
      // The whole head (at most 5 bytes) lies in this block: read it directly.
      const uint8_t* q = blockData + offset;
      const uint32_t n = tenseki::NumberLength(q[0]);
      delta = tenseki::NumberValue(q, n);
      lo = q[n];
      hi = q[n + 1];
      offset += n + 2;
    } else {
      delta = ReadNumber();
      lo = ReadByte();
      hi = ReadByte();
      if (bad) return false;
    }
    if ((started && delta == 0) || record + delta < record) {
      Fail();
      return false;
    }
    started = true;
    record += delta;
    left = lo | hi << 8;
    if (left == 0 || record > last) {
      Fail();
      return false;
    }
    return true;
  }

  // The head of the entry after one that ends at byte t of a block of `limit`
  // readable bytes, read in place when it lies there and passes EnterEntry's
  // checks (a delta of 1..last - record is neither zero nor past the last
  // record, and cannot wrap): record, left and offset move to it. False, and
  // nothing moved, otherwise: the checked reads then decide.
  static inline bool HeadInPlace(const uint8_t* data, uint32_t limit, uint32_t t, uint32_t last,
                                 uint32_t& record, uint32_t& left, uint32_t& offset) {
    if (t + 5 > limit) return false;
    const uint8_t* q = data + t;
    const uint32_t n = tenseki::NumberLength(q[0]);
    const uint32_t delta = tenseki::NumberValue(q, n);
    const uint32_t bytes = q[n] | q[n + 1] << 8;
    if (!((delta - 1 < last - record) & (bytes != 0))) return false;
    record += delta;
    left = bytes;
    offset = t + n + 2;
    return true;
  }

  // SkipEntry and EnterEntry in one, the next head read in place where it
  // can be. False (and bad) where the list breaks the format.
  inline bool NextEntry() {
    if (HeadInPlace(blockData, blockLimit, offset + left, last, record, left, offset)) [[likely]] {
      started = true;
      return true;
    }
    SkipEntry();
    return EnterEntry();
  }

  inline void SkipEntry() {
    uint32_t t = offset + left;
    while (t > kBlockSize) {
      if (bad || blockLimit < kBlockSize || !EnterBlock(src->chain[block])) {
        Fail();
        return;
      }
      t -= kBlockSize;
    }
    offset = t;
    left = 0;
  }

  // Reads one position number of the current entry.
  inline uint32_t ReadPositionDelta() {
    uint32_t b = ReadByte();
    uint32_t len = tenseki::NumberLength(b);
    if (left < len) [[unlikely]] {  // a number running past its entry
      Fail();
      return 0;
    }
    left -= len;
    return ReadRest(b, len);
  }
};
