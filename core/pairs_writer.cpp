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
const char* const kPartSuffix[3] = {".n", ".g", ".r"};
}

void PairWriter::RemovePartFiles() {
  for (int i = 0; i < 3; ++i) {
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

uint64_t PairWriter::TableBytes(uint32_t first) const {
  // A table takes at most about this many bytes per position of a character
  // whose pairs it lists (the key, its list and the table's spare room): on
  // the default collection's whole text 8 bytes a position make 303 MB for
  // tables of 248 MB. A larger collection repeats more pairs, so takes fewer.
  constexpr uint64_t kBytesPerPosition = 8;
  const uint32_t f = m_flags[first];
  return m_positions[first] * kBytesPerPosition * (((f & kPairKept) ? 1 : 0) + ((f & kPairGap) ? 1 : 0));
}

uint64_t PairWriter::TableBytes() {
  Plan();
  uint64_t bytes = 0;
  for (uint32_t a = 0; a < kVariantSlotBase; ++a) bytes += TableBytes(a);
  return bytes;
}

uint32_t PairWriter::PlanParts(size_t budget) {
  Plan();
  m_partEnds.clear();
  uint64_t held = 0;
  for (uint32_t a = 0; a < kVariantSlotBase; ++a) {
    const uint64_t bytes = TableBytes(a);
    if (budget && held && held + bytes > budget) {
      m_partEnds.push_back(a);
      held = 0;
    }
    held += bytes;
  }
  m_partEnds.push_back(kSlotCount);
  return static_cast<uint32_t>(m_partEnds.size());
}

void PairWriter::BeginPart(uint32_t part) {
  Plan();
  m_part = part;
  m_from = part ? m_partEnds[part - 1] : 0;
  m_to = m_partEnds[part];
}

bool PairWriter::EndPart(const std::string& indexBase, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    RemovePartFiles();
    return false;
  };
  if (m_partPath.empty()) {
    m_partPath = PairFilePath(indexBase);
    for (int i = 0; i < 3; ++i) {
      const std::string path = m_partPath + kPartSuffix[i];
      m_partFiles[i] = std::fopen(path.c_str(), "w+b");
      if (!m_partFiles[i]) return fail(path + ": cannot be created: " + std::strerror(errno));
    }
  }
  std::vector<std::pair<uint64_t, uint32_t>> chosen[3];
  ChooseLists(chosen);
  for (int i = 0; i < 3; ++i) {
    const PairTable& table = i == 1 ? m_gaps : m_pairs;
    for (const auto& [key, at] : chosen[i])
      if (!WriteAllTo(m_partFiles[i], table.lists[at].bytes.data(), table.lists[at].bytes.size()))
        return fail(m_partPath + kPartSuffix[i] + ": cannot be written: " + std::strerror(errno));
  }
  m_pairs = PairTable();
  m_gaps = PairTable();
  return true;
}

void PairWriter::ChooseLists(std::vector<std::pair<uint64_t, uint32_t>> (&chosen)[3]) {
  // Where absence must mean none every pair is kept; elsewhere the frequent,
  // and the rest in the rare-pair table when it is written.
  chosen[0] = Chosen(m_pairs, PairFile::ListedWhole, m_options.rarePairs ? &chosen[2] : nullptr);
  // Pairs two apart are kept only between kPairGap slots, all of them.
  chosen[1] = Chosen(m_gaps, [](uint32_t, uint32_t) { return true; }, nullptr);
  for (const auto& [key, at] : chosen[2]) {
    const List& list = m_pairs.lists[at];
    m_rareWritten.push_back({static_cast<uint32_t>(key >> 32),
                             static_cast<uint32_t>(key) | static_cast<uint32_t>(list.bytes.size()) << kRareSlotBits |
                                 list.entries << (kRareSlotBits + kRareBytesBits)});
    m_rareBytes += list.bytes.size();
  }
  for (int i = 0; i < 2; ++i) {
    const PairTable& table = i ? m_gaps : m_pairs;
    for (const auto& [key, at] : chosen[i])
      (i ? m_gapsWritten : m_pairsWritten)
          .push_back({key, table.lists[at].entries, static_cast<uint32_t>(table.lists[at].bytes.size())});
  }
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
    Append(table.At(keys[i]), record, static_cast<uint32_t>(j - i));
    i = j;
  }
}

template <class Complete>
std::vector<std::pair<uint64_t, uint32_t>> PairWriter::Chosen(
    const PairTable& table, Complete complete, std::vector<std::pair<uint64_t, uint32_t>>* rare) const {
  std::vector<std::pair<uint64_t, uint32_t>> chosen;
  for (size_t t = 0; t < table.keys.size(); ++t) {
    const uint64_t key = table.keys[t];
    if (key == PairTable::kEmptyKey) continue;
    const uint32_t at = table.values[t];
    const uint32_t a = static_cast<uint32_t>(key >> 32), b = static_cast<uint32_t>(key);
    // A rare list too long for a word of the rare table stays in the directory.
    if (complete(m_flags[a], m_flags[b]) || table.lists[at].entries >= m_options.minPairEntries ||
        (rare && (!FitsRare(table.lists[at]) || a >= kVariantSlotBase || b >= kVariantSlotBase)))
      chosen.emplace_back(key, at);
    else if (rare)
      rare->emplace_back(key, at);
  }
  std::sort(chosen.begin(), chosen.end());
  if (rare) std::sort(rare->begin(), rare->end());
  return chosen;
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
    if (!rest || m_part) continue;
    if (m_slotKept[s]) slots.push_back(s);
    for (uint32_t g : GroupsOf(s))
      if (m_slotKept[kVariantSlotBase + g]) slots.push_back(kVariantSlotBase + g);
  }
  // Counted slot lists: positions per slot in this record.
  std::sort(slots.begin(), slots.end());
  for (size_t i = 0; i < slots.size();) {
    size_t j = i;
    while (j < slots.size() && slots[j] == slots[i]) ++j;
    Append(m_slotLists[slots[i]], record, static_cast<uint32_t>(j - i));
    i = j;
  }
  // Neighbouring pairs of kept characters, then pairs two apart.
  auto addPairs = [&](PairTable& table, size_t apart, uint32_t flag) {
    keys.clear();
    for (size_t i = 0; i + apart < own.size(); ++i) {
      const uint32_t a = own[i], b = own[i + apart];
      if ((m_flags[a] & m_flags[b]) & flag && a >= m_from && a < m_to) keys.push_back(uint64_t{a} << 32 | b);
    }
    AddKeys(table, keys, record);
  };
  if (neighbours) addPairs(m_pairs, 1, kPairKept);
  if (rest) addPairs(m_gaps, 2, kPairGap);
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

  // With parts, each part's lists were chosen as it ended and are in its files.
  const bool parted = !m_partPath.empty();
  std::vector<std::pair<uint64_t, uint32_t>> chosen[3];
  if (!parted) ChooseLists(chosen);
  const auto& pairs = chosen[0];
  const auto& gaps = chosen[1];
  const auto& rare = chosen[2];
  if (m_rareBytes > UINT32_MAX) return fail(indexBase + "-idx.pairs: rare pair lists pass 4 GiB");
  // Each variant group's members: the characters the index adds to its slot.
  std::vector<std::vector<uint32_t>> members(kMaxVariantGroups);
  for (uint32_t s = 0; s < kVariantSlotBase; ++s)
    for (uint32_t g : GroupsOf(s)) members[g].push_back(s);
  std::vector<uint32_t> slots;
  for (uint32_t s = 0; s < kSlotCount; ++s)
    if (m_slotKept[s] && m_slotLists[s].entries) slots.push_back(s);
  uint64_t listBytes = 0;
  std::vector<uint8_t> dir;
  dir.reserve((slots.size() + m_pairsWritten.size() + m_gapsWritten.size()) * kPairEntrySize);
  auto entry = [&](uint32_t k1, uint32_t k2, uint32_t entries, size_t bytes) {
    Put32(dir, k1);
    Put32(dir, k2);
    Put32(dir, static_cast<uint32_t>(listBytes));
    Put32(dir, entries);
    listBytes += bytes;
    return listBytes <= UINT32_MAX;
  };
  for (uint32_t s : slots)
    if (!entry(s, 0, m_slotLists[s].entries, m_slotLists[s].bytes.size()))
      return fail(indexBase + "-idx.pairs: lists pass 4 GiB");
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
  Put32(head, static_cast<uint32_t>(slots.size()));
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
  for (uint32_t s : slots)
    if (ok) ok = WriteAllTo(f, m_slotLists[s].bytes.data(), m_slotLists[s].bytes.size());
  for (const auto& [key, at] : pairs)
    if (ok) ok = WriteAllTo(f, m_pairs.lists[at].bytes.data(), m_pairs.lists[at].bytes.size());
  for (const auto& [key, at] : gaps)
    if (ok) ok = WriteAllTo(f, m_gaps.lists[at].bytes.data(), m_gaps.lists[at].bytes.size());
  // The parts' lists, neighbours then two apart, copied from their files.
  std::vector<uint8_t> buffer(parted ? size_t{1} << 20 : 0);
  auto copyPart = [&](FILE* part) {
    if (!part || !ok) return;
    ok = std::fflush(part) == 0 && std::fseek(part, 0, SEEK_SET) == 0;
    size_t n = 0;
    while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), part)) > 0) ok = WriteAllTo(f, buffer.data(), n);
    ok = ok && !std::ferror(part);
  };
  copyPart(m_partFiles[0]);
  copyPart(m_partFiles[1]);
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
