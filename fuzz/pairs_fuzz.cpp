// Pair file: its member table, directories and lists from the input, behind a
// header made for the sample's whole-text index (so every input reaches the
// lookups), then queries over it.
// Input parts (separated by "\n@@\n"):
//   0. S, P, G, M (4 bytes each, little-endian, each taken mod 65,536): the
//      entries of the slot, pair and two-apart directories and of the member
//      table; then M member slots, the directories and the lists, as in the
//      file (the list bytes are what remains);
//   1, 2. queries: one flag byte (1 "or", 2 count, 4 variants) and UTF-16LE text;
//   3. the rare-pair table, when there is one: R (4 bytes, mod 65,536), then R
//      pairs of first slot and word (4 bytes each), the running offsets (one
//      per 16 pairs) and the rare lists (what remains). The starts are counted
//      from the first slots as given, and odd slots lose their "complete"
//      flag, so that pairs are looked up in the table. Without this part the
//      file is one of version 2, which has no such table.
// Every input also runs a fixed set of queries over the sample's characters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/index.h"
#include "core/pairs.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/sample.h"

using namespace tenseki;

namespace {

uint32_t Le32(std::string_view s, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= s.size()) std::memcpy(&v, s.data() + at, 4);
  return v;
}

void Put32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }
void Put64(std::string& s, size_t at, uint64_t v) { std::memcpy(&s[at], &v, 8); }

// Keywords that reach each kind of lookup: counted lists, pairs, pairs two
// apart, candidates of longer keywords, variant groups.
std::vector<std::u16string> FixedQueries() {
  const std::vector<std::u16string> c = sample::Characters();
  std::vector<std::u16string> q;
  for (size_t i = 0; i + 2 < c.size() && i < 12; i += 3) {
    q.push_back(c[i]);
    q.push_back(c[i] + c[i + 1]);
    q.push_back(c[i] + u"?" + c[i + 2]);
    q.push_back(c[i] + c[i + 1] + c[i + 2]);
    q.push_back(c[i] + u"?" + c[i + 1] + c[i + 2] + u" " + c[i + 1]);
  }
  return q;
}

// The version, and for version 3 the rare-pair table from `rare` (input part 3).
void AppendRareTable(std::string& file, std::string_view rare) {
  Put32(file, 72, 0);
  Put32(file, 76, 0);
  if (rare.empty()) {
    Put32(file, 8, kPairFileVersionPlain);
    return;
  }
  Put32(file, 8, kPairFileVersion);
  for (uint32_t s = 1; s < kSlotCount; s += 2) {
    const size_t at = kPairHeaderSize + size_t{s} * 4;
    Put32(file, at, Le32(file, at) & ~(kPairComplete | kPairAll));
  }
  const uint32_t pairs = Le32(rare, 0) & 0xFFFF;
  const std::string_view rest = rare.size() > 4 ? rare.substr(4) : std::string_view();
  const size_t fixed = size_t{pairs} * 8 + (size_t{pairs} + kRareMark - 1) / kRareMark * 4;
  if (rest.size() < fixed) {  // too short for its tables: a file whose size does not add up
    file.append(rest);
    return;
  }
  std::vector<uint32_t> starts(kVariantSlotBase + 1, 0);
  for (uint32_t i = 0; i < pairs; ++i) ++starts[Le32(rest, 8 * i) % kVariantSlotBase + 1];
  for (uint32_t a = 1; a <= kVariantSlotBase; ++a) starts[a] += starts[a - 1];
  std::string table(starts.size() * 4, '\0');
  for (size_t a = 0; a < starts.size(); ++a) Put32(table, 4 * a, starts[a]);
  for (uint32_t i = 0; i < pairs; ++i) table.append(rest.substr(8 * i + 4, 4));
  table.append(rest.substr(size_t{pairs} * 8));  // the running offsets, then the lists
  Put32(file, 72, pairs);
  Put32(file, 76, static_cast<uint32_t>(rest.size() - fixed));
  file.append(table);
}

// Runs a query; a valid one must leave a well-formed hit list.
void Run(CIndex& index, std::u16string query, uint8_t flags) {
  const bool valid = index.CountKeywords(query) > 0;
  fuzz::Search(index, query, flags);
  if (valid) fuzz::CheckHits(index, flags, kMaxNumber + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessages();
  // The fixed part of a real pair file for the sample: its identity, flags and
  // variant group starts.
  static std::string prefix;
  static const std::string dir = [] {
    const std::string& d = fuzz::ScratchDir();
    std::string error;
    if (!sample::WriteSampleDataSet(d, &error) || !sample::WriteFullPairFile(d, &error)) std::abort();
    std::string file;
    if (!platform::ReadWholeFile(PairFilePath(platform::JoinPath(d, "Index")), file)) std::abort();
    prefix = file.substr(0, kPairHeaderSize + (kSlotCount + kMaxVariantGroups + 1) * 4);
    return d;
  }();
  static const std::vector<std::u16string> fixed = FixedQueries();

  const auto parts = fuzz::SplitInput(data, size, 4);
  const std::string_view tail = parts[0];
  const uint64_t slots = Le32(tail, 0) & 0xFFFF, pairs = Le32(tail, 4) & 0xFFFF,
                 gaps = Le32(tail, 8) & 0xFFFF, members = Le32(tail, 12) & 0xFFFF;
  const std::string_view body = tail.size() > 16 ? tail.substr(16) : std::string_view();
  const uint64_t fixedBytes = members * 4 + (slots + pairs + gaps) * kPairEntrySize;
  // A body too short for its tables gives a file whose size does not add up.
  const uint64_t lists = body.size() >= fixedBytes ? body.size() - fixedBytes : body.size();
  std::string file = prefix;
  Put32(file, 32, static_cast<uint32_t>(slots));
  Put32(file, 36, static_cast<uint32_t>(pairs));
  Put64(file, 40, lists);
  Put32(file, 48, static_cast<uint32_t>(members));
  Put32(file, 64, static_cast<uint32_t>(gaps));
  file.append(body);
  AppendRareTable(file, parts[3]);

  // One open index for every input; its pair file is replaced (the old one
  // stays mapped until the reopen lets it go) and opened again.
  static CIndex index;
  static const bool opened = index.Open(dir, "Index", INDEX_WHOLE);
  if (!opened) std::abort();  // the index itself is sound
  const std::string path = PairFilePath(platform::JoinPath(dir, "Index"));
  fuzz::WriteFileBytes(path + ".new", file);
  if (std::rename((path + ".new").c_str(), path.c_str()) != 0) std::abort();
  index.ReopenPairFile();
  for (const std::u16string& q : fixed)
    for (uint8_t flags : {2, 6, 3}) Run(index, q, flags);
  for (size_t p = 1; p < 3; ++p)
    if (!parts[p].empty())
      Run(index, fuzz::Utf16FromBytes(parts[p].substr(1)), static_cast<uint8_t>(parts[p][0]));
  return 0;
}
