// The pair file ("<index>-idx.pairs"): an optional companion of one search index
// that lists, per pair of neighbouring characters, per pair of characters two
// apart and per frequent character, the records holding it and how often.
// Format: docs/format/pairs.md.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/file.h"

namespace tenseki {

constexpr char kPairFileMagic[8] = {'T', 'N', 'S', 'K', 'P', 'R', 'S', '1'};
constexpr uint32_t kPairFileVersion = 3;     // with the table of rare pairs
constexpr uint32_t kPairFileVersionPlain = 2;  // without it (still read)
constexpr uint32_t kPairHeaderSize = 80;
constexpr uint32_t kPairEntrySize = 16;  // one directory entry
// Flags of a character slot in the slot table.
constexpr uint32_t kPairKept = 1;      // its pairs with other kept slots are listed
constexpr uint32_t kPairComplete = 2;  // with another complete slot: every pair listed
constexpr uint32_t kPairAll = 4;       // a rare slot: every pair with a kept slot listed
constexpr uint32_t kPairGap = 8;       // with another such slot: every pair two apart listed
constexpr uint32_t kMaxPairMembers = 16;  // group members looked at per query slot
// A rare pair's word in the rare-pair table: second slot, list bytes, entries.
constexpr uint32_t kRareSlotBits = 17, kRareBytesBits = 8, kRareEntriesBits = 7;
constexpr uint32_t kRareMaxBytes = (1u << kRareBytesBits) - 1;
constexpr uint32_t kRareMaxEntries = (1u << kRareEntriesBits) - 1;
constexpr uint32_t kRareMark = 16;  // pairs per running byte offset

// File name of the pair file beside an index header "<base>-idx.h".
std::string PairFilePath(const std::string& indexBase);

// Identifies the index a pair file was made for: its block-chain and the two
// slot tables the reader loads, and the size of its postings file.
uint64_t IndexTablesHash(const uint32_t* firstBlock, const uint32_t* lastRecord,
                         const uint32_t* chain, uint32_t blocks, uint64_t postingsSize);

// The same three figures read from an index's files "<base>-idx.h" and
// "-idx.m"; false when either cannot be read or the header is malformed.
bool IndexIdentityOfFiles(const std::string& indexBase, uint32_t& blocks, uint64_t& postingsSize,
                          uint64_t& tablesHash);

// One list of (record, count) entries in the mapped file.
struct PairList {
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;
  uint32_t entries = 0;
};

// Walks a list entry by entry; Next returns false at the end or, with `bad`
// set, where the list breaks the format (records must ascend and stay within
// the record numbers a posting number holds, counts be >= 1).
struct PairListCursor {
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;
  uint32_t left = 0;
  uint32_t record = 0;
  uint32_t count = 0;
  bool started = false;
  bool bad = false;

  explicit PairListCursor(const PairList& l) : p(l.p), end(l.end), left(l.entries) {}
  bool Next();
};

// Decodes a whole list; false when it breaks the format. Appends to the vectors.
bool DecodePairList(const PairList& list, std::vector<uint32_t>& records,
                    std::vector<uint32_t>* counts);

enum class PairLookup { Found, Absent, Damaged };
// The file's directories: slot lists, neighbouring pairs, pairs two apart,
// and the rare neighbouring pairs of kept slots (version 3).
enum class PairDir { Slots, Pairs, Gaps, Rare };

// Read-only view of a mapped pair file. Open checks the header and that the
// file belongs to the given index; lookups check every offset they follow.
class PairFile {
 public:
  PairFile() = default;
  PairFile(const PairFile&) = delete;
  PairFile& operator=(const PairFile&) = delete;

  // False (and closed) when the file is missing, damaged or made for another
  // index; `tablesHash` is called only when the rest of the header matches.
  bool Open(const std::string& path, uint64_t postingsSize, uint32_t blocks,
            const std::function<uint64_t()>& tablesHash);
  void Close();
  bool IsOpen() const { return m_data != nullptr; }
  bool Shrunk() const { return m_file.Shrunk(); }  // cut in place while open

  // The character slots a query slot stands for (itself, or a variant group's
  // members) with their flags, at most kMaxPairMembers; 0 when one of them
  // lacks the flag `need` (then those pairs cannot answer for it).
  uint32_t Members(uint32_t slot, uint32_t* members, uint32_t* flags,
                   uint32_t need = kPairKept) const;
  // The records where character slot b directly follows a (from the pair
  // directory, else the rare-pair table).
  PairLookup FindPair(uint32_t a, uint32_t b, PairList& out) const;
  // The records where b stands two after a; between two kPairGap slots,
  // Absent means no record holds them so.
  PairLookup FindGap(uint32_t a, uint32_t b, PairList& out) const;
  // Every pair of these two slots that occurs is in the pair directory.
  static bool ListedWhole(uint32_t flagsA, uint32_t flagsB) {
    return ((flagsA & flagsB) & kPairComplete) || ((flagsA | flagsB) & kPairAll);
  }
  // A pair of these two slots that FindPair does not find occurs nowhere: so
  // for any two kept slots where the file has its rare-pair table.
  bool AbsentMeansNone(uint32_t flagsA, uint32_t flagsB) const {
    return (m_rareStarts && ((flagsA & flagsB) & kPairKept)) || ListedWhole(flagsA, flagsB);
  }
  // The records of one slot with its number of positions; Absent: not kept.
  PairLookup FindSlot(uint32_t slot, PairList& out) const;

  // Entry i of a directory, for checking tools; false when i is past it or
  // the entry's list lies outside the lists.
  bool Entry(PairDir dir, uint32_t i, uint32_t& key1, uint32_t& key2, PairList& out) const;
  uint32_t Count(PairDir dir) const;
  uint64_t Size() const { return m_file.Size(); }

 private:
  PairLookup Find(const uint8_t* dir, uint32_t n, uint32_t k1, uint32_t k2, PairList& out) const;
  bool ListAt(const uint8_t* entry, PairList& out) const;
  PairLookup FindRare(uint32_t a, uint32_t b, PairList& out) const;
  bool RareListAt(uint32_t i, PairList& out) const;  // the list of rare pair i

  platform::MappedFile m_file;
  const uint8_t* m_data = nullptr;
  const uint8_t* m_flags = nullptr;    // kSlotCount flags
  const uint8_t* m_groupAt = nullptr;  // kMaxVariantGroups + 1 starts in m_members
  const uint8_t* m_members = nullptr;
  uint32_t m_memberCount = 0;
  const uint8_t* m_slotDir = nullptr;
  const uint8_t* m_pairDir = nullptr;
  const uint8_t* m_gapDir = nullptr;
  const uint8_t* m_lists = nullptr;
  uint64_t m_listBytes = 0;
  uint32_t m_slotCount = 0;
  uint32_t m_pairCount = 0;
  uint32_t m_gapCount = 0;
  // The rare-pair table: first-slot starts, words, running offsets, lists.
  const uint8_t* m_rareStarts = nullptr;
  const uint8_t* m_rareWords = nullptr;
  const uint8_t* m_rareMarks = nullptr;
  const uint8_t* m_rareLists = nullptr;
  uint32_t m_rareCount = 0;
  uint32_t m_rareListBytes = 0;
};

}  // namespace tenseki
