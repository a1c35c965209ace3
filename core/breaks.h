// Where the indexed text of each record is broken (sentence and clause marks,
// line and block ends), per index kind, so that a search can refuse a match
// across one. Format: docs/format/pieces.md. The file is optional.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/page.h"
#include "platform/os/file.h"

namespace tenseki {

inline constexpr char kBreaksFileName[] = "Index.breaks";

// Collects the breaks of records added in order and writes the file.
class BreakWriter {
 public:
  void Add(const PageBreaks& page);
  uint32_t Records() const { return m_records; }
  // Writes `path` (through a temporary file and a rename). False with a reason.
  bool Write(const std::string& path, std::string* error) const;

 private:
  uint32_t m_records = 0;
  std::vector<uint32_t> m_offsets[3] = {{0}, {0}, {0}};  // per kind, records + 1
  std::vector<uint8_t> m_data[3];
};

// Reads the breaks file, mapped; each record's bytes are checked as read.
class BreakFile {
 public:
  // Opens folder/Index.breaks made for `records` records. False when it is
  // missing; false with `error` set when it is damaged or made for another store.
  bool Open(const std::string& folder, uint32_t records, std::string* error);
  void Close();
  bool IsOpen() const { return m_data != nullptr; }
  // The breaks of `record` in the text of index `kind` (0 whole, 1 notes,
  // 2 main), ascending. False (and none) when the record's bytes are damaged.
  bool Positions(uint32_t record, int32_t kind, std::vector<uint32_t>& out) const;

 private:
  platform::MappedFile m_file;
  const uint8_t* m_offsets = nullptr;  // 3 x (records + 1) words
  const uint8_t* m_data = nullptr;
  uint64_t m_start[3] = {0, 0, 0}, m_size[3] = {0, 0, 0};
  uint32_t m_records = 0;
};

// A record's breaks as bits, for tests of a span: bit p set when a break lies
// before position p.
class BreakMask {
 public:
  void Set(const std::vector<uint32_t>& positions);
  void Clear() { m_bits.clear(); }
  // True when a break lies before some position in (from, to].
  bool Any(uint32_t from, uint32_t to) const {
    for (uint32_t p = from + 1; p <= to; ++p) {
      const size_t w = p >> 6;
      if (w >= m_bits.size()) return false;
      if (m_bits[w] >> (p & 63) & 1) return true;
    }
    return false;
  }

 private:
  std::vector<uint64_t> m_bits;
};

}  // namespace tenseki
