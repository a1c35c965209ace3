/*
 * Writes the files of a data set. BookStoreWriter streams each record's content, XORed byte by
 * byte with kScrambleKey, to a content file, and keeps a directory of fixed-size name fields with
 * end offsets and lengths that Finish writes; Open, AddRecord and Finish must come in that order.
 * IndexWriter takes records in ascending order, appends delta-coded postings to one list per slot,
 * and can spill lists to a run file under a memory budget. Write then lays each list out in
 * zero-padded blocks linked by a chain table. Variant-group slots fed by a single character share
 * that character's list.
 */
#include "core/writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/dataset_writer.h"
#include "core/filelist.h"
#include "core/index.h"
#include "core/pairs.h"
#include "core/slots.h"
#include "platform/os/file.h"

namespace tenseki {

namespace {

// Appends the low byte first, so 0x01020304 becomes 04 03 02 01.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Gives at least four hex digits: 0x41 is "U+0041" and 0x20000 is "U+20000".
std::string Hex(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", cp);
  return buf;
}

// An empty write succeeds without calling fwrite, so an empty vector's data pointer is never used.
// A short write counts as failure, and callers read errno for their messages.
bool WriteAll(FILE* f, const void* data, size_t n) {
  return n == 0 || std::fwrite(data, 1, n, f) == n;
}

}  // namespace

// ---- Book store --------------------------------------------------------------

BookStoreWriter::BookStoreWriter(uint32_t nameSize) : m_nameSize(nameSize) {}

// Only closes the file; a content file left by an unfinished store stays on disk.
BookStoreWriter::~BookStoreWriter() {
  if (m_content) std::fclose(m_content);
}

// The name size is checked before anything is created. Only the content file is opened here; the
// directory file is written whole by Finish.
bool BookStoreWriter::Open(const std::string& folder, const std::string& base,
                           std::string* error) {
  if (m_nameSize > kMaxNameSize) {
    if (error) *error = "name size above 260";
    return false;
  }
  m_dirPath = platform::JoinPath(folder, base + "-fl.h");
  m_contentPath = platform::JoinPath(folder, base + "-fl.cnt");
  m_content = std::fopen(m_contentPath.c_str(), "wb");
  if (!m_content) {
    if (error) *error = m_contentPath + ": cannot be created: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool BookStoreWriter::AddRecord(const std::string& name, const ByteString& content,
                                std::string* error) {
  if (!m_content) {
    if (error) *error = "book store not open";
    return false;
  }
  // A name must be shorter than the field so at least one zero byte ends it. An embedded NUL would
  // cut it short. With a 16-byte field, a 15-byte name fits and a 16-byte name is refused.
  if (name.size() >= m_nameSize || name.find('\0') != std::string::npos) {
    if (error) *error = "record name \"" + name + "\" does not fit the " +
                        std::to_string(m_nameSize) + "-byte name field";
    return false;
  }
  // Offsets are stored in 32 bits, so an overflowing record is refused before any of its bytes are
  // written.
  if (m_contentSize + content.size() > UINT32_MAX) {
    if (error) *error = "record \"" + name + "\": the content file would pass 4 GiB";
    return false;
  }
  // The buffer is reused across records; every content byte is XORed with kScrambleKey before
  // writing.
  m_buffer.resize(content.size());
  for (size_t i = 0; i < content.size(); ++i) m_buffer[i] = content[i] ^ kScrambleKey;
  if (!WriteAll(m_content, m_buffer.data(), m_buffer.size())) {
    if (error) *error = m_contentPath + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  // Directory entry: zero-padded name field, then the end offset after this record, then the
  // length. Records of 10 and 5 bytes give (10, 10) and (15, 5); the start is end minus length.
  m_contentSize += content.size();
  size_t at = m_directory.size();
  m_directory.resize(at + m_nameSize, 0);
  std::memcpy(m_directory.data() + at, name.data(), name.size());
  PutLe32(m_directory, static_cast<uint32_t>(m_contentSize));
  PutLe32(m_directory, static_cast<uint32_t>(content.size()));
  ++m_records;
  return true;
}

bool BookStoreWriter::Finish(std::string* error) {
  if (!m_content) {
    if (error) *error = "book store not open";
    return false;
  }
  // The content file is closed first so its errors surface before the directory exists. Clearing
  // m_content stops the destructor closing it again and makes a second Finish fail with "not
  // open".
  bool ok = std::fclose(m_content) == 0;
  m_content = nullptr;
  if (!ok) {
    if (error) *error = m_contentPath + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  // Header: record count field, name size, then up to 259 bytes of header text at offset 8,
  // zero-padded to kStoreHeaderSize.
  std::vector<uint8_t> head;
  PutLe32(head, m_headerCount);
  PutLe32(head, m_nameSize);
  head.resize(kStoreHeaderSize, 0);
  std::memcpy(head.data() + 8, m_headerText.data(), std::min<size_t>(m_headerText.size(), 259));
  FILE* f = std::fopen(m_dirPath.c_str(), "wb");
  if (!f) {
    if (error) *error = m_dirPath + ": cannot be created: " + std::strerror(errno);
    return false;
  }
  ok = WriteAll(f, head.data(), head.size()) && WriteAll(f, m_directory.data(), m_directory.size());
  // The close is attempted even after a failed write so the handle is always released.
  ok = std::fclose(f) == 0 && ok;
  if (!ok && error) *error = m_dirPath + ": cannot be written: " + std::strerror(errno);
  return ok;
}

// ---- Index ------------------------------------------------------------------

VariantMap::VariantMap(const std::vector<std::vector<uint32_t>>& groups) {
  // (slot, group) pairs, each once, in slot then group order.
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  // Groups at or past kMaxVariantGroups are ignored, because kVariantSlotBase plus their number
  // would reach kSlotCount. Code points without a slot are skipped.
  for (uint32_t g = 0; g < groups.size() && g < kMaxVariantGroups; ++g)
    for (uint32_t cp : groups[g]) {
      const int32_t slot = CharSlot(cp);
      if (slot >= 0) pairs.emplace_back(static_cast<uint32_t>(slot), g);
    }
  if (pairs.empty()) return;
  std::sort(pairs.begin(), pairs.end());
  // Removes a (slot, group) pair repeated when a group lists a character more than once.
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  // Offset table: counts go in at slot + 1, then prefix sums make slot s's groups
  // m_groups[m_start[s], m_start[s+1]). Pairs (5,0), (5,3), (7,1) give m_start[6] = 2 and
  // m_start[8] = 3, so slot 5 holds groups {0, 3}. CharSlot never exceeds 84148, so slot + 1 stays
  // in range.
  m_start.assign(kVariantSlotBase + 1, 0);
  for (const auto& [slot, g] : pairs) ++m_start[slot + 1];
  for (uint32_t s = 0; s < kVariantSlotBase; ++s) m_start[s + 1] += m_start[s];
  m_groups.reserve(pairs.size());
  // Pairs are sorted, so each slot's groups come out ascending.
  for (const auto& [slot, g] : pairs) m_groups.push_back(g);
}

// A code point without a slot has no groups.
std::span<const uint32_t> VariantMap::GroupsOf(uint32_t cp) const {
  const int32_t slot = CharSlot(cp);
  return slot < 0 ? std::span<const uint32_t>() : GroupsOfSlot(static_cast<uint32_t>(slot));
}

// One list for every slot, covering both character slots and variant-group slots.
IndexWriter::IndexWriter(const VariantMap* variants) : m_variants(variants), m_lists(kSlotCount) {}

// Each character's position is its own index.
bool IndexWriter::AddRecord(uint32_t record, const std::vector<uint32_t>& codepoints,
                            std::string* error) {
  std::vector<uint32_t> positions(codepoints.size());
  for (uint32_t i = 0; i < positions.size(); ++i) positions[i] = i;
  return AddRecord(record, codepoints, positions, error);
}

bool IndexWriter::AddRecord(uint32_t record, const std::vector<uint32_t>& codepoints,
                            const std::vector<uint32_t>& positions, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "record " + std::to_string(record) + ": " + why;
    return false;
  };
  if (record > kMaxNumber) return fail("record number above 4,194,303");
  // Lists store each record as a difference from the previous one, so record numbers must strictly
  // rise.
  if (m_anyRecord && record <= m_lastRecord) return fail("records must be added in ascending order");
  if (positions.size() != codepoints.size()) return fail("positions and characters differ in number");
  // An empty record records nothing, not even its number.
  if (codepoints.empty()) return true;
  m_scratch.clear();
  for (size_t i = 0; i < codepoints.size(); ++i) {
    int32_t slot = CharSlot(codepoints[i]);
    if (slot < 0) return fail("character " + Hex(codepoints[i]) + " has no slot");
    if (positions[i] > kMaxNumber) return fail("position above 4,194,303");
    if (i && positions[i] <= positions[i - 1]) return fail("positions must increase");
    // The slot goes in the high half and the position in the low half, so sorting the keys groups
    // them by slot.
    m_scratch.push_back(uint64_t{static_cast<uint32_t>(slot)} << 32 | positions[i]);
    if (m_variants) {
      for (uint32_t g : m_variants->GroupsOfSlot(static_cast<uint32_t>(slot))) {
        m_scratch.push_back(uint64_t{kVariantSlotBase + g} << 32 | positions[i]);
        // source starts at kNoSource, then holds the one character slot feeding this group, and
        // becomes kMixed once a second slot feeds it. AliasOf reads it.
        uint32_t& source = m_lists[kVariantSlotBase + g].source;
        if (source == kNoSource)
          source = static_cast<uint32_t>(slot);
        else if (source != static_cast<uint32_t>(slot))
          source = kMixed;
      }
    }
  }
  // By slot, positions ascending within it (positions are unique and were
  // added ascending, so this is the order a stable sort by slot gives).
  std::sort(m_scratch.begin(), m_scratch.end());
  m_positions.resize(3 * m_scratch.size());
  size_t added = 0;
  // Within a slot's run, the first position is stored as is and later ones as differences.
  // Positions 4, 9, 10 are stored as 4, 5, 1.
  for (size_t i = 0; i < m_scratch.size();) {
    const uint32_t slot = static_cast<uint32_t>(m_scratch[i] >> 32);
    uint8_t* const begin = m_positions.data();
    uint8_t* end = begin;
    uint32_t prev = 0;
    size_t j = i;
    for (; j < m_scratch.size() && m_scratch[j] >> 32 == slot; ++j) {
      const uint32_t position = static_cast<uint32_t>(m_scratch[j]);
      end = PutNumber(end, j == i ? position : position - prev);
      prev = position;
    }
    const size_t bytes = static_cast<size_t>(end - begin);
    // The byte count is stored in two bytes. The message names the variant group, or the code
    // point, with -1 clamped to 0.
    if (bytes > 0xFFFF) {
      uint32_t cp = static_cast<uint32_t>(std::max(0, SlotCodePoint(slot)));
      return fail("more than 65,535 position bytes for " +
                  (slot >= kVariantSlotBase ? "variant group " + std::to_string(slot - kVariantSlotBase)
                                            : Hex(cp)));
    }
    List& list = m_lists[slot];
    // Entry: record number (absolute in a list's first entry, otherwise the difference from its
    // last), two-byte little-endian length, then the position bytes.
    uint8_t* const room = list.bytes.Room(5 + bytes);
    uint8_t* h = PutNumber(room, list.any ? record - list.lastRecord : record);
    *h++ = static_cast<uint8_t>(bytes);
    *h++ = static_cast<uint8_t>(bytes >> 8);
    std::memcpy(h, begin, bytes);
    list.bytes.Commit(h + bytes);
    // added feeds the spill budget; m_occurrences counts variant postings as well as character
    // postings.
    added += static_cast<size_t>(h + bytes - room);
    list.lastRecord = record;
    list.any = true;
    m_occurrences += j - i;
    i = j;
  }
  m_anyRecord = true;
  m_lastRecord = record;
  // Spilling happens only after SpillTo, and once the bytes held since the last spill pass the
  // budget.
  if (m_runs && (m_runs->held += added) > m_runs->budget) return Spill(error);
  return true;
}

// Destroying Runs closes and deletes the run file, so resetting m_runs removes it.
IndexWriter::Runs::~Runs() {
  if (file) std::fclose(file);
  if (!path.empty()) std::remove(path.c_str());
}

// Only bytes added after this call count toward the budget.
void IndexWriter::SpillTo(const std::string& path, size_t budget) {
  m_runs = std::make_unique<Runs>();
  m_runs->path = path;
  m_runs->budget = budget;
}

// The run file is opened on the first spill, in "w+b" mode so CopySpilled can read it back.
bool IndexWriter::Spill(std::string* error) {
  Runs& runs = *m_runs;
  if (!runs.file && !(runs.file = std::fopen(runs.path.c_str(), "w+b"))) {
    if (error) *error = runs.path + ": cannot be created: " + std::strerror(errno);
    return false;
  }
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    List& l = m_lists[slot];
    // Each non-empty list becomes one piece. lastRecord is kept, so the next entry's record
    // difference continues across pieces, and concatenating the pieces in spill order with the
    // remaining bytes rebuilds the list.
    if (!l.bytes.size()) continue;
    if (!WriteAll(runs.file, l.bytes.data(), l.bytes.size())) {
      if (error) *error = runs.path + ": cannot be written: " + std::strerror(errno);
      return false;
    }
    runs.pieces.push_back({slot, runs.size, l.bytes.size()});
    runs.size += l.bytes.size();
    l.spilled += l.bytes.size();
    l.bytes = ByteList();
  }
  runs.held = 0;
  return true;
}

bool IndexWriter::CopySpilled(uint32_t slot, FILE* out, std::vector<uint8_t>& buffer,
                              std::string* error) {
  if (!m_lists[slot].spilled) return true;
  Runs& runs = *m_runs;
  // The order is built on the first call. The stable sort keeps each slot's pieces in spill order.
  if (runs.order.empty()) {
    // The pieces by slot, each slot's in run order; slots are asked for ascending.
    runs.order.resize(runs.pieces.size());
    for (uint32_t i = 0; i < runs.order.size(); ++i) runs.order[i] = i;
    std::stable_sort(runs.order.begin(), runs.order.end(),
                     [&](uint32_t a, uint32_t b) { return runs.pieces[a].slot < runs.pieces[b].slot; });
  }
  // next only advances, so slots must be asked for in ascending order, as Write does.
  for (; runs.next < runs.order.size() && runs.pieces[runs.order[runs.next]].slot <= slot; ++runs.next) {
    const Runs::Piece& p = runs.pieces[runs.order[runs.next]];
    // Pieces of slots Write skipped, such as aliased groups, are passed over.
    if (p.slot < slot) continue;
    buffer.resize(p.size);
    if (std::fseek(runs.file, static_cast<long>(p.offset), SEEK_SET) != 0 ||
        std::fread(buffer.data(), 1, p.size, runs.file) != p.size) {
      if (error) *error = runs.path + ": cannot be read back";
      return false;
    }
    // A failed write here leaves error unset; Write then reports the postings file.
    if (!WriteAll(out, buffer.data(), p.size)) return false;
  }
  return true;
}

// A group fed by only one character slot holds exactly that character's entries, so it reuses the
// character's list when that list exists. Sources at or above kVariantSlotBase are not character
// slots and give kNoSource.
uint32_t IndexWriter::AliasOf(uint32_t slot) const {
  const List& l = m_lists[slot];
  if (slot < kVariantSlotBase || l.source >= kVariantSlotBase || !m_lists[l.source].any) return kNoSource;
  return l.source;
}

IndexStats IndexWriter::Stats() const {
  IndexStats s;
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    const List& l = m_lists[slot];
    if (!l.any) continue;
    ++s.slotsUsed;
    if (AliasOf(slot) != kNoSource) continue;
    // Aliased slots count as used but add no bytes or blocks, as in Write. A list of kBlockSize +
    // 1 bytes takes two blocks.
    s.postingBytes += l.spilled + l.bytes.size();
    s.blocks += static_cast<uint32_t>((l.spilled + l.bytes.size() + kBlockSize - 1) / kBlockSize);
  }
  s.occurrences = m_occurrences;
  return s;
}

bool IndexWriter::Write(const std::string& headerPath, const std::string& postingsPath,
                        std::string* error) {
  // A pair file left from an earlier index would describe other lists.
  constexpr std::string_view kHeaderEnd = "-idx.h";
  // "x-idx.h" removes PairFilePath("x"); a path that is only the suffix is left alone.
  if (headerPath.size() > kHeaderEnd.size() && headerPath.ends_with(kHeaderEnd))
    std::remove(PairFilePath(headerPath.substr(0, headerPath.size() - kHeaderEnd.size())).c_str());
  // Unused slots keep kNoList as first block and 0 as last record.
  std::vector<uint32_t> first(kSlotCount, kNoList), last(kSlotCount, 0), chain;
  FILE* m = std::fopen(postingsPath.c_str(), "wb");
  if (!m) {
    if (error) *error = postingsPath + ": cannot be created: " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  static const uint8_t kZeros[kBlockSize] = {};
  std::vector<uint8_t> buffer;
  uint32_t block = 0;
  for (uint32_t slot = 0; slot < kSlotCount && ok; ++slot) {
    const List& l = m_lists[slot];
    if (!l.any) continue;
    if (const uint32_t own = AliasOf(slot); own != kNoSource) {
      // Character slots come first, so the character's list is written.
      first[slot] = first[own];
      last[slot] = last[own];
      continue;
    }
    const uint64_t size = l.spilled + l.bytes.size();
    uint64_t blocks = (size + kBlockSize - 1) / kBlockSize;
    // Keeps every block number below kNoList, which equals UINT32_MAX.
    if (block + blocks > UINT32_MAX - 1) {
      ok = false;
      if (error) *error = "too many posting blocks";
      break;
    }
    first[slot] = block;
    last[slot] = l.lastRecord;
    // Chain indices equal block numbers, because blocks are appended in order. A three-block list
    // at block 7 gives entries 8, 9, kNoList.
    for (uint64_t b = 0; b < blocks; ++b) chain.push_back(b + 1 < blocks ? block + static_cast<uint32_t>(b) + 1 : kNoList);
    // Spilled pieces must come before in-memory bytes for the record differences to chain; zeros
    // then fill out the last block.
    ok = CopySpilled(slot, m, buffer, error) && WriteAll(m, l.bytes.data(), l.bytes.size()) &&
         WriteAll(m, kZeros, blocks * kBlockSize - size);
    block += static_cast<uint32_t>(blocks);
  }
  ok = std::fclose(m) == 0 && ok;
  // errno is saved before m_runs.reset, whose close and remove may change it.
  const int written = errno;
  m_runs.reset();  // removes the run file
  if (!ok) {
    // A message set by an earlier step is kept.
    if (error && error->empty()) *error = postingsPath + ": cannot be written: " + std::strerror(written);
    return false;
  }
  FILE* h = std::fopen(headerPath.c_str(), "wb");
  if (!h) {
    if (error) *error = headerPath + ": cannot be created: " + std::strerror(errno);
    return false;
  }
  // The two unused tables between the first-block and last-record tables.
  std::vector<uint8_t> aux(kLastRecordTableOffset - kSlotCount * 4, 0);
  // The tables are written in the host's byte order, unlike PutLe32.
  ok = WriteAll(h, first.data(), first.size() * 4) && WriteAll(h, aux.data(), aux.size()) &&
       WriteAll(h, last.data(), last.size() * 4) && WriteAll(h, chain.data(), chain.size() * 4);
  ok = std::fclose(h) == 0 && ok;
  if (!ok && error) *error = headerPath + ": cannot be written: " + std::strerror(errno);
  return ok;
}

// ---- Variant file -------------------------------------------------------------

bool WriteVariantFile(const std::string& path, const std::vector<std::vector<uint32_t>>& groups,
                      std::string* error) {
  // One line per group, with uppercase hex code points separated by commas: {0x4E00, 0x5F0C} gives
  // "4E00,5F0C". An empty group gives an empty line.
  std::string text;
  for (const auto& g : groups) {
    for (size_t i = 0; i < g.size(); ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, i ? ",%X" : "%X", g[i]);
      text += buf;
    }
    text += '\n';
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = path + ": cannot be created: " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(f, text.data(), text.size());
  ok = std::fclose(f) == 0 && ok;
  if (!ok && error) *error = path + ": cannot be written: " + std::strerror(errno);
  return ok;
}

// ---- Whole data set -------------------------------------------------------------

bool WriteDataSet(const std::string& folder, const std::vector<PageRecord>& pages,
                  const std::vector<std::vector<uint32_t>>& groups, std::string* error,
                  uint32_t nameSize, const PairOptions& pairOptions) {
  DataSetOptions options;
  options.nameSize = nameSize;
  options.pairs = pairOptions;
  DataSetWriter writer(folder, groups, options);
  if (!writer.Open(error)) return false;
  // The first failing record stops the run before Finish.
  for (const PageRecord& p : pages)
    if (!writer.AddRecord(p.name, p.html, error)) return false;
  return writer.Finish(error);
}

}  // namespace tenseki
