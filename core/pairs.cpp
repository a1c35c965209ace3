/*
 * Reads the pair file beside a search index. Open maps it and checks the magic, the version, and
 * that the block count, postings size and a hash of the index's tables match the given index. It
 * then requires an exact file size and sets pointers into the slot-flag and variant-group tables,
 * the three sorted directories and, in version 3, the rare-pair table. FindPair, FindGap and
 * FindSlot binary-search a directory on a key of two slots and return a PairList whose bounds
 * ListAt has checked; FindPair falls back to the rare-pair table. PairListCursor and
 * DecodePairList turn a list into ascending records and counts, with batch paths for one-byte
 * numbers.
 */
#include "core/pairs.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/coding.h"

namespace tenseki {

namespace {

// Reads four bytes at any alignment, in the machine's byte order; memcpy avoids the undefined
// behaviour of dereferencing an unaligned cast pointer.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Four independent lanes, so the mixing of one word does not wait for the last.
struct TableHasher {
  // Fixed starting values; changing them changes every hash, so Open's identity check would then
  // refuse every existing pair file.
  uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                      0x082EFA98EC4E6C89ull};
  // Xors the word in, multiplies by an odd constant and folds the high bits down, so each word's
  // bits spread over the lane.
  static uint64_t Mix(uint64_t h, uint64_t w) {
    h ^= w;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 31);
  }
  // Whole 32-byte rounds feed eight bytes to each lane; leftover 4-byte words go into lane 0; n
  // goes into lane 1, so the hash depends on where each table ends and not only on the joined
  // bytes. Example: n = 10 words is 40 bytes, so one round, then two words into lane 0.
  void Add(const uint32_t* words, uint64_t n) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(words);
    const uint64_t bytes = n * 4;
    uint64_t at = 0;
    for (; at + 32 <= bytes; at += 32)
      for (int k = 0; k < 4; ++k) lane[k] = Mix(lane[k], Load64(p + at + 8 * k));
    for (; at < bytes; at += 4) lane[0] = Mix(lane[0], Load32(p + at));
    lane[1] = Mix(lane[1], n);
  }
  // Folds the lanes into one value in order, so swapping two lanes' contents changes the result.
  uint64_t Final() const {
    uint64_t h = 0;
    for (uint64_t l : lane) h = Mix(h, l);
    return h;
  }
};

}  // namespace

// Example: base "books" gives "books-idx.pairs".
std::string PairFilePath(const std::string& indexBase) { return indexBase + "-idx.pairs"; }

// Both slot tables always span kSlotCount words. The chain is hashed only when there are blocks.
// The postings size goes into lane 2, so a postings file of another size gives another identity.
uint64_t IndexTablesHash(const uint32_t* firstBlock, const uint32_t* lastRecord,
                         const uint32_t* chain, uint32_t blocks, uint64_t postingsSize) {
  TableHasher h;
  h.Add(firstBlock, kSlotCount);
  h.Add(lastRecord, kSlotCount);
  if (blocks) h.Add(chain, blocks);
  h.lane[2] = TableHasher::Mix(h.lane[2], postingsSize);
  return h.Final();
}

// On false the outputs may be left partly or wholly unset: blocks and tablesHash are written only
// on success, and postingsSize only once the postings file has opened.
bool IndexIdentityOfFiles(const std::string& indexBase, uint32_t& blocks, uint64_t& postingsSize,
                          uint64_t& tablesHash) {
  // Mapped and hashed in place, as the reader holds the tables.
  platform::MappedFile header;
  IndexHeaderView view;
  if (!header.Map(indexBase + "-idx.h") || !view.Attach(header.Data(), header.Size(), {}, nullptr) ||
      view.PartialChainEntry())
    return false;
  platform::File postings;
  if (!postings.Open(indexBase + "-idx.m")) return false;
  // A failing size query throws platform::FileException; it is turned into false here rather than
  // passed to the caller.
  try {
    postingsSize = postings.Size();
  } catch (const platform::FileException&) {
    return false;
  }
  blocks = view.Blocks();
  tablesHash = IndexTablesHash(view.FirstBlocks(), view.LastRecords(), view.Chain(), blocks, postingsSize);
  return true;
}

// Each entry is a delta and then a count, as GetNumber reads them. The first delta is the record
// itself; later deltas must be nonzero and add to the previous record, so records strictly ascend.
// Example: (5, 2), (3, 1) give records 5 and 8 with counts 2 and 1. Once bad is set, or no entries
// are left, every later call returns false.
bool PairListCursor::Next() {
  if (left == 0 || bad) return false;
  uint32_t delta, n;
  if (!GetNumber(p, end, delta) || !GetNumber(p, end, n) || n == 0 ||
      (started && (delta == 0 || record + delta < record))) {
    bad = true;
    return false;
  }
  record = started ? record + delta : delta;
  if (record > kMaxNumber) {  // past the last record number the format has
    bad = true;
    return false;
  }
  count = n;
  started = true;
  --left;
  return true;
}

namespace {

// True when one of the eight bytes of w is zero.
inline bool HasZeroByte(uint64_t w) {
  // Subtracting 1 from each byte sets a byte's top bit if it was zero (through the borrow) or
  // above 0x80; masking with ~w drops the bytes that already had their top bit. Example: a zero
  // low byte becomes 0xFF while ~w keeps its top bit, so the result is nonzero.
  return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0;
}

// Decodes entries after the first while eight bytes are at hand into rec/cnt,
// leaving the cursor past them; returns the entries written. Eight one-byte
// numbers (none zero) make four entries at once; otherwise one entry is read
// from the bytes at hand. An entry the checks would refuse is left to the
// cursor, which refuses it.
template <bool kCounts>
size_t DecodeAtHand(PairListCursor& c, uint32_t* rec, uint32_t* cnt) {
  // Works on locals and writes them back at the end. When the loop stops at an entry it refuses,
  // the cursor then stands just before that entry, and Next reads it and sets bad.
  const uint8_t* p = c.p;
  const uint8_t* const end = c.end;
  uint32_t left = c.left, r = c.record;
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
#endif
  // Both paths load eight bytes before they know an entry's length. The last few bytes of a list
  // are therefore always left to Next.
  while (left > 0 && end - p >= 8) {
#if defined(__SSE2__)
    // Sixteen one-byte numbers (none zero) make eight entries at once. The
    // record is carried in a register; each step adds at most 8 * 127, so
    // `safe` steps cannot pass the largest record number.
    if (left >= 8 && end - p >= 16) {
      // If not one batch was taken (p == from), control falls through to the eight-byte path
      // instead of retrying here forever.
      const uint8_t* const from = p;
      // Example: r = kMaxNumber - 2000 gives safe = 1, so one batch adds at most 1016; with r
      // closer than 1016 to the limit, safe is 0 and the per-entry paths, which check every
      // record, take over.
      size_t safe = (kMaxNumber - r) / (8 * 127);
      __m128i rv = _mm_set1_epi32(static_cast<int>(r));
      for (; safe > 0 && left >= 8 && end - p >= 16; --safe) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Proceeds only when no byte has its top bit set and none is zero, that is sixteen
        // one-byte numbers.
        if ((_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) != 0) break;
        // The bytes alternate delta, count, so the low byte of each 16-bit lane is a delta and the
        // high byte a count.
        const __m128i deltas = _mm_and_si128(v, low), ns = _mm_srli_epi16(v, 8);
        // Running sums of the deltas, four lanes at a time.
        __m128i a = _mm_unpacklo_epi16(deltas, zero), b = _mm_unpackhi_epi16(deltas, zero);
        // Two shift-and-add steps make running sums within each group of four. Example: deltas 1,
        // 2, 3, 4 become 1, 3, 5, 7 and then 1, 3, 6, 10.
        a = _mm_add_epi32(a, _mm_slli_si128(a, 4));
        a = _mm_add_epi32(a, _mm_slli_si128(a, 8));
        b = _mm_add_epi32(b, _mm_slli_si128(b, 4));
        b = _mm_add_epi32(b, _mm_slli_si128(b, 8));
        // Adds the record before the batch to the first four sums.
        a = _mm_add_epi32(a, rv);
        // The last four continue from entry four's record, held in a's top lane.
        b = _mm_add_epi32(b, _mm_shuffle_epi32(a, 0xFF));
        // Broadcasts entry eight's record into every lane for the next batch.
        rv = _mm_shuffle_epi32(b, 0xFF);
        // Room is there because DecodePairList sizes rec to half the remaining bytes, and each
        // batch takes sixteen bytes for eight entries.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rec + k), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rec + k + 4), b);
        if constexpr (kCounts) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(cnt + k), _mm_unpacklo_epi16(ns, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(cnt + k + 4), _mm_unpackhi_epi16(ns, zero));
        }
        k += 8;
        p += 16;
        left -= 8;
      }
      // Every lane holds the same record, so lane 0 is read.
      r = static_cast<uint32_t>(_mm_cvtsi128_si32(rv));
      if (p != from) continue;
    }
#endif
    // Eight one-byte numbers (none zero) make four entries.
    uint64_t w;
    std::memcpy(&w, p, 8);
    // Same test on eight bytes: bytes 0, 2, 4 and 6 are the deltas and 1, 3, 5 and 7 the counts,
    // taken out by shifts.
    if (left >= 4 && (w & 0x8080808080808080ull) == 0 && !HasZeroByte(w)) {
      const uint32_t r0 = r + static_cast<uint32_t>(w & 0x7F);
      const uint32_t r1 = r0 + static_cast<uint32_t>((w >> 16) & 0x7F);
      const uint32_t r2 = r1 + static_cast<uint32_t>((w >> 32) & 0x7F);
      const uint32_t r3 = r2 + static_cast<uint32_t>((w >> 48) & 0x7F);
      // The deltas are positive, so r3 is the largest of the four and the only one that needs
      // checking; if it is too large, the single-entry path below stops at the entry that passes
      // the limit.
      if (r3 <= kMaxNumber) {
        rec[k] = r0;
        rec[k + 1] = r1;
        rec[k + 2] = r2;
        rec[k + 3] = r3;
        if constexpr (kCounts) {
          cnt[k] = static_cast<uint32_t>((w >> 8) & 0x7F);
          cnt[k + 1] = static_cast<uint32_t>((w >> 24) & 0x7F);
          cnt[k + 2] = static_cast<uint32_t>((w >> 40) & 0x7F);
          cnt[k + 3] = static_cast<uint32_t>((w >> 56) & 0x7F);
        }
        k += 4;
        r = r3;
        p += 8;
        left -= 4;
        continue;
      }
    }
    // One entry: its two numbers take at most six of the eight bytes.
    const uint32_t n1 = NumberLength(p[0]);
    const uint32_t delta = NumberValue(p, n1);
    const uint32_t n2 = NumberLength(p[n1]);
    const uint32_t n = NumberValue(p + n1, n2);
    // A zero delta or count, or a record past kMaxNumber, stops the loop; the entry is left for
    // Next to refuse.
    if (delta == 0 || n == 0 || r + delta > kMaxNumber) break;
    r += delta;
    rec[k] = r;
    if constexpr (kCounts) cnt[k] = n;
    ++k;
    p += n1 + n2;
    --left;
  }
  // Hands the position, entries left and last record back to the cursor for the loop in
  // DecodePairList.
  c.p = p;
  c.left = left;
  c.record = r;
  return k;
}

}  // namespace

// The first entry goes through Next because its delta is absolute. An empty list returns true and
// appends nothing. The batch decoder then fills pre-sized room, and Next finishes the tail and any
// entry the batch paths left. On false, the entries decoded before the break stay appended.
bool DecodePairList(const PairList& list, std::vector<uint32_t>& records,
                    std::vector<uint32_t>* counts) {
  PairListCursor c(list);
  if (!c.Next()) return !c.bad;
  records.push_back(c.record);
  if (counts) counts->push_back(c.count);
  // Room for the entries the bytes can hold (two each at least), whatever a
  // damaged list claims; cut back to what was decoded.
  const size_t room = std::min<size_t>(c.left, static_cast<size_t>(c.end - c.p) / 2);
  const size_t base = records.size(), countBase = counts ? counts->size() : 0;
  records.resize(base + room);
  if (counts) counts->resize(countBase + room);
  // The template choice keeps the test for counts out of the per-entry loop.
  const size_t k = counts ? DecodeAtHand<true>(c, records.data() + base, counts->data() + countBase)
                          : DecodeAtHand<false>(c, records.data() + base, nullptr);
  records.resize(base + k);
  if (counts) counts->resize(countBase + k);
  while (c.Next()) {
    records.push_back(c.record);
    if (counts) counts->push_back(c.count);
  }
  return !c.bad;
}

// Closes first, so a failed Open leaves the view closed. The header holds the magic at 0, the
// version at 8, blocks at 12, the postings size at 16 and the tables hash at 24. Because ||
// short-circuits, tablesHash is called only once every earlier check has passed.
bool PairFile::Open(const std::string& path, uint64_t postingsSize, uint32_t blocks,
                    const std::function<uint64_t()>& tablesHash) {
  Close();
  if (!m_file.Map(path)) return false;
  const uint8_t* d = m_file.Data();
  const uint64_t size = m_file.Size();
  // The slot-flag table, then kMaxVariantGroups + 1 group starts, so group g ends where g + 1
  // begins.
  constexpr uint64_t kTables = uint64_t{kSlotCount} * 4 + (uint64_t{kMaxVariantGroups} + 1) * 4;
  // The version is read only when the header fits, so a short file is never read past its end.
  const uint32_t version = size >= kPairHeaderSize ? Load32(d + 8) : 0;
  if (size < kPairHeaderSize + kTables || std::memcmp(d, kPairFileMagic, 8) != 0 ||
      (version != kPairFileVersion && version != kPairFileVersionPlain) || Load32(d + 12) != blocks ||
      Load64(d + 16) != postingsSize || Load64(d + 24) != tablesHash()) {
    Close();
    return false;
  }
  const uint64_t slots = Load32(d + 32), pairs = Load32(d + 36), listBytes = Load64(d + 40),
                 members = Load32(d + 48), gaps = Load32(d + 64);
  // The header, the two tables and the member list, all before the directories.
  const uint64_t fixed = kPairHeaderSize + kTables + members * 4;
  // Version 3 ends with the rare-pair table: a start per first slot, a word
  // per pair, a running offset per kRareMark pairs, the lists.
  const bool rare = version == kPairFileVersion;
  const uint64_t rareCount = rare ? Load32(d + 72) : 0, rareListBytes = rare ? Load32(d + 76) : 0;
  // Example: with 33 rare pairs and kRareMark 16 there are 3 running offsets, after
  // kVariantSlotBase + 1 starts and 33 words.
  const uint64_t rareBytes =
      rare ? (uint64_t{kVariantSlotBase} + 1 + rareCount + (rareCount + kRareMark - 1) / kRareMark) * 4 + rareListBytes
           : 0;
  // The size must match exactly. Entries give list offsets as 32-bit words (ListAt), so the lists
  // must fit within that range.
  if (listBytes > UINT32_MAX ||
      size != fixed + (slots + pairs + gaps) * kPairEntrySize + listBytes + rareBytes) {
    Close();
    return false;
  }
  m_data = d;
  m_flags = d + kPairHeaderSize;
  m_groupAt = m_flags + uint64_t{kSlotCount} * 4;
  m_members = m_groupAt + (uint64_t{kMaxVariantGroups} + 1) * 4;
  m_memberCount = static_cast<uint32_t>(members);
  m_slotDir = d + fixed;
  m_pairDir = m_slotDir + slots * kPairEntrySize;
  m_gapDir = m_pairDir + pairs * kPairEntrySize;
  m_lists = m_gapDir + gaps * kPairEntrySize;
  m_listBytes = listBytes;
  m_slotCount = static_cast<uint32_t>(slots);
  m_pairCount = static_cast<uint32_t>(pairs);
  m_gapCount = static_cast<uint32_t>(gaps);
  // For version 2 the rare pointers stay null from Close; FindPair and AbsentMeansNone test
  // m_rareStarts for that.
  if (rare) {
    m_rareStarts = m_lists + listBytes;
    m_rareWords = m_rareStarts + (uint64_t{kVariantSlotBase} + 1) * 4;
    m_rareMarks = m_rareWords + rareCount * 4;
    m_rareLists = m_rareMarks + (rareCount + kRareMark - 1) / kRareMark * 4;
    m_rareCount = static_cast<uint32_t>(rareCount);
    m_rareListBytes = static_cast<uint32_t>(rareListBytes);
  }
  return true;
}

// Resets every pointer and count, so IsOpen and the lookups' m_data checks see a closed file.
void PairFile::Close() {
  m_file.Unmap();
  m_data = m_flags = m_groupAt = m_members = m_slotDir = m_pairDir = m_gapDir = m_lists = nullptr;
  m_listBytes = 0;
  m_memberCount = m_slotCount = m_pairCount = m_gapCount = 0;
  m_rareStarts = m_rareWords = m_rareMarks = m_rareLists = nullptr;
  m_rareCount = m_rareListBytes = 0;
}

// Slots below kVariantSlotBase stand for themselves; a higher slot's members run from groupAt[g]
// to groupAt[g + 1]. It returns 0 for an empty or out-of-range group, one over kMaxPairMembers, a
// member at or above kVariantSlotBase, or any member lacking need. members and flags need room for
// kMaxPairMembers.
uint32_t PairFile::Members(uint32_t slot, uint32_t* members, uint32_t* flags, uint32_t need) const {
  if (!m_data || slot >= kSlotCount) return 0;
  uint32_t n = 0;
  if (slot < kVariantSlotBase) {
    members[0] = slot;
    n = 1;
  } else {
    const uint64_t g = slot - kVariantSlotBase;
    const uint32_t begin = Load32(m_groupAt + g * 4), end = Load32(m_groupAt + g * 4 + 4);
    if (begin >= end || end > m_memberCount || end - begin > kMaxPairMembers) return 0;
    for (uint32_t i = begin; i < end; ++i) {
      const uint32_t m = Load32(m_members + uint64_t{i} * 4);
      if (m >= kVariantSlotBase) return 0;
      members[n++] = m;
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    flags[i] = Load32(m_flags + uint64_t{members[i]} * 4);
    if (!(flags[i] & need)) return 0;
  }
  return n;
}

// Lower-bound search on a 64-bit key, k1 in the high half. An entry that matches but whose list
// fails ListAt gives Damaged, not Absent.
PairLookup PairFile::Find(const uint8_t* dir, uint32_t n, uint32_t k1, uint32_t k2,
                          PairList& out) const {
  const uint64_t key = uint64_t{k1} << 32 | k2;
  auto keyAt = [&](uint32_t i) {
    const uint8_t* e = dir + uint64_t{i} * kPairEntrySize;
    return uint64_t{Load32(e)} << 32 | Load32(e + 4);
  };
  // lo + half stays below n throughout, so keyAt never reads past the directory.
  uint32_t lo = 0, len = n;  // first entry not below key
  while (len > 0) {
    const uint32_t half = len / 2;
    const bool below = keyAt(lo + half) < key;
    lo = below ? lo + half + 1 : lo;
    len = below ? len - half - 1 : half;
  }
  if (lo == n || keyAt(lo) != key) return PairLookup::Absent;
  return ListAt(dir + uint64_t{lo} * kPairEntrySize, out) ? PairLookup::Found : PairLookup::Damaged;
}

// Example: begin 100 with the next entry beginning at 130 gives 30 bytes; a claim of 20 entries
// exceeds 15 and is refused.
bool PairFile::ListAt(const uint8_t* e, PairList& out) const {
  // Lists lie in directory order: a list ends where the next entry's begins.
  const uint64_t begin = Load32(e + 8);
  const uint8_t* next = e + kPairEntrySize;
  // The directories are contiguous, so the last slot entry ends at the first pair entry's begin;
  // only the last gap entry, whose next is m_lists, ends at m_listBytes.
  const uint64_t end = next < m_lists ? Load32(next + 8) : m_listBytes;
  const uint32_t entries = Load32(e + 12);
  // Every entry takes at least two bytes.
  if (begin > end || end > m_listBytes || entries == 0 || (end - begin) / 2 < entries) return false;
  out.p = m_lists + begin;
  out.end = m_lists + end;
  out.entries = entries;
  return true;
}

// A word packs the second slot in its low kRareSlotBits bits, then the byte length, then the
// entries. Offsets are stored only every kRareMark pairs. Example: for i = 37, start from the
// offset at mark 2 (pair 32) and add the bytes of pairs 32 to 36. i must be below m_rareCount.
bool PairFile::RareListAt(uint32_t i, PairList& out) const {
  // A list starts at its group's running offset plus the bytes of the pairs
  // before it in the group.
  const uint32_t word = Load32(m_rareWords + uint64_t{i} * 4);
  uint64_t begin = Load32(m_rareMarks + uint64_t{i / kRareMark} * 4);
  for (uint32_t j = i - i % kRareMark; j < i; ++j)
    begin += (Load32(m_rareWords + uint64_t{j} * 4) >> kRareSlotBits) & kRareMaxBytes;
  const uint32_t bytes = (word >> kRareSlotBits) & kRareMaxBytes;
  const uint32_t entries = word >> (kRareSlotBits + kRareBytesBits);
  if (begin + bytes > m_rareListBytes || entries == 0 || bytes / 2 < entries) return false;
  out.p = m_rareLists + begin;
  out.end = out.p + bytes;
  out.entries = entries;
  return true;
}

// Slot a's words run from rareStarts[a] to rareStarts[a + 1], sorted by second slot, and are
// searched on their low bits. Group slots have no rows and give Absent.
PairLookup PairFile::FindRare(uint32_t a, uint32_t b, PairList& out) const {
  if (a >= kVariantSlotBase) return PairLookup::Absent;
  const uint32_t first = Load32(m_rareStarts + uint64_t{a} * 4), last = Load32(m_rareStarts + uint64_t{a} * 4 + 4);
  if (first > last || last > m_rareCount) return PairLookup::Damaged;
  constexpr uint32_t kSlotMask = (1u << kRareSlotBits) - 1;
  uint32_t lo = first, len = last - first;  // first word not below b
  while (len > 0) {
    const uint32_t half = len / 2;
    const bool below = (Load32(m_rareWords + uint64_t{lo + half} * 4) & kSlotMask) < b;
    lo = below ? lo + half + 1 : lo;
    len = below ? len - half - 1 : half;
  }
  if (lo == last || (Load32(m_rareWords + uint64_t{lo} * 4) & kSlotMask) != b) return PairLookup::Absent;
  return RareListAt(lo, out) ? PairLookup::Found : PairLookup::Damaged;
}

// Rare is 0 for a version 2 file, since Close left m_rareCount at 0.
uint32_t PairFile::Count(PairDir dir) const {
  switch (dir) {
    case PairDir::Slots: return m_slotCount;
    case PairDir::Pairs: return m_pairCount;
    case PairDir::Gaps: return m_gapCount;
    case PairDir::Rare: return m_rareCount;
  }
  return 0;
}

bool PairFile::Entry(PairDir dir, uint32_t i, uint32_t& key1, uint32_t& key2, PairList& out) const {
  if (!m_data || i >= Count(dir)) return false;
  if (dir == PairDir::Rare) {
    // The first slot is the one whose range of words holds i.
    uint32_t lo = 0, len = kVariantSlotBase;  // last start not above i
    // Counts the starts from index 1 on that are at most i. Example: starts 0, 2, 2, 5 with i = 3
    // give lo = 2. The final check rejects an i outside slot lo's range.
    while (len > 0) {
      const uint32_t half = len / 2;
      const bool atOrBelow = Load32(m_rareStarts + uint64_t{lo + half + 1} * 4) <= i;
      lo = atOrBelow ? lo + half + 1 : lo;
      len = atOrBelow ? len - half - 1 : half;
    }
    key1 = lo;
    key2 = Load32(m_rareWords + uint64_t{i} * 4) & ((1u << kRareSlotBits) - 1);
    return lo < kVariantSlotBase && Load32(m_rareStarts + uint64_t{lo} * 4) <= i && RareListAt(i, out);
  }
  const uint8_t* base = dir == PairDir::Slots ? m_slotDir : dir == PairDir::Pairs ? m_pairDir : m_gapDir;
  const uint8_t* e = base + uint64_t{i} * kPairEntrySize;
  key1 = Load32(e);
  key2 = Load32(e + 4);
  return ListAt(e, out);
}

// Only Absent falls back to the rare table; Damaged from the pair directory is returned as it is.
PairLookup PairFile::FindPair(uint32_t a, uint32_t b, PairList& out) const {
  if (!m_data) return PairLookup::Damaged;
  const PairLookup found = Find(m_pairDir, m_pairCount, a, b, out);
  return found == PairLookup::Absent && m_rareStarts ? FindRare(a, b, out) : found;
}

PairLookup PairFile::FindGap(uint32_t a, uint32_t b, PairList& out) const {
  if (!m_data) return PairLookup::Damaged;
  return Find(m_gapDir, m_gapCount, a, b, out);
}

// The slot directory is keyed by the slot with a second key of 0.
PairLookup PairFile::FindSlot(uint32_t slot, PairList& out) const {
  if (!m_data) return PairLookup::Damaged;
  return Find(m_slotDir, m_slotCount, slot, 0, out);
}

}  // namespace tenseki
