#include "core/pairs_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/index.h"
#include "core/pairs.h"
#include "core/slots.h"
#include "platform/os/file.h"

namespace tenseki {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

bool WriteAllTo(FILE* f, const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }

}  // namespace

PairWriter::PairWriter(const VariantMap* variants, const PairOptions& options)
    : m_variants(variants && !variants->empty() ? variants : nullptr),
      m_options(options),
      m_records(kSlotCount, 0),
      m_positions(kVariantSlotBase, 0),
      m_stamp(kSlotCount, 0) {}

PairWriter::~PairWriter() { RemovePartFiles(); }

namespace {
const char* const kPartSuffix[4] = {".n", ".g", ".r", ".s"};
}

void PairWriter::RemovePartFiles() {
  for (int i = 0; i < 4; ++i) {
    if (m_partFiles[i]) std::fclose(m_partFiles[i]);
    m_partFiles[i] = nullptr;
  }
  if (!m_partPath.empty()) {
    for (const char* suffix : kPartSuffix) std::remove((m_partPath + suffix).c_str());
    m_partPath.clear();
  }
}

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
    if (slot < 0) continue;
    if (static_cast<uint32_t>(slot) < kVariantSlotBase) ++m_positions[static_cast<uint32_t>(slot)];
    see(static_cast<uint32_t>(slot));
    for (uint32_t g : GroupsOf(static_cast<uint32_t>(slot))) see(kVariantSlotBase + g);
  }
}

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
    m_slotKept[s] = m_records[s] >= m_options.minSlotRecords && m_records[s] > 0;
    if (s >= kVariantSlotBase) continue;
    // Kept and complete go by the character's variant groups as a whole (the
    // largest of them), so a group's rare members are kept with its frequent ones.
    uint32_t group = m_records[s];
    for (uint32_t g : GroupsOf(s)) group = std::max(group, m_records[kVariantSlotBase + g]);
    if (group == 0) continue;
    uint32_t f = 0;
    if (group >= m_options.minPairRecords) {
      f = kPairKept;
      if (group >= m_options.minCompleteRecords) f |= kPairComplete;
      // A rare character's pairs all fit the rare-pair table when there is one.
      if (m_records[s] < m_options.minPairEntries && !m_options.rarePairs) f |= kPairAll;
    }
    if (m_options.minGapRecords && group >= m_options.minGapRecords) f |= kPairGap;
    m_flags[s] = f;
  }
  m_stamp.clear();
  m_stamp.shrink_to_fit();
}

uint64_t PairWriter::TableBytes() {
  // A table takes at most about this many bytes per position of a character
  // whose pairs it lists (the key, its list and the table's spare room). A
  // larger collection repeats more pairs, so takes fewer.
  constexpr uint64_t kBytesPerPosition = 8;
  Plan();
  uint64_t bytes = 0;
  for (uint32_t a = 0; a < kVariantSlotBase; ++a) {
    const uint32_t f = m_flags[a];
    bytes += m_positions[a] * kBytesPerPosition * (((f & kPairKept) ? 1 : 0) + ((f & kPairGap) ? 1 : 0));
  }
  return bytes;
}

void PairWriter::SetBudget(size_t budget, const std::string& indexBase) {
  // Most of it for the neighbouring pairs, the largest table.
  m_budget[0] = budget / 2;
  m_budget[1] = m_budget[2] = budget / 4;
  if (budget && !m_budget[1]) m_budget[0] = m_budget[1] = m_budget[2] = 1;
  for (int kind = 0; kind < 3; ++kind)
    m_runs[kind] = budget ? std::make_unique<ListRuns>(PairFilePath(indexBase) + ".run" + std::to_string(kind)) : nullptr;
}

bool PairWriter::OpenPartFiles(const std::string& indexBase, std::string* error) {
  m_partPath = PairFilePath(indexBase);
  for (int i = 0; i < 4; ++i) {
    const std::string path = m_partPath + kPartSuffix[i];
    m_partFiles[i] = std::fopen(path.c_str(), "w+b");
    if (!m_partFiles[i]) {
      if (error) *error = path + ": cannot be created: " + std::strerror(errno);
      RemovePartFiles();
      return false;
    }
  }
  return true;
}

bool PairWriter::Spill(int kind, std::string* error) {
  if (!m_runs[kind]->BeginRun(error)) return false;
  if (kind == 2) {
    for (uint32_t s = 0; s < kSlotCount; ++s) {
      List& l = m_slotLists[s];
      if (!l.entries) continue;
      if (!m_runs[2]->Add(s, l.entries, l.last, l.bytes.data(), l.bytes.size(), error)) return false;
      l = List();
    }
    m_slotBytes = 0;
    return true;
  }
  PairTable& table = kind ? m_gaps : m_pairs;
  std::vector<std::pair<uint64_t, uint32_t>> order;
  order.reserve(table.lists.size());
  for (size_t t = 0; t < table.keys.size(); ++t)
    if (table.keys[t] != PairTable::kEmptyKey) order.emplace_back(table.keys[t], table.values[t]);
  std::sort(order.begin(), order.end());
  for (const auto& [key, at] : order) {
    const List& l = table.lists[at];
    if (!m_runs[kind]->Add(key, l.entries, l.last, l.bytes.data(), l.bytes.size(), error)) return false;
  }
  // The next run fills the table about as far: its places and list slots are
  // kept (not grown again from empty) unless they alone take half the budget.
  table.lists.clear();
  table.heap = 0;
  if (table.Held() > m_budget[kind] / 2) {
    table = PairTable();
  } else {
    std::fill(table.keys.begin(), table.keys.end(), PairTable::kEmptyKey);
  }
  return true;
}

bool PairWriter::WriteMerged(int kind, uint64_t key, uint32_t entries, const std::vector<uint8_t>& bytes) {
  int file = kind == 2 ? 3 : kind;
  if (kind == 0) {
    const Dest dest = PairDest(key, entries, bytes.size());
    if (dest == Dest::None) return true;
    if (dest == Dest::Rare) {
      NoteRare(key, entries, bytes.size());
      file = 2;
    }
  }
  if (file != 2) {
    std::vector<Written>& written = kind == 0 ? m_pairsWritten : kind == 1 ? m_gapsWritten : m_slotsWritten;
    written.push_back({key, entries, static_cast<uint32_t>(bytes.size())});
  }
  return WriteAllTo(m_partFiles[file], bytes.data(), bytes.size());
}

bool PairWriter::MergeRuns(const std::string& indexBase, std::string* error) {
  for (int kind = 0; kind < 3; ++kind)
    if (!Spill(kind, error)) return false;
  if (!OpenPartFiles(indexBase, error)) return false;
  for (int kind = 0; kind < 3; ++kind) {
    std::string why;
    bool written = true;
    const bool merged = m_runs[kind]->Merge(
        [&](uint64_t key, uint32_t entries, const std::vector<uint8_t>& bytes) {
          return written = WriteMerged(kind, key, entries, bytes);
        },
        &why);
    if (!merged) {
      if (error) *error = written ? why : m_partPath + ": cannot be written: " + std::strerror(errno);
      RemovePartFiles();
      return false;
    }
  }
  return true;
}

PairWriter::Dest PairWriter::PairDest(uint64_t key, uint32_t entries, size_t bytes) const {
  const uint32_t a = static_cast<uint32_t>(key >> 32), b = static_cast<uint32_t>(key);
  const bool rare = m_options.rarePairs;
  // A rare list too long for a word of the rare table stays in the directory.
  if (PairFile::ListedWhole(m_flags[a], m_flags[b]) || entries >= m_options.minPairEntries ||
      (rare && (entries > kRareMaxEntries || bytes > kRareMaxBytes || a >= kVariantSlotBase || b >= kVariantSlotBase)))
    return Dest::Directory;
  return rare ? Dest::Rare : Dest::None;
}

void PairWriter::NoteRare(uint64_t key, uint32_t entries, size_t bytes) {
  m_rareWritten.push_back({static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key) |
                                                               static_cast<uint32_t>(bytes) << kRareSlotBits |
                                                               entries << (kRareSlotBits + kRareBytesBits)});
  m_rareBytes += bytes;
}

void PairWriter::Chosen(std::vector<std::pair<uint64_t, uint32_t>> (&chosen)[3]) const {
  for (size_t t = 0; t < m_pairs.keys.size(); ++t) {
    const uint64_t key = m_pairs.keys[t];
    if (key == PairTable::kEmptyKey) continue;
    const List& l = m_pairs.lists[m_pairs.values[t]];
    switch (PairDest(key, l.entries, l.bytes.size())) {
      case Dest::Directory: chosen[0].emplace_back(key, m_pairs.values[t]); break;
      case Dest::Rare: chosen[2].emplace_back(key, m_pairs.values[t]); break;
      case Dest::None: break;
    }
  }
  // Pairs two apart are kept only between kPairGap slots, all of them.
  for (size_t t = 0; t < m_gaps.keys.size(); ++t)
    if (m_gaps.keys[t] != PairTable::kEmptyKey) chosen[1].emplace_back(m_gaps.keys[t], m_gaps.values[t]);
  for (auto& c : chosen) std::sort(c.begin(), c.end());
}

PairWriter::List& PairWriter::PairTable::At(uint64_t key) {
  // Kept at most three quarters full; grows by doubling.
  if ((lists.size() + 1) * 4 > keys.size() * 3) {
    const size_t capacity = keys.empty() ? size_t{1} << 16 : keys.size() * 2;
    std::vector<uint64_t> newKeys(capacity, kEmptyKey);
    std::vector<uint32_t> newValues(capacity, UINT32_MAX);
    shift = 64 - static_cast<uint32_t>(std::countr_zero(capacity));
    for (size_t t = 0; t < keys.size(); ++t) {
      if (keys[t] == kEmptyKey) continue;
      size_t h = (keys[t] * 0x9E3779B97F4A7C15ull) >> shift;
      while (newKeys[h] != kEmptyKey) h = (h + 1) & (capacity - 1);
      newKeys[h] = keys[t];
      newValues[h] = values[t];
    }
    keys.swap(newKeys);
    values.swap(newValues);
  }
  const size_t mask = keys.size() - 1;
  size_t h = (key * 0x9E3779B97F4A7C15ull) >> shift;
  while (keys[h] != key && keys[h] != kEmptyKey) h = (h + 1) & mask;
  if (keys[h] == kEmptyKey) {
    keys[h] = key;
    values[h] = static_cast<uint32_t>(lists.size());
    lists.emplace_back();
  }
  return lists[values[h]];
}

void PairWriter::AddKeys(PairTable& table, std::vector<uint64_t>& keys, uint32_t record) {
  std::sort(keys.begin(), keys.end());
  for (size_t i = 0; i < keys.size();) {
    size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    List& list = table.At(keys[i]);
    const size_t heap = list.bytes.HeapBytes();
    Append(list, record, static_cast<uint32_t>(j - i));
    table.heap += list.bytes.HeapBytes() - heap;
    i = j;
  }
}

void PairWriter::SmallByteList::Append(const uint8_t* bytes, size_t n) {
  if (m_size + n > (m_capacity ? m_capacity : kInline)) {
    const size_t capacity = std::max<size_t>({m_size + n, size_t{m_capacity} * 2, 2 * kInline});
    void* p = m_capacity ? std::realloc(m_heap, capacity) : std::malloc(capacity);
    if (!p) throw std::bad_alloc();
    if (!m_capacity) std::memcpy(p, m_inline, m_size);
    m_heap = static_cast<uint8_t*>(p);
    m_capacity = static_cast<uint32_t>(capacity);
  }
  std::memcpy((m_capacity ? m_heap : m_inline) + m_size, bytes, n);
  m_size += static_cast<uint32_t>(n);
}

void PairWriter::Append(List& list, uint32_t record, uint32_t count) {
  uint8_t entry[6];
  const uint8_t* end = PutNumber(PutNumber(entry, list.entries ? record - list.last : record), count);
  list.bytes.Append(entry, static_cast<size_t>(end - entry));
  list.last = record;
  ++list.entries;
}

bool PairWriter::AddRecord(uint32_t record, const std::vector<uint32_t>& codepoints,
                           std::string* error, Part part) {
  Plan();
  if (record > kMaxNumber) {
    if (error) *error = "record " + std::to_string(record) + ": record number above 4,194,303";
    return false;
  }
  Scratch& scratch = m_scratch[part == Part::Rest ? 1 : 0];
  std::vector<uint32_t>& own = scratch.own;
  std::vector<uint32_t>& slots = scratch.slots;
  std::vector<uint64_t>& keys = scratch.keys;
  const bool rest = part != Part::Neighbours, neighbours = part != Part::Rest;
  own.clear();
  slots.clear();
  for (uint32_t cp : codepoints) {
    int32_t slot = CharSlot(cp);
    if (slot < 0) {
      if (error) *error = "record " + std::to_string(record) + ": a character without a slot";
      return false;
    }
    const uint32_t s = static_cast<uint32_t>(slot);
    own.push_back(s);
    if (!rest) continue;
    if (m_slotKept[s]) slots.push_back(s);
    for (uint32_t g : GroupsOf(s))
      if (m_slotKept[kVariantSlotBase + g]) slots.push_back(kVariantSlotBase + g);
  }
  // Counted slot lists: positions per slot in this record.
  std::sort(slots.begin(), slots.end());
  for (size_t i = 0; i < slots.size();) {
    size_t j = i;
    while (j < slots.size() && slots[j] == slots[i]) ++j;
    List& list = m_slotLists[slots[i]];
    const size_t held = list.bytes.size();
    Append(list, record, static_cast<uint32_t>(j - i));
    m_slotBytes += list.bytes.size() - held;
    i = j;
  }
  if (rest && m_budget[2] && m_slotBytes > m_budget[2] && !Spill(2, error)) return false;
  // Neighbouring pairs of kept characters, then pairs two apart.
  auto addPairs = [&](PairTable& table, size_t apart, uint32_t flag) {
    keys.clear();
    for (size_t i = 0; i + apart < own.size(); ++i) {
      const uint32_t a = own[i], b = own[i + apart];
      if ((m_flags[a] & m_flags[b]) & flag) keys.push_back(uint64_t{a} << 32 | b);
    }
    AddKeys(table, keys, record);
  };
  if (neighbours) {
    addPairs(m_pairs, 1, kPairKept);
    if (m_budget[0] && m_pairs.Held() > m_budget[0] && !Spill(0, error)) return false;
  }
  if (rest) {
    addPairs(m_gaps, 2, kPairGap);
    if (m_budget[1] && m_gaps.Held() > m_budget[1] && !Spill(1, error)) return false;
  }
  return true;
}

bool PairWriter::Write(const std::string& indexBase, std::string* error) {
  if (!m_planned) PlanCoverage();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Which index this file belongs to.
  uint32_t blocks = 0;
  uint64_t postingsSize = 0, hash = 0;
  if (!IndexIdentityOfFiles(indexBase, blocks, postingsSize, hash))
    return fail(indexBase + "-idx.h / -idx.m: cannot be read back");

  // After spills, the runs are merged into the part files; else the lists
  // are chosen from the tables held.
  const bool spilled = std::any_of(std::begin(m_runs), std::end(m_runs), [](const auto& r) { return r && r->Runs(); });
  if (spilled && !MergeRuns(indexBase, error)) return false;
  const bool parted = !m_partPath.empty();
  std::vector<std::pair<uint64_t, uint32_t>> chosen[3];
  if (!parted) {
    Chosen(chosen);
    for (int i = 0; i < 2; ++i) {
      const PairTable& table = i ? m_gaps : m_pairs;
      for (const auto& [key, at] : chosen[i])
        (i ? m_gapsWritten : m_pairsWritten)
            .push_back({key, table.lists[at].entries, static_cast<uint32_t>(table.lists[at].bytes.size())});
    }
    for (const auto& [key, at] : chosen[2]) NoteRare(key, m_pairs.lists[at].entries, m_pairs.lists[at].bytes.size());
    for (uint32_t s = 0; s < kSlotCount; ++s)
      if (m_slotKept[s] && m_slotLists[s].entries)
        m_slotsWritten.push_back({s, m_slotLists[s].entries, static_cast<uint32_t>(m_slotLists[s].bytes.size())});
  }
  const auto& pairs = chosen[0];
  const auto& gaps = chosen[1];
  const auto& rare = chosen[2];
  if (m_rareBytes > UINT32_MAX) return fail(indexBase + "-idx.pairs: rare pair lists pass 4 GiB");
  // Each variant group's members: the characters the index adds to its slot.
  std::vector<std::vector<uint32_t>> members(kMaxVariantGroups);
  for (uint32_t s = 0; s < kVariantSlotBase; ++s)
    for (uint32_t g : GroupsOf(s)) members[g].push_back(s);
  uint64_t listBytes = 0;
  std::vector<uint8_t> dir;
  dir.reserve((m_slotsWritten.size() + m_pairsWritten.size() + m_gapsWritten.size()) * kPairEntrySize);
  auto entry = [&](uint32_t k1, uint32_t k2, uint32_t entries, size_t bytes) {
    Put32(dir, k1);
    Put32(dir, k2);
    Put32(dir, static_cast<uint32_t>(listBytes));
    Put32(dir, entries);
    listBytes += bytes;
    return listBytes <= UINT32_MAX;
  };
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
  if (!parted)
    for (const Written& w : m_slotsWritten)
      if (ok) ok = WriteAllTo(f, m_slotLists[w.key].bytes.data(), w.bytes);
  for (const auto& [key, at] : pairs)
    if (ok) ok = WriteAllTo(f, m_pairs.lists[at].bytes.data(), m_pairs.lists[at].bytes.size());
  for (const auto& [key, at] : gaps)
    if (ok) ok = WriteAllTo(f, m_gaps.lists[at].bytes.data(), m_gaps.lists[at].bytes.size());
  // The merged lists: slots, neighbours, two apart, copied from their files.
  std::vector<uint8_t> buffer(parted ? size_t{1} << 20 : 0);
  auto copyPart = [&](FILE* part) {
    if (!part || !ok) return;
    ok = std::fflush(part) == 0 && std::fseek(part, 0, SEEK_SET) == 0;
    size_t n = 0;
    while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), part)) > 0) ok = WriteAllTo(f, buffer.data(), n);
    ok = ok && !std::ferror(part);
  };
  if (parted) {
    // Slot lists come first: write order is the directory's.
    std::FILE* slotsFirst[3] = {m_partFiles[3], m_partFiles[0], m_partFiles[1]};
    for (FILE* part : slotsFirst) copyPart(part);
  }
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
    ok = WriteAllTo(f, table.data(), table.size());
    for (const auto& [key, at] : rare)
      if (ok) ok = WriteAllTo(f, m_pairs.lists[at].bytes.data(), m_pairs.lists[at].bytes.size());
    copyPart(m_partFiles[2]);
  }
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(temp.c_str());
    RemovePartFiles();
    return fail(path + ": cannot be written: " + why);
  }
  RemovePartFiles();
  return true;
}

bool WritePairFile(const std::string& indexBase, const std::vector<IndexedText>& texts, int32_t kind,
                   const VariantMap* variants, const PairOptions& options, std::string* error) {
  if (!options.write) return true;
  PairWriter writer(variants, options);
  for (const IndexedText& t : texts) writer.CountRecord(IndexedPart(t, kind));
  for (uint32_t r = 0; r < texts.size(); ++r)
    if (!writer.AddRecord(r, IndexedPart(texts[r], kind), error)) return false;
  return writer.Write(indexBase, error);
}

}  // namespace tenseki
