// Writes the pair file of one index (docs/format/pairs.md). Two passes over the
// same indexed texts: CountRecord for every record, then AddRecords over them
// all (repeated per part of the lists when they would pass the budget).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/list_runs.h"
#include "core/pairs.h"
#include "core/slots.h"
#include "core/writer.h"

namespace tenseki {

class PairWriter {
 public:
  PairWriter(const VariantMap* variants, const PairOptions& options);

  // First pass: the indexed characters of one record (every record once).
  void CountRecord(const std::vector<uint32_t>& codepoints);
  // Second pass. `records` calls its visitor once with every record's code
  // points, records ascending from 0 (the i-th code point at position i), the
  // same texts as the first pass.
  using RecordVisitor = std::function<bool(uint32_t record, const std::vector<uint32_t>& codepoints)>;
  using RecordSource = std::function<bool(const RecordVisitor& visit, std::string* error)>;
  // False with `error` (and the record at fault in `refused`, when one is).
  bool AddRecords(const RecordSource& records, std::string* error, uint32_t* refused = nullptr);
  // Holds the pair lists to about `budget` bytes (0: no bound): past it they
  // are made in parts, each a range of first characters, their entries kept
  // meanwhile in a file beside the index "<indexBase>", and the slot lists
  // spill sorted runs beside it (the files are removed after).
  void SetBudget(size_t budget, const std::string& indexBase);
  // Writes "<indexBase>-idx.pairs" for the index already written as
  // "<indexBase>-idx.h" and "-idx.m" (it records which index it belongs to).
  bool Write(const std::string& indexBase, std::string* error);
  ~PairWriter();
  PairWriter(const PairWriter&) = delete;
  PairWriter& operator=(const PairWriter&) = delete;

 private:
  // A byte list of up to 16 bytes held in place, longer ones on the heap:
  // most slot lists are short, and a heap block each would double them.
  class SmallByteList {
   public:
    SmallByteList() = default;
    SmallByteList(SmallByteList&& o) noexcept { Take(o); }
    SmallByteList& operator=(SmallByteList&& o) noexcept {
      if (this != &o) {
        Free();
        Take(o);
      }
      return *this;
    }
    ~SmallByteList() { Free(); }
    // Appends n bytes.
    void Append(const uint8_t* bytes, size_t n);
    const uint8_t* data() const { return m_capacity ? m_heap : m_inline; }
    size_t size() const { return m_size; }

   private:
    static constexpr uint32_t kInline = 16;
    void Take(SmallByteList& o) {
      std::memcpy(static_cast<void*>(this), &o, sizeof *this);
      o.m_size = o.m_capacity = 0;
    }
    void Free() {
      if (m_capacity) std::free(m_heap);
    }
    uint32_t m_size = 0, m_capacity = 0;  // capacity 0: the bytes are in place
    union {
      uint8_t* m_heap;
      uint8_t m_inline[kInline];
    };
  };
  struct List {
    SmallByteList bytes;
    uint32_t last = 0;
    uint32_t entries = 0;
  };
  void Append(List& list, uint32_t record, uint32_t count);
  void PlanCoverage();
  // How many parts the budget makes of the pair lists (ranges of first
  // characters, m_partStarts).
  size_t Parts();
  // Fixes what the first pass decides, once.
  void Plan() {
    if (!m_planned) PlanCoverage();
  }

  // One record: its slot lists and its pairs' entries.
  bool AddRecord(uint32_t record, const std::vector<uint32_t>& codepoints);
  bool AddSlots(uint32_t record);
  // A part's buffered entries written to its stretch of the entry file; the
  // part being written (m_from, m_to) read back to its places in m_entries.
  bool FlushSpread(size_t part);
  bool ReadSpread(size_t part);
  void RemoveEntryFile();
  // The part's pairs, sorted per first character, as lists to the part files.
  bool WritePartLists();
  // Where a neighbouring pair's list goes: the pair directory where absence
  // must mean none (both slots complete, or one "all") or where the list is
  // frequent, else the rare-pair table (when written; else nowhere).
  enum class Dest { Directory, Rare, None };
  Dest PairDest(uint64_t key, uint32_t entries, size_t bytes) const;

  // A list as written to a directory: its key, entries and bytes.
  struct Written {
    uint64_t key;
    uint32_t entries, bytes;
  };
  void RemovePartFiles();
  // Part file `file`'s path ("" while the part files are anonymous).
  std::string PartPath(int file) const;
  bool OpenPartFiles(std::string* error);
  bool FlushPart(int file);
  // The slot lists as a run.
  bool SpillSlots(std::string* error);
  // The slot lists' runs merged into their part file.
  bool MergeSlotRuns(std::string* error);
  // A rare pair as written: its first slot and its word (pairs.h).
  struct RareWritten {
    uint32_t first, word;
  };
  void NoteRare(uint64_t key, uint32_t entries, size_t bytes);

  const VariantMap* m_variants;
  PairOptions m_options;
  // Zero-based variant groups holding the character of `slot`.
  std::span<const uint32_t> GroupsOf(uint32_t slot) const {
    return m_variants ? m_variants->GroupsOfSlot(slot) : std::span<const uint32_t>();
  }
  std::vector<uint32_t> m_records;   // slot -> records holding it (first pass)
  std::vector<uint64_t> m_positions;  // character slot -> its positions (first pass)
  std::vector<uint32_t> m_stamp;     // slot -> last first-pass record + 1
  uint32_t m_counted = 0;
  uint32_t m_withText = 0;  // first-pass records holding any character
  bool m_planned = false;
  std::vector<uint32_t> m_flags;  // character slot -> kPair* flags
  std::vector<uint8_t> m_slotKept;
  std::vector<List> m_slotLists;
  size_t m_slotBytes = 0;  // bytes of the slot lists

  // An entry's record number bits (records go up to kMaxNumber).
  static constexpr uint32_t kRecordBits = 22;
  // In the entry file, an entry's place among its part's first characters
  // (2 * (a - part start) + gap) stands above the second slot and record.
  static constexpr uint32_t kPlaceShift = kRecordBits + 17;
  // Parts: ranges of first characters, m_partStarts[i] to [i + 1].
  size_t m_pairBudget = 0, m_slotBudget = 0;  // bytes (0: no bound)
  std::vector<uint32_t> m_partStarts;
  std::vector<uint32_t> m_partOf;  // first character -> its part
  // Entries (second slot << kRecordBits | record) per first character a and
  // kind (neighbours, two apart), at place i = 2a + kind: m_count[i] of them
  // from m_begin[i] in m_entries, which holds one part, in record order.
  uint32_t m_from = 0, m_to = 0;  // the part being written
  std::vector<uint64_t> m_entries, m_sortScratch;
  std::vector<uint64_t> m_count;
  std::vector<size_t> m_begin;
  // With several parts, the entries go first to the entry file, each part
  // to its own stretch (from m_spreadStart[part], m_spreadWritten so far),
  // through its buffer in m_buffer (from m_bufferAt[part], m_bufferFill).
  bool m_spread = false;
  std::string m_entryPath;
  FILE* m_entryFile = nullptr;
  std::vector<uint64_t> m_spreadStart, m_spreadWritten, m_bufferAt, m_bufferFill, m_buffer;
  std::vector<uint32_t> m_own;    // the record's slots
  std::vector<uint32_t> m_slots;  // the record's kept slots and groups, for the slot lists
  std::string m_error;
  uint32_t m_refused = UINT32_MAX;

  std::unique_ptr<ListRuns> m_slotRuns;
  std::vector<Written> m_pairsWritten, m_gapsWritten, m_slotsWritten;
  std::vector<RareWritten> m_rareWritten;
  uint64_t m_rareBytes = 0;
  std::string m_indexBase;
  std::string m_partPath;  // "<pair file>.n", ".g", ".r" and ".s" while written
  FILE* m_partFiles[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<uint8_t> m_partOut[3];  // bytes not yet written to .n, .g, .r
};

// Writes the pair file of one index (kind: 0 whole, 1 notes, 2 main) from the
// indexed texts of every record, the index being written already.
bool WritePairFile(const std::string& indexBase, const std::vector<IndexedText>& texts, int32_t kind,
                   const VariantMap* variants, const PairOptions& options, std::string* error);

}  // namespace tenseki
