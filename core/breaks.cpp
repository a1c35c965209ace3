/*
 * Writes and reads the breaks file. It starts with a 32-byte header (magic, version, record count,
 * the byte size of each of the three kinds' data, and a zero word). Three offset tables of records
 * + 1 words each follow, and then each kind's varint-coded break gaps, back to back. BreakWriter
 * appends each record's gaps per kind, and Write assembles header, tables and data in that order.
 * BreakFile maps the file, checks the header and that the sizes add up exactly, then decodes one
 * record's gaps on demand. BreakMask turns a record's positions into bits for span tests.
 */
#include "core/breaks.h"

#include <algorithm>
#include <cstring>

namespace tenseki {

namespace {

constexpr char kMagic[8] = {'T', 'N', 'S', 'K', 'B', 'R', 'K', '1'};
constexpr uint32_t kVersion = 1;
// The header is 8 magic bytes plus six words: version, record count, three data sizes and a zero,
// giving 8 + 6 * 4 = 32.
constexpr size_t kHeader = 32;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Each byte carries seven bits, low bits first, and its high bit marks that more bytes follow. For
// example, 300 is written as 0xAC 0x02.
void PutVarint(std::vector<uint8_t>& out, uint32_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// One LEB128 number of at most five bytes from [p, end); false past the end.
bool GetVarint(const uint8_t*& p, const uint8_t* end, uint32_t& v) {
  v = 0;
  for (int shift = 0; shift < 35 && p < end; shift += 7) {
    const uint8_t b = *p++;
    v |= static_cast<uint32_t>(b & 0x7F) << shift;
    // The fifth byte (shift 28) may carry only four bits, so a value wider than 32 bits is
    // refused. A fifth byte with its continuation bit set also ends the loop with false.
    if (!(b & 0x80)) return shift < 28 || b < 0x10;
  }
  return false;
}

}  // namespace

void BreakWriter::Add(const PageBreaks& page) {
  const PageBreaks::Scope* scopes[3] = {&page.whole, &page.notes, &page.main};
  for (int k = 0; k < 3; ++k) {
    uint32_t last = 0;
    for (uint32_t p : scopes[k]->breaks) {
      // Breaks are stored as gaps from the previous break, the first measured from zero, so breaks
      // 5 and 12 give 5 and 7. Positions rejects a zero gap, so a repeated break makes the record
      // unreadable.
      PutVarint(m_data[k], p - last);
      last = p;
    }
    // Each table starts at 0 and gains every record's end offset, so record r's bytes lie between
    // entries r and r+1.
    m_offsets[k].push_back(static_cast<uint32_t>(m_data[k].size()));
  }
  ++m_records;
}

bool BreakWriter::Write(const std::string& path, std::string* error) const {
  std::vector<uint8_t> head(kMagic, kMagic + sizeof kMagic);
  Put32(head, kVersion);
  Put32(head, m_records);
  for (const auto& d : m_data) {
    // Data sizes go into 32-bit header words, so a kind's data of 4 GiB or more cannot be written.
    if (d.size() > UINT32_MAX) {
      if (error) *error = path + ": too many breaks";
      return false;
    }
    Put32(head, static_cast<uint32_t>(d.size()));
  }
  Put32(head, 0);
  for (const auto& o : m_offsets)
    for (uint32_t v : o) Put32(head, v);
  std::string bytes(head.begin(), head.end());
  for (const auto& d : m_data) bytes.append(d.begin(), d.end());
  if (std::string why; !platform::WriteFileAtomically(path, bytes, &why)) {
    if (error) *error = path + ": cannot be written: " + why;
    return false;
  }
  return true;
}

bool BreakFile::Open(const std::string& folder, uint32_t records, std::string* error) {
  Close();
  const std::string path = platform::JoinPath(folder, kBreaksFileName);
  // A missing file returns false and leaves error untouched, because the breaks file is optional.
  if (platform::FileProblem(path) == platform::kNoSuchFile) return false;
  auto fail = [&](const std::string& why) {
    Close();
    if (error) *error = path + ": " + why;
    return false;
  };
  if (!m_file.Map(path)) return fail("cannot be read");
  const uint8_t* d = m_file.Data();
  const uint64_t size = m_file.Size();
  if (size < kHeader || std::memcmp(d, kMagic, sizeof kMagic) != 0) return fail("not a breaks file");
  if (Get32(d + 8) != kVersion) return fail("a breaks file of another version");
  if (Get32(d + 12) != records) return fail("made for another store");
  // The three tables hold records + 1 four-byte words each. For example, 10 records give 3 * 11 *
  // 4 = 132 bytes, so the data starts at 164.
  const uint64_t table = 3 * (uint64_t{records} + 1) * 4;
  uint64_t at = kHeader + table;
  for (int k = 0; k < 3; ++k) {
    m_start[k] = at;
    m_size[k] = Get32(d + 16 + 4 * k);
    at += m_size[k];
  }
  // Requiring the exact total ensures that the tables and all three data areas lie within the
  // mapped file.
  if (at != size) return fail("its size does not match its header");
  m_records = records;
  m_offsets = d + kHeader;
  m_data = d;
  return true;
}

void BreakFile::Close() {
  m_file.Unmap();
  m_offsets = m_data = nullptr;
  m_records = 0;
}

bool BreakFile::Positions(uint32_t record, int32_t kind, std::vector<uint32_t>& out) const {
  out.clear();
  if (!m_data || record >= m_records || kind < 0 || kind > 2) return false;
  // Kind k's table follows the k tables before it, each of records + 1 words.
  const uint8_t* table = m_offsets + 4 * (uint64_t{m_records} + 1) * static_cast<uint64_t>(kind);
  const uint32_t from = Get32(table + 4 * uint64_t{record}), to = Get32(table + 4 * (uint64_t{record} + 1));
  // The offsets come from the file, so they are checked against the kind's data size before any
  // byte is read.
  if (from > to || to > m_size[kind]) return false;
  const uint8_t* p = m_data + m_start[kind] + from;
  const uint8_t* const end = m_data + m_start[kind] + to;
  uint32_t pos = 0;
  while (p < end) {
    uint32_t delta;
    // A zero gap, a truncated number or a sum past 32 bits marks the record as damaged and empties
    // the output.
    if (!GetVarint(p, end, delta) || delta == 0 || delta > UINT32_MAX - pos) {
      out.clear();
      return false;
    }
    pos += delta;
    out.push_back(pos);
  }
  return true;
}

void BreakMask::Set(const std::vector<uint32_t>& positions) {
  // Positions come ascending (a record's breaks, its pieces' starts); the
  // buffer keeps its capacity from record to record.
  m_bits.clear();
  if (positions.empty()) return;
  // The buffer is sized for the larger of the first and last position, so ascending input never
  // has to grow it again. For example, a last position of 130 gives 130 / 64 + 1 = 3 words.
  m_bits.resize(std::max(positions.back(), positions.front()) / 64 + 1, 0);
  for (uint32_t p : positions) {
    if (p / 64 >= m_bits.size()) m_bits.resize(p / 64 + 1, 0);  // out of order: still every bit
    m_bits[p >> 6] |= uint64_t{1} << (p & 63);
  }
}

}  // namespace tenseki
