/*
 * Builds a small data set from fixed pages, variant groups and catalogue rows, and writes it with
 * the library's writers. For each written file it also derives a list of Damage records, which are
 * truncations and overwritten fields. Damages reads the files back from the folder, so
 * WriteSampleDataSet must have written that folder first. Each generator parses the real bytes to
 * find field offsets, picks edge values around the stored ones, and marks whether each damage
 * breaks the format. Lists walks the header tables and block chain with PostingCursor, so the
 * header and postings generators know which blocks each list passes through. Apply turns one
 * Damage into bytes.
 */
#include "fuzz/support/sample.h"

#include <cstring>
#include <map>

#include "core/codeconverter.h"
#include "core/filelist.h"
#include "core/index.h"
#include "core/pairs_writer.h"
#include "core/postings.h"
#include "core/slots.h"
#include "platform/os/file.h"

namespace tenseki::sample {

namespace {

// Returns the HTML as raw bytes. Pages puts the text in the first cell for even page numbers and
// in the second cell for odd ones, leaving the other cell empty.
ByteString Page(const std::string& title, const std::string& cell0, const std::string& cell1) {
  std::string s = "<html><head><title>" + title + "</title></head><body><table><tr><TD>" + cell0 +
                  "</TD><TD>" + cell1 + "</TD></tr></table></body></html>";
  return ByteString(s.begin(), s.end());
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kNote = "<font size=-1 color=\"#993366\">";

// Copies the four bytes of v as they lie in memory; GetLe32 reads them back the same way.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

uint32_t GetLe32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Each cut carries only a truncation. VariantDamages passes false for breaks, and CatalogueDamages
// passes false only at entry boundaries.
Damage Cut(FileKind kind, uint64_t at, bool breaks = true) {
  Damage d;
  d.label = std::string(FileName(kind)) + " truncated at " + std::to_string(at);
  d.file = kind;
  d.truncateAt = at;
  d.breaksFormat = breaks;
  return d;
}

Damage Put(FileKind kind, const std::string& what, uint64_t offset, std::string bytes, bool breaks) {
  Damage d;
  d.label = std::string(FileName(kind)) + ": " + what;
  d.file = kind;
  d.offset = offset;
  d.bytes = std::move(bytes);
  d.breaksFormat = breaks;
  return d;
}

Damage Put32(FileKind kind, const std::string& what, uint64_t offset, uint32_t value, bool breaks) {
  return Put(kind, what + " = " + Hex(value), offset, Le32(value), breaks);
}

std::string Read(const std::string& folder, FileKind kind) {
  std::string bytes;
  platform::ReadWholeFile(platform::JoinPath(folder, FileName(kind)), bytes);
  return bytes;
}

// The code reads the directory as a header of kStoreHeaderSize bytes and then fixed entries. The
// header holds a count at 0, the name size S at 4 and text from 8. Each entry is an S-byte name,
// then an end value and a size, each four bytes.
void StoreDirectoryDamages(const std::string& folder, std::vector<Damage>& out) {
  const FileKind k = FileKind::StoreDirectory;
  const std::string dir = Read(folder, k);
  const uint64_t contentSize = Read(folder, FileKind::StoreContent).size();
  for (uint64_t at = 0; at < dir.size(); ++at) out.push_back(Cut(k, at));
  // A directory shorter than its header gets only the truncations.
  if (dir.size() < kStoreHeaderSize) return;
  const uint32_t S = GetLe32(dir, 4);
  // For example, S = 64 gives 72-byte entries.
  const uint64_t stride = S + 8ull;
  out.push_back(Put32(k, "header count", 0, 0, false));
  out.push_back(Put32(k, "header count", 0, 0xFFFFFFFF, false));
  out.push_back(Put(k, "header text without NUL", 8, std::string(260, 'x'), false));
  for (uint32_t s : {0u, S - 1, S + 1, kMaxNameSize, kMaxNameSize + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    // A new name size breaks the file when it exceeds kMaxNameSize or when the entry area no
    // longer divides by the new stride. For example, a 144-byte area with S = 64 and s = 63 gives
    // 144 % 71 = 2, so it breaks.
    bool breaks = s > kMaxNameSize || (dir.size() - kStoreHeaderSize) % (s + 8ull) != 0;
    if (s == 0) breaks = true;  // names must hold their NUL
    out.push_back(Put32(k, "name size", 4, s, breaks));
  }
  const uint64_t records = (dir.size() - kStoreHeaderSize) / stride;
  for (uint64_t r = 0; r < records; ++r) {
    const uint64_t entry = kStoreHeaderSize + r * stride;
    const std::string e = "entry " + std::to_string(r);
    const uint32_t end = GetLe32(dir, entry + S), size = GetLe32(dir, entry + S + 4);
    out.push_back(Put(k, e + " name without NUL", entry, std::string(S, '9'), true));
    out.push_back(Put(k, e + " name \"\\\"", entry, std::string("\\\0", 2), false));
    // Values equal to the stored end are skipped. An end below the entry's size or past the
    // content length breaks the file. For example, with size 100 and content 500, the values 0, 99
    // and 501 all break.
    for (uint32_t v : {0u, size ? size - 1 : 0u, static_cast<uint32_t>(contentSize + 1), 0x80000000u, 0xFFFFFFFFu}) {
      if (v == end) continue;
      bool breaks = v < size || v > contentSize;
      out.push_back(Put32(k, e + " end", entry + S, v, breaks));
    }
    for (uint32_t v : {0u, end + 1, static_cast<uint32_t>(contentSize + 1), 0xFFFFFFFFu}) {
      if (v == size) continue;
      // Only a size larger than the entry's end breaks the file, so 0 is allowed.
      bool breaks = v > end;
      out.push_back(Put32(k, e + " size", entry + S + 4, v, breaks));
    }
  }
  // Seven extra bytes leave a partial entry, so the entry area stops being a whole number of
  // strides.
  out.push_back(Put(k, "partial entry appended", dir.size(), "partial", true));
}

void StoreContentDamages(const std::string& folder, std::vector<Damage>& out) {
  const FileKind k = FileKind::StoreContent;
  const std::string cnt = Read(folder, k);
  for (uint64_t at = 0; at < cnt.size(); ++at) out.push_back(Cut(k, at));
  // Bytes that unscramble to markup, NULs and broken UTF-8: a valid store.
  for (uint64_t at : {uint64_t{0}, cnt.size() / 2, cnt.size() - 1}) {
    std::string odd = {'<', '\0', '\xff', '\xc0', '>'};
    // XOR with kScrambleKey scrambles the bytes, so the reader sees the listed bytes after
    // unscrambling.
    for (char& c : odd) c = static_cast<char>(c ^ kScrambleKey);
    out.push_back(Put(k, "odd bytes at " + std::to_string(at), at, odd, false));
  }
}

// One posting list: its slot, first block, the last record from the last-record table, and the
// blocks the walk passed through.
struct ListInfo {
  uint32_t slot;
  uint32_t first;
  uint32_t last;
  std::vector<uint32_t> blocks;  // in list order
};

// Walks every list of a valid header and postings pair.
std::vector<ListInfo> Lists(const std::string& header, const std::string& postings) {
  std::vector<ListInfo> lists;
  // The block chain fills the header after its tables, with one four-byte entry per postings
  // block.
  const uint32_t B = static_cast<uint32_t>((header.size() - kHeaderTablesSize) / 4);
  std::vector<uint32_t> chain(B);
  // The chain is copied into a vector because PostingSource takes a pointer to 32-bit entries.
  std::memcpy(chain.data(), header.data() + kHeaderTablesSize, B * 4ull);
  PostingSource src{reinterpret_cast<const uint8_t*>(postings.data()), postings.size(), chain.data(), B};
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    uint32_t first = GetLe32(header, slot * 4ull);
    if (first == kNoList) continue;
    ListInfo info{slot, first, GetLe32(header, kLastRecordTableOffset + slot * 4ull), {}};
    PostingCursor cur;
    // Slots marked kNoList, and lists whose cursor fails to start, are left out.
    if (!cur.Start(&src, first, info.last)) continue;
    info.blocks.push_back(first);
    while (cur.EnterEntry()) {
      cur.SkipEntry();
      // A block is recorded each time SkipEntry moves the cursor onto a different block, and the
      // walk stops at the list's last record.
      if (info.blocks.back() != cur.block) info.blocks.push_back(cur.block);
      if (cur.record == cur.last) break;
    }
    lists.push_back(std::move(info));
  }
  return lists;
}

void IndexHeaderDamages(const std::string& folder, std::vector<Damage>& out) {
  const FileKind k = FileKind::IndexHeader;
  const std::string header = Read(folder, k);
  const std::string postings = Read(folder, FileKind::IndexPostings);
  // Cuts at the edges of the tables.
  constexpr uint64_t kTable = kSlotCount * 4ull, kLast = kLastRecordTableOffset;
  // Cuts fall on both sides of the borders of the slot table, the last-record table and the chain
  // start.
  const uint64_t edges[] = {0, 1, 4, kTable - 1, kTable, kTable + 1, kLast - 1, kLast, kLast + 4,
                           kHeaderTablesSize - 1ull};
  for (uint64_t at : edges)
    out.push_back(Cut(k, at));
  for (uint64_t at = kHeaderTablesSize; at < header.size(); ++at) out.push_back(Cut(k, at));
  const uint32_t B = static_cast<uint32_t>((header.size() - kHeaderTablesSize) / 4);
  // Three bytes leave the chain with a length that is not a multiple of four.
  out.push_back(Put(k, "chain grown by 3 bytes", header.size(), "abc", true));
  const std::vector<ListInfo> lists = Lists(header, postings);
  // Records which slot's walk passed each block. This shows whether a redirected chain entry still
  // stays inside the same list.
  std::map<uint32_t, uint32_t> owner;  // block -> slot
  for (const ListInfo& l : lists)
    for (uint32_t b : l.blocks) owner[b] = l.slot;
  for (const ListInfo& l : lists) {
    const std::string s = "slot " + std::to_string(l.slot);
    for (uint32_t v : {0u, B - 1, B, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
      if (v == l.first) continue;
      // A first block at or beyond B breaks the file, but kNoList does not, because it just marks
      // the slot as empty.
      out.push_back(Put32(k, s + " first block", l.slot * 4ull, v, v >= B && v != kNoList));
    }
    for (uint32_t v : {0u, l.last - 1, l.last + 1, 0xFFFFFFFFu}) {
      if (v == l.last) continue;
      out.push_back(Put32(k, s + " last record", kLastRecordTableOffset + l.slot * 4ull, v, true));
    }
    // Chain entries of every block but the last are read by the walk.
    for (size_t i = 0; i + 1 < l.blocks.size(); ++i) {
      const uint32_t b = l.blocks[i];
      // The candidates include b itself and the list's first block, both of which make loops. The
      // true next block is skipped.
      for (uint32_t v : {b, l.first, 0u, B - 1, B, 0xFFFFFFFFu}) {
        if (v == l.blocks[i + 1]) continue;
        bool loops = false;
        for (size_t j = 0; j <= i; ++j) loops = loops || l.blocks[j] == v;
        // For example, with blocks {5, 9, 12} and i = 1, the value 5 was already visited, so it
        // breaks. A block of another slot, or a block no list owns, also breaks.
        bool breaks = v >= B || loops || owner.count(v) == 0 || owner[v] != l.slot;
        out.push_back(Put32(k, "chain of block " + std::to_string(b), kHeaderTablesSize + b * 4ull, v, breaks));
      }
    }
  }
}

void IndexPostingsDamages(const std::string& folder, std::vector<Damage>& out) {
  const FileKind k = FileKind::IndexPostings;
  const std::string header = Read(folder, FileKind::IndexHeader);
  const std::string postings = Read(folder, k);
  const uint32_t B = static_cast<uint32_t>((header.size() - kHeaderTablesSize) / 4);
  std::vector<uint32_t> chain(B);
  std::memcpy(chain.data(), header.data() + kHeaderTablesSize, B * 4ull);
  // Bytes of each block that list data uses (the rest is padding).
  std::vector<uint32_t> used(B, 0);
  PostingSource src{reinterpret_cast<const uint8_t*>(postings.data()), postings.size(), chain.data(), B};
  for (const ListInfo& l : Lists(header, postings)) {
    PostingCursor cur;
    cur.Start(&src, l.first, l.last);
    // First entry head: record number and position byte count.
    const uint64_t head = l.first * uint64_t{kBlockSize};
    // The first entry starts with a record number whose byte length NumberLength derives from its
    // first byte. A two-byte position count comes next, then the positions.
    const uint8_t b0 = static_cast<uint8_t>(postings[head]);
    const uint64_t numLen = NumberLength(b0);
    const std::string s = "slot " + std::to_string(l.slot);
    out.push_back(Put(k, s + " first record 0xFF 0xFF 0xFF", head, "\xff\xff\xff", true));
    out.push_back(Put(k, s + " first position count 0", head + numLen, std::string(2, '\0'), true));
    out.push_back(Put(k, s + " first position count 0xFFFF", head + numLen, "\xff\xff", true));
    out.push_back(Put(k, s + " first position 0xC0", head + numLen + 2, "\xc0", false));
    while (cur.EnterEntry()) {
      cur.SkipEntry();
      used[cur.block] = std::max(used[cur.block], cur.offset);
      for (uint32_t b : l.blocks)
        if (b != cur.block) used[b] = kBlockSize;
      if (cur.record == cur.last) break;
      // A later entry's head inside this block: a record delta of 0.
      if (cur.offset < kBlockSize && cur.block == l.first && l.blocks.size() == 1)
        out.push_back(Put(k, s + " record delta 0 at " + std::to_string(cur.offset),
                          head + cur.offset, std::string(1, '\0'), true));
    }
  }
  for (uint64_t at = 0; at < postings.size(); ++at) {
    const uint32_t b = static_cast<uint32_t>(at / kBlockSize), o = static_cast<uint32_t>(at % kBlockSize);
    // Cuts fall at every offset up to one past the used bytes of each block, plus the last two
    // bytes of the block. This skips most of the padding.
    if (o <= used[b] + 1 || o >= kBlockSize - 2) out.push_back(Cut(k, at));
  }
  out.push_back(Put(k, "one byte appended", postings.size(), "x", true));
}

void VariantDamages(const std::string& folder, std::vector<Damage>& out) {
  const FileKind k = FileKind::Variants;
  const std::string text = Read(folder, k);
  for (uint64_t at = 0; at < text.size(); ++at) out.push_back(Cut(k, at, false));
  struct Odd {
    const char* what;
    std::string bytes;
    bool breaks;
  } odd[] = {
      {"CR LF line ends", "5B78,5B66\r\n\r\n6588\r\n", false},
      {"blank lines and comma runs", "\n\n,,5B78,,,5B66,,\n,\n", false},
      {"0x prefixes, signs, spaces", " 0x5B78, +5B66,\t-1,0X,0x\n", true},
      {"fields without digits", "zz,--,  ,\n", true},
      {"NUL bytes", std::string("5B78\0,5B66\n\0\n", 13), true},
      {"UTF-8 bytes and a BOM", "\xEF\xBB\xBF" "5B78,\xE5\xAD\xB8\n", true},
      {"huge values", "FFFFFFFFFFFFFFFF,110000,D800,DFFF,0\n", true},
      {"no line end", "5B78,5B66", false},
  };
  auto replace = [&](const std::string& what, std::string bytes, bool breaks) {
    Damage d = Put(k, what, 0, std::move(bytes), breaks);
    // A truncation to 0 plus an overwrite at 0 replaces the whole file.
    d.truncateAt = 0;
    out.push_back(std::move(d));
  };
  for (const Odd& o : odd) replace(o.what, o.bytes, o.breaks);
  std::string many;
  // Hex gives "0x4E00", and substr(2) drops the prefix. Each line pairs 5B78 with a different
  // code, starting at 4E00.
  for (int g = 0; g < 12000; ++g) many += "5B78," + Hex(0x4E00 + static_cast<uint32_t>(g)).substr(2) + "\n";
  replace("12000 groups", many, true);
  replace("one long line", Repeat("5B78,", 20000), false);
}

void CatalogueDamages(const std::string& folder, std::vector<Damage>& out) {
  const FileKind k = FileKind::Catalogue;
  const std::string cat = Read(folder, k);
  const uint32_t records = static_cast<uint32_t>(Pages().size());
  // The catalogue is a run of fixed-size entries, so a cut on an entry boundary leaves whole
  // entries.
  for (uint64_t at = 0; at < cat.size(); ++at) out.push_back(Cut(k, at, at % sizeof(CatalogueEntry) != 0));
  const size_t n = cat.size() / sizeof(CatalogueEntry);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t e = i * sizeof(CatalogueEntry);
    const std::string s = "entry " + std::to_string(i);
    // The name is taken to occupy bytes 0..199 of an entry, with level, docID, docNo and
    // curFileName at offsets 200, 204, 208 and 212.
    out.push_back(Put(k, s + " name without terminator", e, Repeat(std::string("\x5B\x5B", 2), 100), true));
    for (uint32_t v : {0u, 4u, 20u, 0x7FFFFFFFu, 0xFFFFFFFFu})
      out.push_back(Put32(k, s + " level", e + 200, v, true));
    for (uint32_t v : {0u, records + 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
      out.push_back(Put32(k, s + " docID", e + 204, v, true));
    for (uint32_t v : {0u, records + 1, 0x7FFFFFFFu, 0xFFFFFFFFu})
      out.push_back(Put32(k, s + " docNo", e + 208, v, v != 0));
    out.push_back(Put(k, s + " curFileName 0xFFFF", e + 212, "\xff\xff", false));
  }
  // Ten thousand copies of the first entry replace the file.
  Damage many = Put(k, "10000 entries", 0, Repeat(cat.substr(0, sizeof(CatalogueEntry)), 10000), true);
  many.truncateAt = 0;
  out.push_back(std::move(many));
}

}  // namespace

// Eight pages. Their names carry the page numbers that WriteFullPairFile parses, and the page
// number's parity chooses the cell. Note spans use kNote, and three pages repeat one character
// 1400 times before a different last character.
std::vector<PageRecord> Pages() {
  std::vector<PageRecord> pages;
  auto add = [&](const std::string& name, int32_t page, const std::string& text) {
    bool odd = page % 2 != 0;
    pages.push_back({name, Page("題", odd ? "" : text, odd ? text : "")});
  };
  add("1\\0001.htm", 1, "學而時習之" + kNote + "注學也</font>不亦說乎");
  add("1\\0002.htm", 2, "学問天地人<br>一二三");
  add("1\\0003.htm", 3, "斈\xF0\xA0\x80\x80あい" + kNote + "天</font>地");
  add("2\\0001.htm", 1, Repeat("一", 1400) + "天");
  add("2\\0002.htm", 2, Repeat("一", 1400) + "地");
  add("2\\0003.htm", 3, Repeat("一", 1400) + kNote + "學</font>");
  add("misc.htm", 0, "人人人＊？");
  add("3\\0004.htm", 4, "學問之道<p>天地<h4>人</h4>" + kNote + "問");
  return pages;
}

std::vector<std::vector<uint32_t>> Groups() {
  // The second group holds a code point beyond the 16-bit range.
  return {{0x5B78, 0x5B66, 0x6588}, {0x5929, 0x20000}, {0x4EBA}};
}

std::vector<CatalogueEntry> Catalogue() {
  struct Row {
    const char16_t* name;
    int32_t level, docID, docNo;
    uint16_t cur;
  } rows[] = {
      {u"経部", 1, 1, 8, 1}, {u"論語", 2, 1, 6, 1}, {u"巻一", 3, 1, 3, 1},
      {u"巻二", 3, 4, 3, 1}, {u"雑", 2, 7, 2, 0},   {u"巻一", 3, 7, 2, 0},
  };
  std::vector<CatalogueEntry> out;
  for (const Row& r : rows) {
    CatalogueEntry e;
    MakeEntry(r.name, r.level, r.docID, r.docNo, r.cur, e);
    out.push_back(e);
  }
  return out;
}

std::vector<std::u16string> Characters() {
  return {u"學", u"学", u"斈", u"而", u"時", u"習", u"之", u"注", u"也", u"不", u"亦", u"說",
          u"乎", u"問", u"天", u"地", u"人", u"一", u"二", u"三", u"\U00020000", u"あ", u"い",
          u"道", u"＊", u"？"};
}

bool WriteSampleDataSet(const std::string& folder, std::string* error) {
  // The catalogue is written only after the rest of the data set succeeds.
  if (!WriteDataSet(folder, Pages(), Groups(), error)) return false;
  return WriteCatalogue(platform::JoinPath(folder, "kvr.dir"), Catalogue(), error);
}

bool WriteFullPairFile(const std::string& folder, std::string* error, bool rare) {
  std::vector<IndexedText> texts;
  for (const PageRecord& p : Pages()) {
    // The page number parsed from each name goes with the page's text into ExtractIndexedText.
    int32_t page = 0;
    PageNumberFromName(p.name.data(), p.name.size(), page);
    ExtractIndexedText(p.html, page, texts.emplace_back());
  }
  PairOptions all;
  // Setting every minimum to 1 and forRecords to 0 keeps every pair. With rare, the
  // complete-record and pair-entry minimums become unreachable.
  all.minPairRecords = all.minCompleteRecords = all.minPairEntries = all.minSlotRecords = 1;
  all.minGapRecords = 1;
  all.forRecords = 0;
  if (rare) all.minCompleteRecords = all.minPairEntries = UINT32_MAX;
  const VariantMap variants = MakeVariantMap(Groups());
  return WritePairFile(platform::JoinPath(folder, "Index"), texts, INDEX_WHOLE, &variants, all, error);
}

const char* FileName(FileKind kind) {
  switch (kind) {
    case FileKind::StoreDirectory: return "Index-fl.h";
    case FileKind::StoreContent: return "Index-fl.cnt";
    case FileKind::IndexHeader: return "Index-idx.h";
    case FileKind::IndexPostings: return "Index-idx.m";
    case FileKind::Variants: return "yitizi.txt";
    case FileKind::Catalogue: return "kvr.dir";
  }
  // Reached only for values outside the enum.
  return "";
}

std::vector<Damage> Damages(const std::string& folder, FileKind kind) {
  std::vector<Damage> out;
  switch (kind) {
    case FileKind::StoreDirectory: StoreDirectoryDamages(folder, out); break;
    case FileKind::StoreContent: StoreContentDamages(folder, out); break;
    case FileKind::IndexHeader: IndexHeaderDamages(folder, out); break;
    case FileKind::IndexPostings: IndexPostingsDamages(folder, out); break;
    case FileKind::Variants: VariantDamages(folder, out); break;
    case FileKind::Catalogue: CatalogueDamages(folder, out); break;
  }
  return out;
}

std::string Apply(const std::string& original, const Damage& damage) {
  std::string out = original;
  // A truncation past the end is clamped, so it leaves the file unchanged.
  if (damage.truncateAt) out.resize(std::min<uint64_t>(*damage.truncateAt, out.size()));
  if (damage.bytes.empty()) return out;
  // Writing past the end zero-fills the gap. For example, 4 bytes at offset 8 of a 6-byte file
  // give 12 bytes, with bytes 6 and 7 set to zero.
  if (out.size() < damage.offset + damage.bytes.size()) out.resize(damage.offset + damage.bytes.size(), '\0');
  std::memcpy(out.data() + damage.offset, damage.bytes.data(), damage.bytes.size());
  return out;
}

}  // namespace tenseki::sample
