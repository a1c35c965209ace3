// Writers for every data-set file: book store, search index, variant file (the
// catalogue writer is in catalogue.h). What these write, the readers read back.
// Formats: docs/format/.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/codeconverter.h"
#include "core/coding.h"
#include "core/page.h"

namespace tenseki {

// Streams record contents (scrambled) to "<base>-fl.cnt" and keeps the
// directory in memory until Finish writes "<base>-fl.h".
class BookStoreWriter {
 public:
  explicit BookStoreWriter(uint32_t nameSize = 32);
  ~BookStoreWriter();
  BookStoreWriter(const BookStoreWriter&) = delete;
  BookStoreWriter& operator=(const BookStoreWriter&) = delete;

  bool Open(const std::string& folder, const std::string& base, std::string* error);
  // Appends one record; false when the name does not fit the name field or the
  // content file would pass 4 GiB.
  bool AddRecord(const std::string& name, const ByteString& content, std::string* error);
  void SetHeaderCount(uint32_t count) { m_headerCount = count; }
  void SetHeaderText(const std::string& text) { m_headerText = text; }
  bool Finish(std::string* error);
  uint32_t RecordCount() const { return m_records; }
  uint64_t ContentBytes() const { return m_contentSize; }

 private:
  uint32_t m_nameSize;
  uint32_t m_headerCount = 0;
  std::string m_headerText;
  std::string m_dirPath, m_contentPath;
  FILE* m_content = nullptr;
  std::vector<uint8_t> m_directory;
  std::vector<uint8_t> m_buffer;
  uint64_t m_contentSize = 0;
  uint32_t m_records = 0;
};

// Character -> every variant group that holds it (zero-based, ascending), for
// the groups that have an index slot. A group's list holds the occurrences of
// all its members, so a character in several groups goes to each of them.
class VariantMap {
 public:
  VariantMap() = default;
  explicit VariantMap(const std::vector<std::vector<uint32_t>>& groups);
  // The groups of the character whose own slot is `slot` (below kVariantSlotBase).
  std::span<const uint32_t> GroupsOfSlot(uint32_t slot) const {
    if (m_start.empty() || slot + 1 >= m_start.size()) return {};
    return {m_groups.data() + m_start[slot], m_groups.data() + m_start[slot + 1]};
  }
  std::span<const uint32_t> GroupsOf(uint32_t cp) const;
  bool empty() const { return m_groups.empty(); }

 private:
  std::vector<uint32_t> m_start;   // per character slot, into m_groups; one more at the end
  std::vector<uint32_t> m_groups;
};
inline VariantMap MakeVariantMap(const std::vector<std::vector<uint32_t>>& groups) {
  return VariantMap(groups);
}

struct IndexStats {
  uint32_t slotsUsed = 0;
  uint32_t blocks = 0;
  uint64_t postingBytes = 0;
  uint64_t occurrences = 0;
};

// A growing byte array for the writers' many lists. Growth goes through
// realloc, which moves large arrays by remapping their pages instead of
// copying them, and appending needs no call for a few bytes.
class ByteList {
 public:
  ByteList() = default;
  ByteList(ByteList&& o) noexcept : m_data(o.m_data), m_size(o.m_size), m_capacity(o.m_capacity) {
    o.m_data = nullptr;
    o.m_size = o.m_capacity = 0;
  }
  ByteList& operator=(ByteList&& o) noexcept {
    std::swap(m_data, o.m_data);
    std::swap(m_size, o.m_size);
    std::swap(m_capacity, o.m_capacity);
    return *this;
  }
  ByteList(const ByteList&) = delete;
  ByteList& operator=(const ByteList&) = delete;
  ~ByteList() { std::free(m_data); }

  // Room for n more bytes at the end; Commit then says how many were written.
  uint8_t* Room(size_t n) {
    if (m_capacity - m_size < n) Grow(m_size + n);
    return m_data + m_size;
  }
  void Commit(const uint8_t* end) { m_size = static_cast<size_t>(end - m_data); }
  const uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }

 private:
  void Grow(size_t need) {
    size_t capacity = std::max<size_t>({need, m_capacity * 2, 16});
    void* p = std::realloc(m_data, capacity);
    if (!p) throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(p);
    m_capacity = capacity;
  }
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_capacity = 0;
};

// Collects posting lists record by record (records in ascending order) and
// writes "-idx.h" and "-idx.m". Characters in a variant group also go to the
// group's slot. A group list that only one character fills is the same list as
// that character's: its slot names the character's blocks instead of a copy.
class IndexWriter {
 public:
  explicit IndexWriter(const VariantMap* variants = nullptr);

  // The i-th code point stands at position i. Characters without a slot are an
  // error; the caller leaves them out of the indexed text.
  bool AddRecord(uint32_t record, const std::vector<uint32_t>& codepoints, std::string* error);
  // Explicit positions, strictly increasing.
  bool AddRecord(uint32_t record, const std::vector<uint32_t>& codepoints,
                 const std::vector<uint32_t>& positions, std::string* error);
  bool Write(const std::string& headerPath, const std::string& postingsPath, std::string* error);
  IndexStats Stats() const;
  // Bounds the memory the lists take: once they hold more than `budget` bytes
  // after a record, they are appended to the run file at `path` as one run
  // and emptied; Write joins each slot's pieces, so the files do not change.
  // The run file is removed by Write or when the writer goes.
  void SpillTo(const std::string& path, size_t budget);

 private:
  struct List {
    ByteList bytes;
    uint64_t spilled = 0;  // bytes of the list already in the run file
    uint32_t lastRecord = 0;
    bool any = false;
    uint32_t source = kNoSource;  // group lists: the one character slot filling it, or kMixed
  };
  // The run file and where each slot's pieces lie in it, run after run.
  struct Runs {
    struct Piece {
      uint32_t slot;
      uint64_t offset, size;
    };
    std::string path;
    size_t budget = 0;
    size_t held = 0;  // list bytes in memory
    FILE* file = nullptr;
    uint64_t size = 0;
    std::vector<Piece> pieces;
    std::vector<uint32_t> order;  // Write's walk through the pieces by slot
    size_t next = 0;
    ~Runs();
  };
  bool Spill(std::string* error);
  bool CopySpilled(uint32_t slot, FILE* out, std::vector<uint8_t>& buffer, std::string* error);
  std::unique_ptr<Runs> m_runs;
  static constexpr uint32_t kNoSource = 0xFFFFFFFF, kMixed = 0xFFFFFFFE;
  // The character slot whose list a group slot shares, or kNoSource.
  uint32_t AliasOf(uint32_t slot) const;
  const VariantMap* m_variants;
  std::vector<List> m_lists;
  std::vector<uint64_t> m_scratch;  // slot << 32 | position: sorts by slot, then position
  std::vector<uint8_t> m_positions;                      // one entry's position bytes
  bool m_anyRecord = false;
  uint32_t m_lastRecord = 0;
  uint64_t m_occurrences = 0;
};

// Writes groups as lines of comma-separated hex code points.
bool WriteVariantFile(const std::string& path, const std::vector<std::vector<uint32_t>>& groups,
                      std::string* error);

// What the pair files beside the indexes keep (docs/format/pairs.md).
struct PairOptions {
  bool write = true;
  // Pairs are kept for characters found in at least this many records (a
  // variant group's characters counted together); with the rare-pair table
  // every character's pairs cost little, so all are kept.
  uint32_t minPairRecords = 1;
  // Between characters in at least this many records every pair is kept, so a
  // pair missing from the file occurs nowhere; so too for characters found in
  // fewer than minPairEntries records. Other pairs are kept when found in at
  // least minPairEntries records.
  uint32_t minCompleteRecords = 8000;
  uint32_t minPairEntries = 16;
  // The rarer pairs of kept characters are listed too, in a compact table, so
  // that no pair of kept characters needs a walk of the postings (and no
  // character is marked to have every pair in the directory).
  bool rarePairs = true;
  // Counted lists are kept for slots found in at least this many records.
  uint32_t minSlotRecords = 16384;
  // Between characters in at least this many records (a variant group's
  // characters counted together) every pair two apart is kept, for keywords
  // with "?" between them (0: none).
  uint32_t minGapRecords = 16384;
  // The thresholds above suit an index of this many records with text (the
  // default collection's pages); another index scales them in proportion, so
  // the share of pairs kept does not grow with the data (0: take them as set).
  uint32_t forRecords = 88564;
};

// Writes a whole data set from pages (record order) into a folder: the store,
// the three indexes and, when groups are given, the variant file. The catalogue
// is written separately (WriteCatalogue). Pair files are written as `pairs` says.
struct PageRecord {
  std::string name;  // e.g. "1\\0001.htm": the page number follows the last backslash
  ByteString html;
};
bool WriteDataSet(const std::string& folder, const std::vector<PageRecord>& pages,
                  const std::vector<std::vector<uint32_t>>& groups, std::string* error,
                  uint32_t nameSize = 32, const PairOptions& pairs = PairOptions{});

}  // namespace tenseki
