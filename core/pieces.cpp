/*
 * Writes and reads a pieces file: a 32-byte header, one 40-byte row of ten 32-bit words per piece,
 * then a pool of NUL-terminated strings that rows name by offset. WritePieceFile checks the order
 * and the twin of each piece, stores each distinct string once and replaces the file atomically.
 * PieceTable::Open maps the file, repeats those checks, bounds every string offset by the pool,
 * and builds m_firstOn so that Find, OnRecords and End search only the pieces near a record.
 * Queries assume Open succeeded; Close drops the mapping and makes Count zero.
 */
#include "core/pieces.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/os/file.h"

namespace tenseki {

namespace {

constexpr char kMagic[8] = {'T', 'N', 'S', 'K', 'P', 'C', 'E', '1'};
constexpr uint32_t kVersion = 1;
// Header: magic (8 bytes), version, records, piece count and pool size at offsets 8 to 20, then 8
// zero bytes.
constexpr size_t kHeader = 32;
constexpr size_t kRowWords = 10;  // record, start x3, number, chars, twin, title, author, locator
constexpr size_t kRowBytes = kRowWords * 4;
static_assert(kRowBytes == 40, "PieceTable::Row reads rows of 40 bytes");

void Put32(std::string& out, uint32_t v) {
  // Low byte first, so the file is little-endian on any host.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
}

uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Lexicographic (record, position) order; equal pairs are not before each other, so two pieces may
// start at the same place.
bool Before(uint32_t ra, uint32_t pa, uint32_t rb, uint32_t pb) { return ra < rb || (ra == rb && pa < pb); }

}  // namespace

bool WritePieceFile(const std::string& path, uint32_t records, const std::vector<PieceEntry>& pieces,
                    std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  // Duplicate strings share one offset: titles "A", "B", "A" get offsets 1, 3, 1.
  std::string pool(1, '\0');  // offset 0: the empty string
  std::unordered_map<std::string, uint32_t> at;
  auto intern = [&](const std::string& s) -> uint32_t {
    if (s.empty()) return 0;
    auto [it, added] = at.emplace(s, static_cast<uint32_t>(pool.size()));
    if (added) {
      pool.append(s.data(), std::strlen(s.c_str()));  // a NUL inside ends the string
      pool.push_back('\0');
    }
    return it->second;
  };
  std::string rows;
  rows.reserve(pieces.size() * kRowBytes);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const PieceEntry& p = pieces[i];
    if (p.record >= records) return fail("piece " + std::to_string(i) + " lies past the last record");
    if (i > 0) {
      const PieceEntry& q = pieces[i - 1];
      // Each of the three scopes must be non-decreasing in (record, start[k]) on its own.
      for (int k = 0; k < 3; ++k)
        if (Before(p.record, p.start[k], q.record, q.start[k]))
          return fail("pieces out of order at " + std::to_string(i));
    }
    // A twin must name an earlier piece, never itself or a later one.
    if (p.twin != kNoPiece && p.twin >= i) return fail("piece " + std::to_string(i) + " names a later twin");
    Put32(rows, p.record);
    for (uint32_t s : p.start) Put32(rows, s);
    Put32(rows, p.number);
    Put32(rows, p.chars);
    Put32(rows, p.twin);
    Put32(rows, intern(p.title));
    Put32(rows, intern(p.author));
    Put32(rows, intern(p.locator));
    // Checked after each row, so every offset written stays far below the 32-bit limit.
    if (pool.size() > UINT32_MAX / 2) return fail("too much text");
  }
  std::string out(kMagic, sizeof kMagic);
  Put32(out, kVersion);
  Put32(out, records);
  Put32(out, static_cast<uint32_t>(pieces.size()));
  Put32(out, static_cast<uint32_t>(pool.size()));
  out.append(8, '\0');
  out += rows;
  out += pool;
  if (std::string why; !platform::WriteFileAtomically(path, out, &why)) return fail("cannot be written: " + why);
  return true;
}

bool PieceTable::Open(const std::string& folder, uint32_t records, std::string* error) {
  Close();
  const std::string path = platform::JoinPath(folder, kPiecesFileName);
  // An absent file returns false with `error` untouched, which tells "no pieces" apart from a
  // damaged file.
  if (platform::FileProblem(path) == platform::kNoSuchFile) return false;
  auto fail = [&](const std::string& why) {
    Close();
    if (error) *error = path + ": " + why;
    return false;
  };
  if (!m_file.Map(path)) return fail("cannot be read");
  const uint8_t* d = m_file.Data();
  const uint64_t size = m_file.Size();
  if (size < kHeader || std::memcmp(d, kMagic, sizeof kMagic) != 0) return fail("not a pieces file");
  if (Get32(d + 8) != kVersion) return fail("a pieces file of another version");
  if (Get32(d + 12) != records) return fail("made for another store");
  const uint64_t count = Get32(d + 16), pool = Get32(d + 20);
  // The product is 64-bit and cannot overflow; an exact match keeps all rows and the pool inside
  // the mapping.
  if (size != kHeader + count * kRowBytes + pool) return fail("its size does not match its header");
  // A closing NUL guarantees that strlen in String stops inside the mapping for any checked
  // offset.
  if (pool == 0 || d[size - 1] != 0) return fail("its text is not closed");
  m_rows = d + kHeader;
  m_pool = reinterpret_cast<const char*>(m_rows + count * kRowBytes);
  m_poolSize = static_cast<uint32_t>(pool);
  m_count = static_cast<uint32_t>(count);
  for (uint32_t i = 0; i < m_count; ++i) {
    const uint32_t* r = Row(i);
    if (r[0] >= records) return fail("piece " + std::to_string(i) + " lies past the last record");
    if (r[6] != kNoPiece && r[6] >= i) return fail("piece " + std::to_string(i) + " names a later twin");
    for (int k = 7; k < 10; ++k)
      if (r[k] >= m_poolSize) return fail("piece " + std::to_string(i) + " names text past the file");
    if (i > 0) {
      const uint32_t* q = Row(i - 1);
      for (int k = 0; k < 3; ++k)
        if (Before(r[0], r[1 + k], q[0], q[1 + k])) return fail("pieces out of order at " + std::to_string(i));
    }
  }
  // Where each record's pieces begin, for look-ups in constant time.
  m_firstOn.assign(size_t{records} + 1, m_count);
  // A backward scan leaves each record's lowest piece index. Pieces on records 0, 0, 2 with 4
  // records give [0,3,2,3,3] here, and [0,2,2,3,3] after the next line fills empty records from
  // the right.
  for (uint32_t i = m_count; i-- > 0;) m_firstOn[Row(i)[0]] = i;
  for (size_t r = records; r-- > 0;) m_firstOn[r] = std::min(m_firstOn[r], m_firstOn[r + 1]);
  return true;
}

void PieceTable::Close() {
  m_file.Unmap();
  m_rows = nullptr;
  m_pool = nullptr;
  m_count = m_poolSize = 0;
  // Swapping with an empty vector also releases its memory.
  std::vector<uint32_t>().swap(m_firstOn);
}

std::string_view PieceTable::String(uint32_t offset) const {
  const char* s = m_pool + offset;
  return std::string_view(s, std::strlen(s));  // Open checked that the pool ends in a NUL
}

PieceTable::Piece PieceTable::Get(uint32_t i) const {
  const uint32_t* r = Row(i);
  return Piece{r[0], {r[1], r[2], r[3]}, r[4], r[5], r[6], String(r[7]), String(r[8]), String(r[9])};
}

uint32_t PieceTable::Find(uint32_t record, uint32_t pos, int32_t kind) const {
  // Any other kind falls back to scope 0.
  if (kind < 0 || kind > 2) kind = 0;
  // The first piece past (record, pos) lies among those of this record and the next one's first.
  uint32_t lo = record < m_firstOn.size() ? m_firstOn[record] : m_count;
  uint32_t hi = record + 1 < m_firstOn.size() ? m_firstOn[record + 1] : m_count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint32_t* r = Row(mid);
    if (Before(record, pos, r[0], r[1 + kind]))
      hi = mid;
    else
      lo = mid + 1;
  }
  // lo is the first piece starting after (record, pos); zero means none starts at or before it.
  return lo == 0 ? kNoPiece : lo - 1;
}

std::pair<uint32_t, uint32_t> PieceTable::OnRecords(uint32_t first, uint32_t last) const {
  auto lower = [&](uint32_t rec) {  // the first piece on record rec or later
    return rec < m_firstOn.size() ? m_firstOn[rec] : m_count;
  };
  const uint32_t b = lower(first);
  // UINT32_MAX means "to the end" and keeps last + 1 from wrapping to 0; the max below gives an
  // empty range when last < first.
  const uint32_t e = last == UINT32_MAX ? m_count : lower(last + 1);
  return {b, std::max(b, e)};
}

std::pair<uint32_t, uint32_t> PieceTable::End(uint32_t i, int32_t kind) const {
  if (kind < 0 || kind > 2) kind = 0;
  // Also covers any i at or past the last index.
  if (i + 1 >= m_count) return {UINT32_MAX, 0};
  const uint32_t* r = Row(i + 1);
  return {r[0], r[1 + kind]};
}

}  // namespace tenseki
