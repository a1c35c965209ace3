/*
 * Checks a built data set against itself and reports its problems. CheckStore reads the record
 * directory and content file into a Store; when usable, CheckIndex walks the three indexes in
 * parallel, adding an order-independent fingerprint for each occurrence to its record's sum, and
 * VerifyDataSet then re-extracts every page's text, recomputes those sums and compares them. Pair,
 * pieces and breaks files are checked against the same records, and CheckCatalogue last checks
 * that catalogue entries nest and that volumes match page numbers. Problems is shared by all steps
 * and caps the number of messages kept.
 */
#include "builder/verify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "builder/corpus.h"
#include "builder/verify_pairs.h"
#include "core/breaks.h"
#include "core/pieces.h"
#include "core/catalogue.h"
#include "core/filelist.h"
#include "core/index.h"
#include "core/slots.h"
#include "core/writer.h"
#include "platform/os/file.h"

namespace fs = std::filesystem;
using tenseki::platform::JoinPath;
using tenseki::platform::MappedFile;

namespace tenseki::builder {

namespace {

// Marks a record whose name yields no page number; text extraction then uses page 0.
constexpr int32_t kNoPage = INT32_MIN;

// p[3] is widened to uint32_t before the 24-bit shift so it never shifts into an int's sign bit;
// bytes 10 01 00 00 give 0x110, or 272.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// A data file that cannot be used, and why: missing, not a regular file, or
// unreadable.
std::string Unusable(const std::string& path) {
  const std::string why = platform::FileProblem(path);
  // An empty answer from FileProblem is reported as "unreadable".
  return path + ": " + (why == platform::kNoSuchFile ? "missing" : why.empty() ? "unreadable" : why);
}

// What is wrong with a catalogue name (UTF-16, up to its terminator), or "":
// names are shown in the contents tree and written into search results.
std::string NameProblem(const std::u16string& name) {
  // Room for "U+" and four hex digits of a UTF-16 unit, plus the terminator.
  char hex[16];
  if (name.empty()) return "empty name";
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t u = name[i];
    // A valid high-low surrogate pair is accepted whole and its low unit skipped.
    if (SurrogatePairAt(name, i)) {
      ++i;
      continue;
    }
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(u));
    if (IsSurrogate(u)) return std::string("name is not valid UTF-16 (unpaired ") + hex + ")";
    // C0 controls, DEL and the C1 range 0x80..0x9F.
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return std::string("name holds a control character (") + hex + ")";
    if (u == 0xFFFE || u == 0xFFFF) return std::string("name holds a noncharacter (") + hex + ")";
  }
  return "";
}

// Order-independent fingerprint of one occurrence.
uint64_t Mix(uint32_t slot, uint32_t record, uint32_t position) {
  uint64_t z = (uint64_t{slot} << 42) ^ (uint64_t{record} << 20) ^ position;
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Collects problem messages into the report up to m_max and only counts the rest; Add locks
// because the index and text checks call it from parallel workers.
class Problems {
 public:
  Problems(VerifyReport& r, size_t max) : m_report(r), m_max(max) {}
  void Add(const std::string& what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_report.problems.size() < m_max)
      m_report.problems.push_back(what);
    else
      ++m_more;
  }
  // Does not lock, so it must be called once, after all parallel work has finished.
  void Finish() {
    if (m_more) m_report.problems.push_back("… and " + std::to_string(m_more) + " more problems");
  }

 private:
  VerifyReport& m_report;
  size_t m_max;
  size_t m_more = 0;
  std::mutex m_mutex;
};

// Filled by CheckStore; names, pages and ranges are indexed by record number, and usable is set
// only once every entry has been read.
struct Store {
  uint32_t nameSize = 0;
  uint32_t records = 0;
  std::vector<std::string> names;
  std::vector<int32_t> pages;  // page number per record (kNoPage: none)
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // (end, size), checked
  MappedFile content;
  bool usable = false;
};

// Record numbers end at 4,194,303.
constexpr uint64_t kMaxRecords = uint64_t{kMaxNumber} + 1;

// The directory is a header, then entries of nameSize name bytes followed by a 4-byte end offset
// and a 4-byte size; with nameSize 32 each entry takes 40 bytes, so 400 bytes after the header
// hold 10 records.
void CheckStore(const std::string& folder, Store& s, VerifyReport& report, Problems& problems) {
  const std::string dirPath = JoinPath(folder, "Index-fl.h");
  const std::string cntPath = JoinPath(folder, "Index-fl.cnt");
  // Mapped, not read: only a directory within the format's bounds is walked.
  MappedFile dir;
  // An early return leaves s.usable false, and VerifyDataSet then skips every check that needs the
  // records.
  if (!dir.Map(dirPath)) return problems.Add(Unusable(dirPath));
  if (!s.content.Map(cntPath)) return problems.Add(Unusable(cntPath));
  if (dir.Size() < kStoreHeaderSize)
    return problems.Add(dirPath + ": shorter than its 268-byte header");
  const uint8_t* d = dir.Data();
  s.nameSize = Le32(d + 4);
  if (s.nameSize == 0 || s.nameSize > kMaxNameSize)
    return problems.Add(dirPath + ": name size " + std::to_string(s.nameSize) + " (must be 1..260)");
  const size_t entry = s.nameSize + 8;
  const uint64_t maxSize = kStoreHeaderSize + kMaxRecords * entry;
  // Bounding the size first keeps the record count within uint32_t and stops an oversized
  // directory from being walked.
  if (dir.Size() > maxSize)
    return problems.Add(dirPath + ": " + std::to_string(dir.Size()) + " bytes, more than a directory of 4,194,304 " +
                        std::to_string(s.nameSize) + "-byte names takes (" + std::to_string(maxSize) +
                        "); not read further");
  // Only reported: the division below drops the trailing bytes.
  if ((dir.Size() - kStoreHeaderSize) % entry)
    problems.Add(dirPath + ": ends in a partial directory entry");
  s.records = static_cast<uint32_t>((dir.Size() - kStoreHeaderSize) / entry);
  report.records = s.records;
  const uint64_t contentSize = s.content.Size();
  for (uint32_t r = 0; r < s.records; ++r) {
    const uint8_t* e = d + kStoreHeaderSize + size_t{r} * entry;
    // A name ends at its first NUL, or fills the field when there is none.
    const void* nul = std::memchr(e, 0, s.nameSize);
    std::string name(reinterpret_cast<const char*>(e),
                     nul ? static_cast<const uint8_t*>(nul) - e : s.nameSize);
    if (!nul) problems.Add("record " + std::to_string(r) + ": name not terminated in its field");
    int32_t page = 0;
    // A name without a page number is allowed; inside a volume the page check
    // below reports it.
    if (!PageNumberFromName(name.data(), name.size(), page)) page = kNoPage;
    uint32_t end = Le32(e + s.nameSize), size = Le32(e + s.nameSize + 4);
    // A record's bytes are [end - size, end); testing size > end first avoids an unsigned wrap in
    // end - size.
    if (size > end || end > contentSize) {
      problems.Add("record " + std::to_string(r) + " \"" + Printable(name) + "\": content " +
                   std::to_string(end - std::min(size, end)) + ".." + std::to_string(end) +
                   " lies outside the content file (" + std::to_string(contentSize) + " bytes)");
      // A bad range becomes empty, so PageBytes yields an empty page and the later checks still
      // run for this record.
      end = size = 0;
    }
    s.names.push_back(Printable(name));  // for messages, one line each
    s.pages.push_back(page);
    s.ranges.emplace_back(end, size);
  }
  s.usable = true;
}

// Copies the record's bytes and XORs each one with kScrambleKey, which undoes an XOR with the same
// key.
ByteString PageBytes(const Store& s, uint32_t r) {
  auto [end, size] = s.ranges[r];
  ByteString page(s.content.Data() + (end - size), s.content.Data() + end);
  for (uint8_t& b : page) b ^= kScrambleKey;
  return page;
}

// Decodes one index and adds each occurrence's fingerprint to its record.
// maxBlocks: the most blocks the store's text can fill; a longer block chain
// is refused without being walked. False when the index was not walked.
bool CheckIndex(const std::string& folder, int kind, const Store& store, uint32_t groups, uint64_t maxBlocks,
                std::vector<uint64_t>& sums, VerifyReport& report, std::string& note, Problems& problems) {
  const std::string base = JoinPath(folder, "Index" + IndexSuffix(kind));
  const std::string hPath = base + "-idx.h", mPath = base + "-idx.m";
  // Maps the index kind to the report's array slot: 0 whole text, 1 main text, 2 notes.
  const int k = kind == INDEX_WHOLE ? 0 : kind == INDEX_MAIN ? 1 : 2;
  auto refuse = [&](const std::string& why) {
    problems.Add(why);
    return false;
  };
  MappedFile header;
  if (!header.Map(hPath)) return refuse(Unusable(hPath));
  if (header.Size() < kHeaderTablesSize) return refuse(hPath + ": shorter than its 1,400,000 bytes of tables");
  // After the fixed tables the header holds one 4-byte next-block entry per block.
  if ((header.Size() - kHeaderTablesSize) % 4) problems.Add(hPath + ": block chain ends in a partial entry");
  const uint64_t chain = (header.Size() - kHeaderTablesSize) / 4;
  // Checked before Attach, so an oversized chain is refused without being read.
  if (chain > maxBlocks)
    return refuse(hPath + ": a block chain of " + std::to_string(chain) + " blocks, more than the store's text can fill (" +
                  std::to_string(maxBlocks) + "); not read further");
  IndexHeaderView view;
  if (std::string why; !view.Attach(header.Data(), header.Size(), hPath, &why)) return refuse(why);
  const uint32_t B = view.Blocks();
  report.blocks[k] = B;
  MappedFile postings;
  if (!postings.Map(mPath)) return refuse(Unusable(mPath));
  // Only reported; walking is limited to the blocks both files can hold.
  if (postings.Size() != uint64_t{B} * kBlockSize)
    problems.Add(mPath + ": " + std::to_string(postings.Size()) + " bytes for " + std::to_string(B) +
                 " blocks of 4,096");
  const uint64_t usableBlocks = std::min<uint64_t>(B, postings.Size() / kBlockSize);
  const uint8_t* data = postings.Data();
  // owner records which slot claimed each block, so a block reached from two lists is caught.
  std::vector<uint32_t> owner(usableBlocks, kNoList);
  const std::string what = hPath.substr(hPath.find_last_of('/') + 1);

  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    const uint32_t first = view.FirstBlock(slot);
    if (first == kNoList) continue;
    ++report.slotsUsed[k];
    const uint32_t last = view.LastRecord(slot);
    const std::string where = what + ": slot " + std::to_string(slot);
    const bool groupSlot = slot >= kVariantSlotBase;
    // Group slots count from kVariantSlotBase and must stay below the number of usable groups;
    // character slots must map to a code point.
    if (groupSlot ? slot - kVariantSlotBase >= groups : SlotCodePoint(slot) < 0) {
      problems.Add(where + ": has a list but no " + (groupSlot ? "variant group" : "character"));
      continue;
    }
    if (last >= store.records) {
      problems.Add(where + ": last record " + std::to_string(last) + " is not in the store");
      continue;
    }
    // A group slot may name the list of a character slot that holds the same
    // occurrences (same first block and last record): its blocks are shared.
    uint32_t sharedWith = kNoList;
    // Slots are walked in ascending order and group slots come after every character slot, so the
    // character list's blocks are already claimed when its group twin is reached.
    if (groupSlot && first < usableBlocks && owner[first] != kNoList) {
      const uint32_t o = owner[first];
      if (o < kVariantSlotBase && view.FirstBlock(o) == first && view.LastRecord(o) == last)
        sharedWith = o;
    }
    // Walk the list byte by byte through its blocks.
    uint32_t block = first, offset = 0;
    bool bad = false;
    // Enters block b and claims it for this slot; blocks owned by the slot whose list is shared
    // are entered without claiming, and any other owner is a problem.
    auto enter = [&](uint32_t b) {
      if (b >= usableBlocks) {
        problems.Add(where + ": block " + std::to_string(b) + " is outside the postings file");
        return false;
      }
      if (sharedWith != kNoList && owner[b] == sharedWith) {
        block = b;
        offset = 0;
        return true;
      }
      if (owner[b] != kNoList) {
        problems.Add(where + ": block " + std::to_string(b) + " already belongs to slot " +
                     std::to_string(owner[b]));
        return false;
      }
      owner[b] = slot;
      block = b;
      offset = 0;
      return true;
    };
    // Follows the chain to the next block when the current one is used up; after a failure it sets
    // bad and returns 0, so callers must test bad.
    auto byte = [&]() -> uint32_t {
      if (bad) return 0;
      if (offset == kBlockSize && !enter(view.NextBlock(block))) {
        bad = true;
        return 0;
      }
      return data[uint64_t{block} * kBlockSize + offset++];
    };
    // Reads one variable-length number, its byte count taken from the first byte; used reports how
    // many bytes it took.
    auto number = [&](uint32_t& used) -> uint32_t {
      uint8_t bytes[3] = {uint8_t(byte()), 0, 0};
      used = NumberLength(bytes[0]);
      for (uint32_t i = 1; i < used; ++i) bytes[i] = uint8_t(byte());
      return NumberValue(bytes, used);
    };
    if (!enter(first)) continue;
    uint32_t record = 0;
    bool started = false;
    // Each entry is a record delta, a 2-byte little-endian byte length L, then L bytes of
    // delta-coded positions: after record 5, delta 3 names record 8, and position deltas 4 and 2
    // give positions 4 and 6.
    while (!bad) {
      uint32_t used = 0;
      uint32_t delta = number(used);
      uint32_t L = byte();
      L |= byte() << 8;
      if (bad) break;
      // Only the first entry may have delta 0, which is record 0.
      if (started && delta == 0) {
        problems.Add(where + ": records do not increase after record " + std::to_string(record));
        break;
      }
      record += delta;
      started = true;
      if (record > last) {
        problems.Add(where + ": record " + std::to_string(record) + " after the last record " +
                     std::to_string(last));
        break;
      }
      if (L == 0) {
        problems.Add(where + ": record " + std::to_string(record) + " has no positions");
        break;
      }
      uint32_t pos = 0;
      bool firstPos = true;
      while (L > 0 && !bad) {
        uint32_t d = number(used);
        // The position's bytes would run past the entry's declared length.
        if (used > L) {
          problems.Add(where + ": a position runs past its entry in record " + std::to_string(record));
          bad = true;
          break;
        }
        L -= used;
        if (!firstPos && d == 0) {
          problems.Add(where + ": positions do not increase in record " + std::to_string(record));
          bad = true;
          break;
        }
        pos = firstPos ? d : pos + d;
        firstPos = false;
        // Each occurrence adds its fingerprint to its record's sum, compared later with the sum
        // computed from the page's text.
        sums[record] += Mix(slot, record, pos);
        if (k == 0 && !groupSlot) ++report.characters;
      }
      // A list has no terminator: it ends at the record the header names as its last.
      if (record == last) break;
    }
  }
  // Unclaimed blocks are only a note, not a problem.
  uint64_t unused = std::count(owner.begin(), owner.end(), kNoList);
  if (unused) note = what + ": " + std::to_string(unused) + " blocks belong to no list";
  return true;
}

// Entries nest in levels 1..3; each level-3 entry is a volume whose records must carry consecutive
// page numbers from curFileName, so a volume with docID 11 and curFileName 1 expects record 10 to
// be page 1 and record 11 page 2.
void CheckCatalogue(const std::string& folder, const Store& store, VerifyReport& report,
                    Problems& problems) {
  const std::string path = JoinPath(folder, "kvr.dir");
  std::vector<CatalogueEntry> entries;
  CatalogueStatus status = ReadCatalogue(path, entries);
  if (status == CatalogueStatus::Missing) return problems.Add(Unusable(path));
  if (status == CatalogueStatus::TooLong) problems.Add(path + ": more than 9,999 entries");
  std::error_code ec;
  if (fs::file_size(path, ec) % sizeof(CatalogueEntry)) problems.Add(path + ": ends in a partial entry");
  report.entries = static_cast<uint32_t>(entries.size());
  std::vector<uint8_t> covered(store.records, 0);
  // parentFirst and parentEnd are indexed by level; INT32_MAX leaves level-1 entries bounded only
  // by the store.
  int32_t parentFirst[4] = {0, 0, 0, 0}, parentEnd[4] = {0, INT32_MAX, 0, 0};
  int32_t prevLevel = 0;
  int64_t prevVolumeEnd = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const CatalogueEntry& e = entries[i];
    const std::string where = "kvr.dir entry " + std::to_string(i + 1);
    bool terminated = false;
    for (char16_t u : e.name) terminated |= u == 0;
    if (!terminated) problems.Add(where + ": name not terminated in its 100 units");
    if (const std::string why = NameProblem(EntryName(e)); !why.empty()) problems.Add(where + ": " + why);
    if (e.level < 1 || e.level > 3) {
      problems.Add(where + ": level " + std::to_string(e.level));
      continue;
    }
    // A level may go one step deeper than the entry before: level 1 followed by level 3 is
    // reported.
    if (e.level > prevLevel + 1) problems.Add(where + ": level " + std::to_string(e.level) + " has no parent");
    prevLevel = e.level;
    // docID is 1-based, so docID 11 and docNo 5 cover records 10..14.
    const int64_t first = int64_t{e.docID} - 1, end = first + e.docNo;
    if (e.docID < 1 || e.docNo < 1 || end > store.records) {
      problems.Add(where + ": records " + std::to_string(first) + ".." + std::to_string(end - 1) +
                   " are not in the store (" + std::to_string(store.records) + " records)");
      continue;
    }
    if (first < parentFirst[e.level] || end > parentEnd[e.level])
      problems.Add(where + ": range lies outside its parent's");
    if (e.level < 3) {
      // A level 1 or 2 entry bounds every following deeper entry until a later entry at its level
      // replaces it.
      parentFirst[e.level + 1] = static_cast<int32_t>(first);
      parentEnd[e.level + 1] = static_cast<int32_t>(end);
      continue;
    }
    // Volumes must come in ascending record order without overlap.
    if (first < prevVolumeEnd) problems.Add(where + ": volume overlaps the volume before it");
    prevVolumeEnd = end;
    for (int64_t r = first; r < end; ++r) {
      covered[static_cast<size_t>(r)] = 1;
      if (store.pages[static_cast<size_t>(r)] != e.curFileName + (r - first)) {
        problems.Add(where + ": record " + std::to_string(r) + " \"" + store.names[static_cast<size_t>(r)] +
                     "\" should carry page " + std::to_string(e.curFileName + (r - first)));
        break;
      }
    }
  }
  // Counts records that no level-3 entry covers.
  size_t outside = std::count(covered.begin(), covered.end(), 0);
  if (outside) problems.Add(std::to_string(outside) + " records belong to no volume of the catalogue");
}

}  // namespace

VerifyReport VerifyDataSet(const std::string& folder, size_t maxProblems) {
  VerifyReport report;
  Problems problems(report, maxProblems);
  Store store;
  CheckStore(folder, store, report, problems);

  CIndex variants;
  variants.LoadVariants(folder);
  if (!variants.LastError().empty()) problems.Add(variants.LastError());  // refused whole
  const auto& groups = variants.VariantGroups();
  report.groups = static_cast<uint32_t>(groups.size());
  if (!fs::exists(JoinPath(folder, "yitizi.txt"))) report.notes.push_back("no variant file (yitizi.txt)");
  // Groups past kMaxVariantGroups have no slot; usableGroups below caps the index check at that
  // count.
  if (groups.size() > kMaxVariantGroups)
    problems.Add("yitizi.txt: " + std::to_string(groups.size()) + " groups; at most 11,935 have a slot");
  for (size_t g = 0; g < groups.size(); ++g)
    for (uint32_t cp : groups[g])
      if (CharSlot(cp) < 0) {
        // One note per group, however many of its characters lack a slot.
        report.notes.push_back("yitizi.txt: group " + std::to_string(g + 1) + " holds a character without a slot");
        break;
      }
  if (!fs::exists(JoinPath(folder, "Back.gif"))) report.notes.push_back("no display picture (Back.gif)");

  if (store.usable) {
    const uint32_t n = store.records;
    const uint32_t usableGroups = static_cast<uint32_t>(std::min<size_t>(groups.size(), kMaxVariantGroups));
    std::vector<uint64_t> sums[3];
    for (auto& s : sums) s.assign(n, 0);
    const int kinds[3] = {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES};
    std::string notes[3];
    // The most blocks an index of these pages can fill: each occurrence (a
    // character, and each group it is in) takes at most 8 bytes (3 for its
    // position, 5 for the entry it may open); every list may end in a part block.
    uint64_t pageBytes = 0;
    for (const auto& range : store.ranges) pageBytes += range.second;
    std::map<uint32_t, uint64_t> memberships;
    uint64_t mostGroups = 0;
    for (uint32_t g = 0; g < usableGroups; ++g)
      for (uint32_t cp : groups[g]) mostGroups = std::max(mostGroups, ++memberships[cp]);
    // With 4,096 page bytes and a character in at most one group, the bound is 8 * 4,096 * 2 =
    // 65,536 bytes, 16 blocks, plus one part block per slot.
    const uint64_t maxBlocks = kSlotCount + (8 * pageBytes * (1 + mostGroups) + kBlockSize - 1) / kBlockSize;
    bool walked[3] = {};
    // Each worker writes only its own sums, notes and walked entries and its own report arrays;
    // problems are shared through Problems' lock.
    ParallelFor(3, 0, [&](size_t k) {
      walked[k] = CheckIndex(folder, kinds[k], store, usableGroups, maxBlocks, sums[k], report, notes[k], problems);
    });
    for (const std::string& note : notes)
      if (!note.empty()) report.notes.push_back(note);
    for (int k = 0; k < 3; ++k) {
      if (!walked[k]) continue;  // a refused index says it; its pair file would be hashed against it
      const int32_t kind = kinds[k];
      std::vector<std::string> found;
      std::string note;
      CheckPairFile(JoinPath(folder, "Index" + IndexSuffix(kind)), n, found, note);
      for (const std::string& p : found) problems.Add(p);
      if (!note.empty()) report.notes.push_back(note);
    }
    // The optional pieces and breaks files: sound, and made for these pages.
    PieceTable pieces;
    BreakFile breaks;
    for (const char* what : {"pieces", "breaks"}) {
      std::string why;
      // A failed Open with no reason means the file is absent and is only noted; a reason is a
      // problem.
      const bool opened = what[0] == 'p' ? pieces.Open(folder, n, &why) : breaks.Open(folder, n, &why);
      if (!opened && !why.empty()) problems.Add(why);
      if (!opened && why.empty()) report.notes.push_back(std::string("no ") + what + " file");
    }
    report.pieces = pieces.Count();
    // Each index must hold exactly the occurrences of its pages' text.
    VariantMap map = MakeVariantMap(groups);
    const char* names[3] = {"whole-text", "main-text", "annotation"};
    // Records are checked in chunks of 1,024 in parallel: 2,500 records make 3 chunks, the last
    // covering 2,048..2,499.
    ParallelFor((n + 1023) / 1024, 0, [&](size_t chunk) {
      IndexedText text;
      for (uint32_t r = static_cast<uint32_t>(chunk * 1024); r < n && r < (chunk + 1) * 1024; ++r) {
        ExtractIndexedText(PageBytes(store, r), store.pages[r] == kNoPage ? 0 : store.pages[r], text);
        if (breaks.IsOpen()) {
          PageBreaks page;
          ExtractPageBreaks(PageBytes(store, r), store.pages[r] == kNoPage ? 0 : store.pages[r], page);
          // The breaks file numbers its kinds whole, notes, main, unlike the indexes' whole, main,
          // notes.
          const PageBreaks::Scope* byKind[3] = {&page.whole, &page.notes, &page.main};
          std::vector<uint32_t> stored;
          for (int32_t kind = 0; kind < 3; ++kind)
            if (!breaks.Positions(r, kind, stored) || stored != byKind[kind]->breaks) {
              problems.Add("record " + std::to_string(r) + " \"" + store.names[r] +
                           "\": Index.breaks does not match the page's text");
              break;
            }
        }
        const std::vector<uint32_t>* scopes[3] = {&text.whole, &text.main, &text.notes};
        for (int k = 0; k < 3; ++k) {
          if (!walked[k]) continue;
          uint64_t sum = 0;
          for (uint32_t i = 0; i < scopes[k]->size(); ++i) {
            uint32_t cp = (*scopes[k])[i];
            // A position is the character's offset within the scope's extracted text, matching the
            // positions the index walk fingerprinted.
            sum += Mix(static_cast<uint32_t>(CharSlot(cp)), r, i);
            for (uint32_t g : map.GroupsOf(cp)) sum += Mix(kVariantSlotBase + g, r, i);
          }
          // Any missing, extra or misplaced occurrence in this record's list changes the sum.
          if (sum != sums[k][r])
            problems.Add("record " + std::to_string(r) + " \"" + store.names[r] + "\": the " + names[k] +
                         " index does not match the page's text");
        }
      }
    });
    // Runs last and only with a usable store, since it reads the store's page numbers and names.
    CheckCatalogue(folder, store, report, problems);
  }
  // Called after every parallel step has finished, since Finish does not lock.
  problems.Finish();
  return report;
}

}  // namespace tenseki::builder
