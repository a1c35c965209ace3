/*
 * Builds one index's pair file in two passes over the same records. CountRecord tallies, per slot
 * and per variant group, how many records hold it and how many positions each character has. Plan
 * (PlanCoverage) turns those counts, after scaling the thresholds to the records seen, into
 * per-character flags and kept slots. AddRecords then appends each record's slot lists and places
 * its pair entries under their first character, either straight into m_entries or, when the budget
 * makes several parts, through per-part buffers in an entry file that is read back one part at a
 * time. WritePartLists sorts each part and streams its lists to the .n/.g/.r part files, and Write
 * assembles the header, directory, lists and rare table under a temporary name before renaming it.
 * The calls must come in this order: CountRecord for every record, then SetBudget, AddRecords and
 * Write.
 */
#include "core/pairs_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/index.h"
#include "core/pairs.h"
#include "core/slots.h"
#include "platform/os/file.h"

namespace tenseki {

namespace {

// Little-endian, lowest byte first: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The low half goes first, so the whole 64-bit value ends up little-endian.
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// An empty buffer counts as written without calling fwrite.
bool WriteAllTo(FILE* f, const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }

// Writes at an absolute offset regardless of the stream's position, resuming after short writes; a
// zero or negative return fails with errno as pwrite left it.
bool WriteAt(int fd, const void* data, size_t n, off_t at) {
  const char* p = static_cast<const char*>(data);
  while (n) {
    const ssize_t done = ::pwrite(fd, p, n, at);
    if (done <= 0) return false;
    p += done;
    at += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

// Same loop as WriteAt; end of file before n bytes fails with errno set to EIO, so callers'
// strerror messages name a cause.
bool ReadAt(int fd, void* data, size_t n, off_t at) {
  char* p = static_cast<char*>(data);
  while (n) {
    const ssize_t done = ::pread(fd, p, n, at);
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    p += done;
    at += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

// Sorts a first character's entries (second slot << shift | record, added
// with records ascending) by second slot, equal slots keeping their order:
// the same order as sorting the values. Two stable passes of a radix sort
// over the slot's 17 bits; short runs by comparison.
void SortBySecond(uint64_t* p, uint64_t* end, uint32_t shift, std::vector<uint64_t>& scratch) {
  const size_t n = static_cast<size_t>(end - p);
  // Either way, equal values (a record holding the same pair more than once) end up adjacent,
  // which WritePartLists relies on when counting them.
  if (n < 256) {
    std::sort(p, end);
    return;
  }
  // The slot is split into a low 9-bit digit and a high 8-bit digit: slot 1000 has low digit 1000
  // & 511 = 488 and high digit 1000 >> 9 = 1.
  constexpr uint32_t kLow = 9, kHigh = 8;  // slots stay below 2^17
  static_assert(kVariantSlotBase <= (1u << (kLow + kHigh)));
  uint32_t low[1u << kLow] = {}, high[1u << kHigh] = {};
  // A single pass fills both histograms.
  for (const uint64_t* q = p; q < end; ++q) {
    const uint32_t slot = static_cast<uint32_t>(*q >> shift);
    ++low[slot & ((1u << kLow) - 1)];
    ++high[slot >> kLow];
  }
  // Turns counts into exclusive prefix sums: {3, 0, 2} becomes {0, 3, 3}, because exchange stores
  // the running start and returns the old count to add.
  auto starts = [](uint32_t* counts, size_t size) {
    uint32_t at = 0;
    for (size_t i = 0; i < size; ++i) at += std::exchange(counts[i], at);
  };
  starts(low, std::size(low));
  starts(high, std::size(high));
  // The scratch buffer only grows, so it is reused across calls.
  if (scratch.size() < n) scratch.resize(n);
  uint64_t* const out = scratch.data();
  // The first pass scatters by low digit into scratch, keeping input order; the second scatters
  // back into p by high digit. The result is ordered by full slot, with input order kept among
  // equal slots.
  for (const uint64_t* q = p; q < end; ++q) out[low[static_cast<uint32_t>(*q >> shift) & ((1u << kLow) - 1)]++] = *q;
  for (const uint64_t* q = out; q < out + n; ++q) p[high[static_cast<uint32_t>(*q >> shift) >> kLow]++] = *q;
}

}  // namespace

// An empty variant map counts as none, so GroupsOf yields nothing. The record counts and stamps
// cover group slots (from kVariantSlotBase) as well as character slots; positions cover character
// slots only.
PairWriter::PairWriter(const VariantMap* variants, const PairOptions& options)
    : m_variants(variants && !variants->empty() ? variants : nullptr),
      m_options(options),
      m_records(kSlotCount, 0),
      m_positions(kVariantSlotBase, 0),
      m_stamp(kSlotCount, 0) {}

// Closes and deletes any working files that a failed or unfinished write left behind.
PairWriter::~PairWriter() {
  RemoveEntryFile();
  RemovePartFiles();
}

namespace {
// Indexed by part file: 0 holds directory neighbour lists, 1 two-apart lists, 2 rare lists, 3
// merged slot runs.
const char* const kPartSuffix[4] = {".n", ".g", ".r", ".s"};

// A working file's name for messages ("" for an anonymous temporary file).
std::string Named(const std::string& path) { return path.empty() ? std::string("a temporary file") : path; }
}  // namespace

// Files from tmpfile disappear when closed; named ones are also deleted, and only while m_partPath
// is set.
void PairWriter::RemovePartFiles() {
  for (int i = 0; i < 4; ++i) {
    if (m_partFiles[i]) std::fclose(m_partFiles[i]);
    m_partFiles[i] = nullptr;
  }
  if (!m_partPath.empty()) {
    for (int i = 0; i < 4; ++i) std::remove(PartPath(i).c_str());
    m_partPath.clear();
  }
}

// The stamp is this record's count plus one, so a slot seen twice in a record adds one to
// m_records but two to m_positions. For "aba", a gets positions +2 and records +1.
void PairWriter::CountRecord(const std::vector<uint32_t>& codepoints) {
  const uint32_t stamp = ++m_counted;
  if (!codepoints.empty()) ++m_withText;
  auto see = [&](uint32_t slot) {
    if (m_stamp[slot] != stamp) {
      m_stamp[slot] = stamp;
      ++m_records[slot];
    }
  };
  for (uint32_t cp : codepoints) {
    int32_t slot = CharSlot(cp);
    // A character without a slot is skipped here, but the second pass refuses any record holding
    // one.
    if (slot < 0) continue;
    if (static_cast<uint32_t>(slot) < kVariantSlotBase) ++m_positions[static_cast<uint32_t>(slot)];
    see(static_cast<uint32_t>(slot));
    // Each of the character's groups counts as its own slot at kVariantSlotBase + g, at most once
    // per record.
    for (uint32_t g : GroupsOf(static_cast<uint32_t>(slot))) see(kVariantSlotBase + g);
  }
}

// The thresholds are meant for forRecords records; for a different count they scale in proportion
// and clamp to at least 1. For example, 10 for 1000 records becomes 2 for 250. minGapRecords
// scales only when nonzero, because 0 turns two-apart pairs off.
void PairWriter::PlanCoverage() {
  m_planned = true;
  if (m_options.forRecords && m_withText != m_options.forRecords) {
    auto scale = [&](uint32_t& v) {
      const uint64_t scaled = uint64_t{v} * m_withText / m_options.forRecords;
      v = static_cast<uint32_t>(std::clamp<uint64_t>(scaled, 1, UINT32_MAX));
    };
    scale(m_options.minPairRecords);
    scale(m_options.minCompleteRecords);
    scale(m_options.minPairEntries);
    scale(m_options.minSlotRecords);
    if (m_options.minGapRecords) scale(m_options.minGapRecords);
  }
  m_flags.assign(kSlotCount, 0);
  m_slotKept.assign(kSlotCount, 0);
  m_slotLists.resize(kSlotCount);
  for (uint32_t s = 0; s < kSlotCount; ++s) {
    // Group slots can be kept for slot lists, but the loop stops before giving them pair flags.
    m_slotKept[s] = m_records[s] >= m_options.minSlotRecords && m_records[s] > 0;
    if (s >= kVariantSlotBase) continue;
    // Kept and complete go by the character's variant groups as a whole (the
    // largest of them), so a group's rare members are kept with its frequent ones.
    uint32_t group = m_records[s];
    for (uint32_t g : GroupsOf(s)) group = std::max(group, m_records[kVariantSlotBase + g]);
    // A character absent from every record, both alone and in its groups, gets no flags.
    if (group == 0) continue;
    uint32_t f = 0;
    if (group >= m_options.minPairRecords) {
      f = kPairKept;
      if (group >= m_options.minCompleteRecords) f |= kPairComplete;
      // A rare character's pairs all fit the rare-pair table when there is one.
      if (m_records[s] < m_options.minPairEntries && !m_options.rarePairs) f |= kPairAll;
    }
    // The gap flag is set independently of kPairKept.
    if (m_options.minGapRecords && group >= m_options.minGapRecords) f |= kPairGap;
    m_flags[s] = f;
  }
  // Stamps are only needed during the first pass.
  m_stamp.clear();
  m_stamp.shrink_to_fit();
}

// Greedily splits the first characters into ranges whose entry need stays within the cap (pair
// budget / 8 entries; budget 0 gives one part). A new part starts when the next character would
// pass the cap, unless the part is still empty, so one oversized character forms a part alone.
// With cap 100 and needs 60, 50, 30, the parts are {0} and {1, 2}.
size_t PairWriter::Parts() {
  Plan();
  if (m_partStarts.empty()) {
    // A first character takes an entry per position for its neighbouring
    // pairs and one for its pairs two apart, where it has them.
    const uint64_t cap = m_pairBudget ? std::max<uint64_t>(1, m_pairBudget / sizeof(uint64_t)) : UINT64_MAX;
    uint64_t held = 0;
    m_partStarts.push_back(0);
    for (uint32_t a = 0; a < kVariantSlotBase; ++a) {
      // m_positions is 64-bit, so the product cannot wrap.
      const uint64_t need = m_positions[a] * (((m_flags[a] & kPairKept) ? 1 : 0) + ((m_flags[a] & kPairGap) ? 1 : 0));
      if (held && held + need > cap) {
        m_partStarts.push_back(a);
        held = 0;
      }
      held += need;
    }
    m_partStarts.push_back(kVariantSlotBase);
  }
  return m_partStarts.size() - 1;
}

// Example: budget 1000 gives 500 for pairs and 250 for slots. A budget of 1 to 3 would make the
// slot budget 0, which means no bound, so both are set to 1. Clearing m_partStarts makes Parts
// recompute.
void PairWriter::SetBudget(size_t budget, const std::string& indexBase) {
  // Half for a part's pair entries, a quarter for the slot lists; the rest
  // is room for the buffers, the sort and the lists being written.
  m_pairBudget = budget / 2;
  m_slotBudget = budget / 4;
  if (budget && !m_slotBudget) m_pairBudget = m_slotBudget = 1;
  m_partStarts.clear();
  m_indexBase = indexBase;
  m_slotRuns = budget ? std::make_unique<ListRuns>(PairFilePath(indexBase) + ".run") : nullptr;
}

std::string PairWriter::PartPath(int file) const {
  return m_partPath.empty() ? std::string() : m_partPath + kPartSuffix[file];
}

// Only file 0 is checked, because all four are opened together. A failure closes and removes any
// that were opened.
bool PairWriter::OpenPartFiles(std::string* error) {
  if (m_partFiles[0]) return true;
  // Beside the index when it is known (not in a small /tmp); else anonymous.
  m_partPath = m_indexBase.empty() ? std::string() : PairFilePath(m_indexBase);
  for (int i = 0; i < 4; ++i) {
    const std::string path = PartPath(i);
    // Opened with "w+b" so Write can read them back.
    m_partFiles[i] = path.empty() ? std::tmpfile() : std::fopen(path.c_str(), "w+b");
    if (!m_partFiles[i]) {
      if (error) *error = Named(path) + ": cannot be created: " + std::strerror(errno);
      RemovePartFiles();
      return false;
    }
  }
  return true;
}

// On failure the buffer is kept and the message goes to m_error.
bool PairWriter::FlushPart(int file) {
  // Written through at once, so that a full disk is reported with the file.
  std::vector<uint8_t>& out = m_partOut[file];
  if (!WriteAllTo(m_partFiles[file], out.data(), out.size()) || std::fflush(m_partFiles[file]) != 0) {
    m_error = Named(PartPath(file)) + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  out.clear();
  return true;
}

// Hands every non-empty list to a new run in slot order, then resets it, which frees its heap
// bytes.
bool PairWriter::SpillSlots(std::string* error) {
  if (!m_slotRuns->BeginRun(error)) return false;
  for (uint32_t s = 0; s < kSlotCount; ++s) {
    List& l = m_slotLists[s];
    if (!l.entries) continue;
    if (!m_slotRuns->Add(s, l.entries, l.last, l.bytes.data(), l.bytes.size(), error)) return false;
    l = List();
  }
  m_slotBytes = 0;
  return true;
}

// Each merged list gets a directory record and its bytes appended to part file 3. `written` tells
// whether a failure came from the write (errno) or from the merge (why).
bool PairWriter::MergeSlotRuns(std::string* error) {
  std::string why;
  bool written = true;
  const bool merged = m_slotRuns->Merge(
      [&](uint64_t key, uint32_t entries, const std::vector<uint8_t>& bytes) {
        m_slotsWritten.push_back({key, entries, static_cast<uint32_t>(bytes.size())});
        return written = WriteAllTo(m_partFiles[3], bytes.data(), bytes.size());
      },
      &why);
  if (!merged) {
    if (error) *error = written ? why : Named(PartPath(3)) + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

// The key holds the first slot in its high half and the second in its low half.
PairWriter::Dest PairWriter::PairDest(uint64_t key, uint32_t entries, size_t bytes) const {
  const uint32_t a = static_cast<uint32_t>(key >> 32), b = static_cast<uint32_t>(key);
  const bool rare = m_options.rarePairs;
  // A rare list too long for a word of the rare table stays in the directory.
  if (PairFile::ListedWhole(m_flags[a], m_flags[b]) || entries >= m_options.minPairEntries ||
      (rare && (entries > kRareMaxEntries || bytes > kRareMaxBytes || a >= kVariantSlotBase || b >= kVariantSlotBase)))
    return Dest::Directory;
  return rare ? Dest::Rare : Dest::None;
}

// Packs the second slot into the low kRareSlotBits, the byte size above it and the entry count
// above that; PairDest has already bounded both. Parts run in ascending first-slot order, so
// m_rareWritten stays sorted by first, as Write's table needs.
void PairWriter::NoteRare(uint64_t key, uint32_t entries, size_t bytes) {
  m_rareWritten.push_back({static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key) |
                                                               static_cast<uint32_t>(bytes) << kRareSlotBits |
                                                               entries << (kRareSlotBits + kRareBytesBits)});
  m_rareBytes += bytes;
}

// Bytes stay inline up to 16. Beyond that, heap capacity is the largest of the size needed, double
// the old capacity and 32: 14 inline bytes plus 6 need a 32-byte malloc.
void PairWriter::SmallByteList::Append(const uint8_t* bytes, size_t n) {
  if (m_size + n > (m_capacity ? m_capacity : kInline)) {
    const size_t capacity = std::max<size_t>({m_size + n, size_t{m_capacity} * 2, 2 * kInline});
    void* p = m_capacity ? std::realloc(m_heap, capacity) : std::malloc(capacity);
    if (!p) throw std::bad_alloc();
    // The inline bytes must be copied before m_heap is set, since it shares storage with them.
    if (!m_capacity) std::memcpy(p, m_inline, m_size);
    m_heap = static_cast<uint8_t*>(p);
    m_capacity = static_cast<uint32_t>(capacity);
  }
  std::memcpy((m_capacity ? m_heap : m_inline) + m_size, bytes, n);
  m_size += static_cast<uint32_t>(n);
}

// The first entry stores the record itself and later ones the gap from the previous, so records
// must arrive ascending: 5, 9, 12 are stored as 5, 4, 3.
void PairWriter::Append(List& list, uint32_t record, uint32_t count) {
  uint8_t entry[6];
  const uint8_t* end = PutNumber(PutNumber(entry, list.entries ? record - list.last : record), count);
  list.bytes.Append(entry, static_cast<size_t>(end - entry));
  list.last = record;
  ++list.entries;
}

// Lays out each part's places from the first-pass positions. Take a part with a (4 positions, kept
// and gap) then b (3, kept only): a's neighbours start at 0, a's two-apart at 4, b's neighbours at
// 8, b's two-apart at 11, for a room of 11.
bool PairWriter::AddRecords(const RecordSource& records, std::string* error, uint32_t* refused) {
  const size_t parts = Parts();
  if (!OpenPartFiles(error)) return false;
  // Each first character's room (the first pass's positions bound it): an
  // entry per position for its neighbouring pairs and for its pairs two apart.
  m_count.assign(2 * size_t{kVariantSlotBase}, 0);
  m_begin.resize(2 * size_t{kVariantSlotBase});
  std::vector<uint64_t> partRoom(parts, 0);
  m_partOf.resize(kVariantSlotBase);
  for (size_t part = 0; part < parts; ++part)
    for (uint32_t a = m_partStarts[part]; a < m_partStarts[part + 1]; ++a) {
      m_partOf[a] = static_cast<uint32_t>(part);
      for (uint32_t gap = 0; gap < 2; ++gap) {
        m_begin[2 * a + gap] = partRoom[part];
        if (m_flags[a] & (gap ? kPairGap : kPairKept)) partRoom[part] += m_positions[a];
      }
    }
  // One part: the entries go straight to their places. Several: to the
  // part's stretch of a file beside the index, a buffer at a time, each part
  // then read back and placed alone.
  m_spread = parts > 1;
  m_error.clear();
  // UINT32_MAX means no record is at fault.
  m_refused = UINT32_MAX;
  // Prefers a message set deeper (m_error) over the one passed in.
  auto failed = [&](const std::string& why) {
    if (error) *error = !m_error.empty() ? m_error : why;
    if (refused) *refused = m_refused;
    RemoveEntryFile();
    return false;
  };
  if (!m_spread) {
    m_entries.resize(partRoom[0]);
  } else {
    m_entryPath = m_partPath.empty() ? std::string() : m_partPath + ".e";
    m_entryFile = m_entryPath.empty() ? std::tmpfile() : std::fopen(m_entryPath.c_str(), "w+b");
    if (!m_entryFile) return failed(Named(m_entryPath) + ": cannot be created: " + std::strerror(errno));
    // A part's buffer never exceeds its room, so small parts take little memory.
    constexpr uint64_t kBuffer = 8192;  // entries per part held before a write
    m_spreadStart.assign(parts + 1, 0);
    m_bufferAt.assign(parts + 1, 0);
    for (size_t part = 0; part < parts; ++part) {
      m_spreadStart[part + 1] = m_spreadStart[part] + partRoom[part];
      m_bufferAt[part + 1] = m_bufferAt[part] + std::min(kBuffer, partRoom[part]);
    }
    m_buffer.resize(m_bufferAt[parts]);
    m_bufferFill.assign(parts, 0);
    m_spreadWritten.assign(parts, 0);
  }
  std::string why;
  const bool read = records(
      [&](uint32_t record, const std::vector<uint32_t>& codepoints) { return AddRecord(record, codepoints); }, &why);
  if (!read) return failed(why);
  // Leftover buffered entries are flushed; then m_entries is sized once, to the largest part, and
  // reused for every part.
  if (m_spread) {
    // Room for the largest part, taken once.
    uint64_t largest = 0;
    for (size_t part = 0; part < parts; ++part) {
      if (!FlushSpread(part)) return failed(m_error);
      largest = std::max(largest, m_spreadWritten[part]);
    }
    m_buffer = std::vector<uint64_t>();
    m_entries = std::vector<uint64_t>(largest);
  }
  // With one part, the m_begin layout from above still holds; with several, ReadSpread rebuilds it
  // per part.
  for (size_t part = 0; part < parts; ++part) {
    m_from = m_partStarts[part];
    m_to = m_partStarts[part + 1];
    if ((m_spread && !ReadSpread(part)) || !WritePartLists()) return failed(m_error);
  }
  RemoveEntryFile();
  m_entries = std::vector<uint64_t>();
  m_sortScratch = std::vector<uint64_t>();
  return true;
}

void PairWriter::RemoveEntryFile() {
  if (m_entryFile) std::fclose(m_entryFile);
  m_entryFile = nullptr;
  if (!m_entryPath.empty()) std::remove(m_entryPath.c_str());
  m_entryPath.clear();
}

// Appends the buffer at the part's stretch start plus what is already written, so each stretch
// stays in record order.
bool PairWriter::FlushSpread(size_t part) {
  const uint64_t* from = m_buffer.data() + m_bufferAt[part];
  const size_t bytes = m_bufferFill[part] * sizeof(uint64_t);
  const off_t at = static_cast<off_t>((m_spreadStart[part] + m_spreadWritten[part]) * sizeof(uint64_t));
  if (!WriteAt(fileno(m_entryFile), from, bytes, at)) {
    m_error = Named(m_entryPath) + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  m_spreadWritten[part] += m_bufferFill[part];
  m_bufferFill[part] = 0;
  return true;
}

// Rebuilds m_begin from the actual counts, so places pack into m_entries. Entries are read in
// chunks of 2^17 (1 MiB), and each one's place relative to the part start (2 * (a - start) + gap)
// is taken from above kPlaceShift and stripped.
bool PairWriter::ReadSpread(size_t part) {
  // Places from the counts: the part's entries per first character.
  size_t at = 0;
  for (size_t i = 2 * size_t{m_from}; i < 2 * size_t{m_to}; ++i) {
    m_begin[i] = at;
    at += m_count[i];
  }
  // In record order as written; each entry to its first character's place.
  std::vector<size_t> next(m_begin.begin() + 2 * m_from, m_begin.begin() + 2 * m_to);
  std::vector<uint64_t> chunk(size_t{1} << 17);
  for (uint64_t done = 0; done < m_spreadWritten[part];) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), m_spreadWritten[part] - done));
    const off_t at = static_cast<off_t>((m_spreadStart[part] + done) * sizeof(uint64_t));
    if (!ReadAt(fileno(m_entryFile), chunk.data(), n * sizeof(uint64_t), at)) {
      m_error = Named(m_entryPath) + ": cannot be read: " + std::strerror(errno);
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint64_t v = chunk[i];
      m_entries[next[v >> kPlaceShift]++] = v & ((uint64_t{1} << kPlaceShift) - 1);
    }
    done += n;
  }
  return true;
}

// Sorting gathers a record's repeated slots, so each run's length is that slot's position count:
// [7, 3, 7] gives 3 with count 1 and 7 with count 2. Exceeding a nonzero slot budget spills the
// lists as a run.
bool PairWriter::AddSlots(uint32_t record) {
  m_slots.clear();
  for (uint32_t s : m_own) {
    if (m_slotKept[s]) m_slots.push_back(s);
    for (uint32_t g : GroupsOf(s))
      if (m_slotKept[kVariantSlotBase + g]) m_slots.push_back(kVariantSlotBase + g);
  }
  // Counted slot lists: positions per slot in this record.
  std::sort(m_slots.begin(), m_slots.end());
  for (size_t i = 0; i < m_slots.size();) {
    size_t j = i;
    while (j < m_slots.size() && m_slots[j] == m_slots[i]) ++j;
    List& list = m_slotLists[m_slots[i]];
    const size_t held = list.bytes.size();
    Append(list, record, static_cast<uint32_t>(j - i));
    m_slotBytes += list.bytes.size() - held;
    i = j;
  }
  return !(m_slotBudget && m_slotBytes > m_slotBudget) || SpillSlots(&m_error);
}

bool PairWriter::AddRecord(uint32_t record, const std::vector<uint32_t>& codepoints) {
  auto fail = [&](const char* why) {
    m_error = "record " + std::to_string(record) + why;
    m_refused = record;
    return false;
  };
  // A record must fit in kRecordBits bits of an entry.
  if (record > kMaxNumber) return fail(": record number above 4,194,303");
  m_own.resize(codepoints.size());
  for (size_t i = 0; i < codepoints.size(); ++i) {
    const int32_t slot = CharSlot(codepoints[i]);
    if (slot < 0) return fail(": a character without a slot");
    m_own[i] = static_cast<uint32_t>(slot);
  }
  if (!AddSlots(record)) {
    m_refused = record;
    return false;
  }
  // Neighbouring pairs of kept characters and pairs two apart, each an entry
  // under its first character.
  const uint32_t* own = m_own.data();
  const size_t n = m_own.size();
  const uint32_t* flags = m_flags.data();
  auto add = [&](uint32_t a, uint32_t gap, uint32_t b) {
    const size_t i = 2 * size_t{a} + gap;
    // Reaching the first-pass position count means this text holds more occurrences than counted.
    // The record is refused rather than overrunning its room.
    if (m_count[i] == m_positions[a]) return fail(": its text differs from the first pass");
    const uint64_t entry = uint64_t{b} << kRecordBits | record;
    if (!m_spread) {
      m_entries[m_begin[i] + m_count[i]++] = entry;
      return true;
    }
    ++m_count[i];
    const uint32_t part = m_partOf[a];
    uint64_t& fill = m_bufferFill[part];
    // In the entry file, the value also carries its place relative to the part start above
    // kPlaceShift.
    m_buffer[m_bufferAt[part] + fill++] = uint64_t{i - 2 * size_t{m_partStarts[part]}} << kPlaceShift | entry;
    // A full buffer is flushed.
    return fill < m_bufferAt[part + 1] - m_bufferAt[part] || FlushSpread(part);
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    const uint32_t a = own[i];
    const uint32_t f = flags[a];
    // A neighbour pair needs kPairKept on both characters and a two-apart pair needs kPairGap on
    // both, which the AND of their flags checks.
    if (((f & flags[own[i + 1]]) & kPairKept) && !add(a, 0, own[i + 1])) return false;
    if (i + 2 < n && ((f & flags[own[i + 2]]) & kPairGap) && !add(a, 1, own[i + 2])) return false;
  }
  return true;
}

// After sorting, each run of equal second slots forms one list, and equal values within it are one
// record counted. Records 4, 4, 9 become (4, 2) and (5, 1).
bool PairWriter::WritePartLists() {
  std::vector<uint8_t> list;
  for (uint32_t a = m_from; a < m_to; ++a)
    for (uint32_t gap = 0; gap < 2; ++gap) {
      const size_t i = 2 * size_t{a} + gap;
      uint64_t* p = m_entries.data() + m_begin[i];
      uint64_t* const end = p + m_count[i];
      // By second character; a pair's records stay ascending, a record
      // once per time the pair stands in it.
      SortBySecond(p, end, kRecordBits, m_sortScratch);
      while (p < end) {
        const uint32_t b = static_cast<uint32_t>(*p >> kRecordBits);
        list.clear();
        uint32_t entries = 0, last = 0;
        for (; p < end && static_cast<uint32_t>(*p >> kRecordBits) == b; ++entries) {
          const uint64_t v = *p;
          // The mask drops the second slot's low bits that the 32-bit cast keeps.
          const uint32_t record = static_cast<uint32_t>(v) & kMaxNumber;
          uint32_t count = 0;
          for (; p < end && *p == v; ++p) ++count;
          uint8_t entry[6];
          list.insert(list.end(), entry, PutNumber(PutNumber(entry, entries ? record - last : record), count));
          last = record;
        }
        const uint64_t key = uint64_t{a} << 32 | b;
        // All two-apart lists go to file 1 and the directory.
        int file = 1;
        if (gap) {
          m_gapsWritten.push_back({key, entries, static_cast<uint32_t>(list.size())});
        } else {
          switch (PairDest(key, entries, list.size())) {
            case Dest::Directory:
              m_pairsWritten.push_back({key, entries, static_cast<uint32_t>(list.size())});
              file = 0;
              break;
            case Dest::Rare:
              NoteRare(key, entries, list.size());
              file = 2;
              break;
            // Here continue resumes the while loop, dropping the list.
            case Dest::None: continue;
          }
        }
        std::vector<uint8_t>& out = m_partOut[file];
        out.insert(out.end(), list.begin(), list.end());
        // A part file's buffer is written out once it reaches 1 MiB.
        if (out.size() >= (size_t{1} << 20) && !FlushPart(file)) return false;
      }
    }
  return true;
}

bool PairWriter::Write(const std::string& indexBase, std::string* error) {
  Plan();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Which index this file belongs to.
  uint32_t blocks = 0;
  uint64_t postingsSize = 0, hash = 0;
  if (!IndexIdentityOfFiles(indexBase, blocks, postingsSize, hash))
    return fail(indexBase + "-idx.h / -idx.m: cannot be read back");

  // The slot lists: merged from their runs into a part file after spills,
  // else held whole. The pair lists are in the part files.
  if (!OpenPartFiles(error)) return false;
  // After any spill, the lists still in memory become one last run before the merge; otherwise
  // kept lists are listed from memory in slot order.
  const bool spilled = m_slotRuns && m_slotRuns->Runs();
  if (spilled) {
    if (!SpillSlots(error) || !MergeSlotRuns(error)) {
      RemovePartFiles();
      return false;
    }
  } else {
    for (uint32_t s = 0; s < kSlotCount; ++s)
      if (m_slotKept[s] && m_slotLists[s].entries)
        m_slotsWritten.push_back({s, m_slotLists[s].entries, static_cast<uint32_t>(m_slotLists[s].bytes.size())});
  }
  for (int file = 0; file < 3; ++file)
    if (!FlushPart(file)) {
      RemovePartFiles();
      return fail(m_error);
    }
  // The rare byte total is stored in 32 bits.
  if (m_rareBytes > UINT32_MAX) return fail(indexBase + "-idx.pairs: rare pair lists pass 4 GiB");
  // Each variant group's members: the characters the index adds to its slot.
  std::vector<std::vector<uint32_t>> members(kMaxVariantGroups);
  for (uint32_t s = 0; s < kVariantSlotBase; ++s)
    for (uint32_t g : GroupsOf(s)) members[g].push_back(s);
  uint64_t listBytes = 0;
  std::vector<uint8_t> dir;
  dir.reserve((m_slotsWritten.size() + m_pairsWritten.size() + m_gapsWritten.size()) * kPairEntrySize);
  // Each directory record holds two keys, the list's offset among all lists, and its entries.
  // Offsets run through slots, neighbours and two-apart in that order, matching the copy order
  // below, and fail once the total passes 32 bits.
  auto entry = [&](uint32_t k1, uint32_t k2, uint32_t entries, size_t bytes) {
    Put32(dir, k1);
    Put32(dir, k2);
    Put32(dir, static_cast<uint32_t>(listBytes));
    Put32(dir, entries);
    listBytes += bytes;
    return listBytes <= UINT32_MAX;
  };
  // Slot lists use the slot as their first key and 0 as their second.
  for (const Written& w : m_slotsWritten)
    if (!entry(static_cast<uint32_t>(w.key), 0, w.entries, w.bytes)) return fail(indexBase + "-idx.pairs: lists pass 4 GiB");
  for (const auto* written : {&m_pairsWritten, &m_gapsWritten})
    for (const Written& w : *written)
      if (!entry(static_cast<uint32_t>(w.key >> 32), static_cast<uint32_t>(w.key), w.entries, w.bytes))
        return fail(indexBase + "-idx.pairs: lists pass 4 GiB");

  std::vector<uint8_t> head;
  head.insert(head.end(), kPairFileMagic, kPairFileMagic + 8);
  Put32(head, m_options.rarePairs ? kPairFileVersion : kPairFileVersionPlain);
  Put32(head, blocks);
  Put64(head, postingsSize);
  Put64(head, hash);
  Put32(head, static_cast<uint32_t>(m_slotsWritten.size()));
  Put32(head, static_cast<uint32_t>(m_pairsWritten.size()));
  Put64(head, listBytes);
  uint32_t memberCount = 0;
  for (const auto& m : members) memberCount += static_cast<uint32_t>(m.size());
  Put32(head, memberCount);
  Put32(head, m_options.minPairRecords);
  Put32(head, m_options.minCompleteRecords);
  Put32(head, m_options.minPairEntries);
  Put32(head, static_cast<uint32_t>(m_gapsWritten.size()));
  Put32(head, m_options.minGapRecords);
  Put32(head, static_cast<uint32_t>(m_rareWritten.size()));
  Put32(head, static_cast<uint32_t>(m_rareBytes));
  // After the per-slot flags come member offsets (groups + 1 values) and then the members: groups
  // of 2 and 3 give 0, 2, 5 and then five slots.
  for (uint32_t s = 0; s < kSlotCount; ++s) Put32(head, m_flags[s]);
  uint32_t at = 0;
  for (const auto& m : members) {
    Put32(head, at);
    at += static_cast<uint32_t>(m.size());
  }
  Put32(head, at);
  for (const auto& m : members)
    for (uint32_t s : m) Put32(head, s);

  // Written under a temporary name and renamed: a reader never sees half a file.
  const std::string path = PairFilePath(indexBase), temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return fail(path + ": cannot be created: " + std::strerror(errno));
  bool ok = WriteAllTo(f, head.data(), head.size()) && WriteAllTo(f, dir.data(), dir.size());
  // The lists in the directory's order: slots, neighbours, two apart.
  std::vector<uint8_t> buffer(size_t{1} << 20);
  // Flushes and rewinds the part file, then copies it in 1 MiB chunks; it does nothing once a step
  // has failed.
  auto copyPart = [&](FILE* part) {
    if (!part || !ok) return;
    ok = std::fflush(part) == 0 && std::fseek(part, 0, SEEK_SET) == 0;
    size_t n = 0;
    while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), part)) > 0) ok = WriteAllTo(f, buffer.data(), n);
    ok = ok && !std::ferror(part);
  };
  if (spilled) {
    copyPart(m_partFiles[3]);
  } else {
    for (const Written& w : m_slotsWritten)
      if (ok) ok = WriteAllTo(f, m_slotLists[w.key].bytes.data(), w.bytes);
  }
  copyPart(m_partFiles[0]);
  copyPart(m_partFiles[1]);
  // For each first slot a up to kVariantSlotBase inclusive, the table holds the index of the first
  // rare pair with first ≥ a, so a's pairs are entries a to a + 1. It then holds the words, then
  // the byte offset of pair j at each multiple of kRareMark.
  if (m_options.rarePairs && ok) {
    // The rare-pair table: where each first slot's pairs start, their words,
    // a running offset per kRareMark pairs, then the lists.
    std::vector<uint8_t> table;
    table.reserve((size_t{kVariantSlotBase} + 1 + 2 * m_rareWritten.size()) * 4);
    size_t i = 0;
    for (uint32_t a = 0; a <= kVariantSlotBase; ++a) {
      while (i < m_rareWritten.size() && m_rareWritten[i].first < a) ++i;
      Put32(table, static_cast<uint32_t>(i));
    }
    for (const RareWritten& r : m_rareWritten) Put32(table, r.word);
    uint32_t offset = 0;
    for (size_t j = 0; j < m_rareWritten.size(); ++j) {
      if (j % kRareMark == 0) Put32(table, offset);
      offset += (m_rareWritten[j].word >> kRareSlotBits) & kRareMaxBytes;
    }
    ok = ok && WriteAllTo(f, table.data(), table.size());
    copyPart(m_partFiles[2]);
  }
  // fclose is always called, even after a failure, so the stream is closed.
  ok = std::fclose(f) == 0 && ok;
  // The final path is replaced only when every step succeeded. errno is captured before remove can
  // change it.
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(temp.c_str());
    RemovePartFiles();
    return fail(path + ": cannot be written: " + why);
  }
  RemovePartFiles();
  return true;
}

// Holds everything in memory: budget 0 gives one part and no spills. The same texts are read in
// both passes, and with options.write off nothing is written and the call succeeds.
bool WritePairFile(const std::string& indexBase, const std::vector<IndexedText>& texts, int32_t kind,
                   const VariantMap* variants, const PairOptions& options, std::string* error) {
  if (!options.write) return true;
  PairWriter writer(variants, options);
  for (const IndexedText& t : texts) writer.CountRecord(IndexedPart(t, kind));
  writer.SetBudget(0, indexBase);
  const bool added = writer.AddRecords(
      [&](const PairWriter::RecordVisitor& visit, std::string*) {
        for (uint32_t r = 0; r < texts.size(); ++r)
          if (!visit(r, IndexedPart(texts[r], kind))) return false;
        return true;
      },
      error);
  return added && writer.Write(indexBase, error);
}

}  // namespace tenseki
