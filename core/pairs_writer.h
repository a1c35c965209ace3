// Writes the pair file of one index (docs/format/pairs.md). Two passes over the
// same indexed texts: CountRecord for every record, then AddRecord in order.
// With a budget the tables spill sorted runs to files beside the index, merged at Write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  // Second pass, records ascending: the i-th code point stands at position i.
  // The neighbouring pairs and the rest (counted slots, pairs two apart) are
  // apart: two threads may each add one part of the same records, once Plan
  // has been called.
  enum class Part { All, Neighbours, Rest };
  bool AddRecord(uint32_t record, const std::vector<uint32_t>& codepoints, std::string* error,
                 Part part = Part::All);
  // Fixes what the first pass decides; AddRecord calls it when not yet done.
  void Plan() {
    if (!m_planned) PlanCoverage();
  }
  // Holds the tables to about `budget` bytes (0: no bound): past it a table's
  // lists go, sorted by key, to run files beside the index "<indexBase>", and
  // Write merges the runs into whole lists (the files are removed after).
  void SetBudget(size_t budget, const std::string& indexBase);
  // About the bytes the tables would take held whole, after the first pass.
  uint64_t TableBytes();
  // Writes "<indexBase>-idx.pairs" for the index already written as
  // "<indexBase>-idx.h" and "-idx.m" (it records which index it belongs to).
  bool Write(const std::string& indexBase, std::string* error);
  ~PairWriter();
  PairWriter(const PairWriter&) = delete;
  PairWriter& operator=(const PairWriter&) = delete;

 private:
  // A byte list of up to 16 bytes held in place, longer ones on the heap:
  // most pairs have a few entries, and a heap block each would double them.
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
    size_t HeapBytes() const { return m_capacity; }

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

  // Lists of character pairs by key (a << 32 | b), in an open-addressing
  // table; kEmptyKey marks a free place (slots stay below 100,000, so no key is
  // all ones).
  struct PairTable {
    static constexpr uint64_t kEmptyKey = ~uint64_t{0};
    std::vector<uint64_t> keys;
    std::vector<uint32_t> values;
    uint32_t shift = 64;
    std::vector<List> lists;
    size_t heap = 0;  // bytes of the lists' heap blocks
    List& At(uint64_t key);  // the key's list, made empty when new
    size_t Held() const { return keys.size() * 12 + lists.capacity() * sizeof(List) + heap; }
  };
  // Appends this record's entries for the sorted keys in `keys`.
  void AddKeys(PairTable& table, std::vector<uint64_t>& keys, uint32_t record);
  // Where a neighbouring pair's list goes: the pair directory where absence
  // must mean none (both slots complete, or one "all") or where the list is
  // frequent, else the rare-pair table (when written; else nowhere).
  enum class Dest { Directory, Rare, None };
  Dest PairDest(uint64_t key, uint32_t entries, size_t bytes) const;
  // The tables' lists for the pair and two-apart directories and the rare
  // pairs, ascending by key.
  void Chosen(std::vector<std::pair<uint64_t, uint32_t>> (&chosen)[3]) const;

  // A list as written to a directory: its key, entries and bytes.
  struct Written {
    uint64_t key;
    uint32_t entries, bytes;
  };
  void RemovePartFiles();
  bool OpenPartFiles(const std::string& indexBase, std::string* error);
  // The table of `kind` (0 neighbours, 1 two apart, 2 slot lists) as a run.
  bool Spill(int kind, std::string* error);
  // Every table spilled, then each kind's runs merged into its part file.
  bool MergeRuns(const std::string& indexBase, std::string* error);
  bool WriteMerged(int kind, uint64_t key, uint32_t entries, const std::vector<uint8_t>& bytes);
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
  PairTable m_pairs;  // neighbouring characters
  PairTable m_gaps;   // characters two apart
  // Bytes each table may hold (neighbours, two apart, slot lists; 0: no
  // bound), its runs, and the merged lists' entries with their part files.
  size_t m_budget[3] = {0, 0, 0};
  std::unique_ptr<ListRuns> m_runs[3];
  std::vector<Written> m_pairsWritten, m_gapsWritten, m_slotsWritten;
  std::vector<RareWritten> m_rareWritten;
  uint64_t m_rareBytes = 0;
  std::string m_partPath;  // "<pair file>.n", ".g", ".r" and ".s" while runs are merged
  FILE* m_partFiles[4] = {nullptr, nullptr, nullptr, nullptr};
  struct Scratch {
    std::vector<uint64_t> keys;
    std::vector<uint32_t> slots;
    std::vector<uint32_t> own;  // own slot per position
  };
  Scratch m_scratch[2];  // per Part (Neighbours, Rest), so two threads can add
};

// Writes the pair file of one index (kind: 0 whole, 1 notes, 2 main) from the
// indexed texts of every record, the index being written already.
bool WritePairFile(const std::string& indexBase, const std::vector<IndexedText>& texts, int32_t kind,
                   const VariantMap* variants, const PairOptions& options, std::string* error);

}  // namespace tenseki
