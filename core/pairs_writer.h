// Writes the pair file of one index (docs/format/pairs.md). Two passes over the
// same indexed texts: CountRecord for every record, then AddRecord in order
// (once per part when the pair lists are built a part at a time).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
  // Splits the pair lists by first character into parts whose tables take
  // about `budget` bytes each (0: one part), after Plan. With several parts,
  // every part is a pass of AddRecord over all records: BeginPart, the
  // records, then EndPart, which moves the part's lists to files beside the
  // index (removed by Write or when the writer goes). A character too
  // frequent for the budget makes a part of its own.
  uint32_t PlanParts(size_t budget);
  // About the bytes the tables would take in one part, after the first pass.
  uint64_t TableBytes();
  void BeginPart(uint32_t part);
  bool EndPart(const std::string& indexBase, std::string* error);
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
    List& At(uint64_t key);  // the key's list, made empty when new
  };
  // Appends this record's entries for the sorted keys in `keys`.
  void AddKeys(PairTable& table, std::vector<uint64_t>& keys, uint32_t record);
  // The table's lists for the directory: where absence must mean none
  // (`complete` says so for two flag words) every list, elsewhere the
  // frequent ones; the others go to `rare` when given.
  template <class Complete>
  std::vector<std::pair<uint64_t, uint32_t>> Chosen(const PairTable& table, Complete complete,
                                                    std::vector<std::pair<uint64_t, uint32_t>>* rare) const;
  bool FitsRare(const List& list) const {
    return list.entries <= kRareMaxEntries && list.bytes.size() <= kRareMaxBytes;
  }

  // A written list of a part: its key, entries and bytes.
  struct Written {
    uint64_t key;
    uint32_t entries, bytes;
  };
  void RemovePartFiles();
  uint64_t TableBytes(uint32_t first) const;  // of the pairs starting with `first`
  // A rare pair as written: its first slot and its word (pairs.h).
  struct RareWritten {
    uint32_t first, word;
  };
  // The lists to write, ascending by key: the pair directory's, the two-apart
  // directory's and the rare pairs'; their entries added to those written.
  void ChooseLists(std::vector<std::pair<uint64_t, uint32_t>> (&chosen)[3]);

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
  PairTable m_pairs;  // neighbouring characters
  PairTable m_gaps;   // characters two apart
  // Parts: first characters [m_partEnds[p - 1], m_partEnds[p]); the current
  // part's range; the lists of the parts ended, in the files below.
  std::vector<uint32_t> m_partEnds{kSlotCount};
  uint32_t m_part = 0, m_from = 0, m_to = kSlotCount;
  std::vector<Written> m_pairsWritten, m_gapsWritten;
  std::vector<RareWritten> m_rareWritten;
  uint64_t m_rareBytes = 0;
  std::string m_partPath;  // "<pair file>.n", ".g" and ".r" while parts are written
  FILE* m_partFiles[3] = {nullptr, nullptr, nullptr};
  struct Scratch {
    std::vector<uint64_t> keys;
    std::vector<uint32_t> slots;
    std::vector<uint32_t> own;  // own slot per position
  };
  Scratch m_scratch[2];  // per part
};

// Writes the pair file of one index (kind: 0 whole, 1 notes, 2 main) from the
// indexed texts of every record, the index being written already.
bool WritePairFile(const std::string& indexBase, const std::vector<IndexedText>& texts, int32_t kind,
                   const VariantMap* variants, const PairOptions& options, std::string* error);

}  // namespace tenseki
