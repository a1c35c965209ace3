#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "core/codeconverter.h"
#include "core/index.h"
#include "core/pairs.h"
#include "core/pairs_writer.h"
#include "core/slots.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

const std::vector<std::string> kTexts = {"學而時習之不亦說乎", "有朋自遠方來不亦樂乎", "人不知而不慍不亦君子乎",
                                         "学而不思則罔思而不學則殆", "之乎者也之乎者也"};
const std::vector<std::vector<uint32_t>> kGroups = {{0x5B78, 0x5B66}};
const char16_t* const kQueries[] = {u"不亦", u"不", u"學而", u"學而 不亦", u"乎者也", u"之?者", u"不*乎",
                                    u"不亦樂", u"君子 之乎", u"亦說乎", u"而不", u"乎乎",
                                    u"而?時", u"乎?也", u"學?不?", u"不?不", u"不 亦說乎", u"之 君子",
                                    u"學 不 亦"};

PairOptions KeepAll() {
  PairOptions o;
  o.minPairRecords = o.minCompleteRecords = o.minSlotRecords = o.minGapRecords = 1;
  o.forRecords = 0;
  return o;
}

// No slot complete and pairs of one record rare: those go to the rare-pair
// table, or, without it, are left out (the walk answers for them).
PairOptions WithRare(bool rare) {
  PairOptions o = KeepAll();
  o.minCompleteRecords = 1000;
  o.minPairEntries = 2;
  o.rarePairs = rare;
  return o;
}

const PairOptions kOptionSets[] = {KeepAll(), WithRare(true), WithRare(false)};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every query, with and without variants, with counts and "or": hits, counts
// and the value returned.
std::vector<std::vector<uint32_t>> RunAll(const std::string& folder, bool usePairs, bool* hadPairs = nullptr) {
  CIndex index;
  index.SetUsePairFile(usePairs);
  EXPECT_TRUE(index.Open(folder, "Index", INDEX_WHOLE));
  if (hadPairs) *hadPairs = index.HasPairFile();
  std::vector<std::vector<uint32_t>> out;
  for (const char16_t* q : kQueries)
    for (int mode = 0; mode < 4; ++mode) {
      std::u16string buf = q;
      const int32_t value = mode & 2 ? index.OrSearch(buf, true, mode & 1) : index.AndSearch(buf, true, mode & 1);
      out.push_back(index.GetHitRecords());
      out.push_back(index.GetHitCounts());
      out.push_back({static_cast<uint32_t>(value)});
    }
  return out;
}

TEST(PairFile, AnswersAsTheWalkDoes) {
  for (size_t k = 0; k < std::size(kOptionSets); ++k) {
    TempDir dir;
    BuildDataSet(dir, kTexts, kGroups, kOptionSets[k]);
    bool had = false;
    auto withPairs = RunAll(dir.path(), true, &had);
    EXPECT_TRUE(had) << "options " << k;
    EXPECT_EQ(withPairs, RunAll(dir.path(), false)) << "options " << k;
  }
}

// With the rare-pair table, a pair of kept characters is answered from the
// file whether it is frequent or not, and one that occurs nowhere is absent.
TEST(PairFile, RarePairsAreListed) {
  TempDir dir;
  BuildDataSet(dir, kTexts, kGroups, WithRare(true));
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  ASSERT_TRUE(index.HasPairFile());
  PairFile pf;
  uint32_t blocks = 0;
  uint64_t size = 0, hash = 0;
  ASSERT_TRUE(IndexIdentityOfFiles(dir.File("Index"), blocks, size, hash));
  ASSERT_TRUE(pf.Open(dir.File("Index-idx.pairs"), size, blocks, [hash] { return hash; }));
  ASSERT_GT(pf.Count(PairDir::Rare), 0u);
  auto slot = [](char32_t c) { return static_cast<uint32_t>(CharSlot(c)); };
  PairList l;
  EXPECT_EQ(pf.FindPair(slot(U'不'), slot(U'亦'), l), PairLookup::Found);  // three records
  EXPECT_EQ(l.entries, 3u);
  EXPECT_EQ(pf.FindPair(slot(U'遠'), slot(U'方'), l), PairLookup::Found);  // one: the rare table
  EXPECT_EQ(l.entries, 1u);
  EXPECT_EQ(pf.FindPair(slot(U'方'), slot(U'遠'), l), PairLookup::Absent);
  uint32_t members[kMaxPairMembers], flags[2][kMaxPairMembers];
  ASSERT_EQ(pf.Members(slot(U'方'), members, flags[0]), 1u);
  ASSERT_EQ(pf.Members(slot(U'遠'), members, flags[1]), 1u);
  EXPECT_TRUE(pf.AbsentMeansNone(flags[0][0], flags[1][0]));
  // Every rare entry is found again by its key.
  for (uint32_t i = 0; i < pf.Count(PairDir::Rare); ++i) {
    uint32_t a = 0, b = 0;
    PairList e, found;
    ASSERT_TRUE(pf.Entry(PairDir::Rare, i, a, b, e)) << i;
    ASSERT_EQ(pf.FindPair(a, b, found), PairLookup::Found) << i;
    EXPECT_EQ(found.p, e.p) << i;
  }
}

TEST(PairFile, OneMadeForAnotherIndexIsIgnored) {
  TempDir a, b;
  BuildDataSet(a, kTexts, kGroups, KeepAll());
  std::vector<std::string> other = kTexts;
  other[1] = "有朋自遠方來不亦悅乎";  // same lengths, another character
  BuildDataSet(b, other, kGroups, KeepAll());
  const auto expected = RunAll(a.path(), false);
  std::filesystem::copy_file(b.File("Index-idx.pairs"), a.File("Index-idx.pairs"),
                             std::filesystem::copy_options::overwrite_existing);
  bool had = true;
  EXPECT_EQ(RunAll(a.path(), true, &had), expected);
  EXPECT_FALSE(had);
}

TEST(PairFile, RewritingTheIndexRemovesAnOldPairFile) {
  TempDir dir;
  BuildDataSet(dir, kTexts, kGroups, KeepAll());
  ASSERT_TRUE(std::filesystem::exists(dir.File("Index_desc-idx.pairs")));
  PairOptions none;
  none.write = false;
  BuildDataSet(dir, kTexts, kGroups, none);
  for (const char* name : {"Index-idx.pairs", "Index_content-idx.pairs", "Index_desc-idx.pairs"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
}

TEST(PairFile, AReplacedFileIsTakenUpOnReopen) {
  TempDir dir;
  PairOptions none;
  none.write = false;
  BuildDataSet(dir, kTexts, kGroups, none);
  const auto expected = RunAll(dir.path(), false);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  EXPECT_FALSE(index.HasPairFile());
  EXPECT_FALSE(index.ReopenPairFile());
  // Written beside the open index, as the builder writes it.
  TempDir full;
  BuildDataSet(full, kTexts, kGroups, KeepAll());
  std::filesystem::copy_file(full.File("Index-idx.pairs"), dir.File("Index-idx.pairs"));
  EXPECT_TRUE(index.ReopenPairFile());
  EXPECT_TRUE(index.HasPairFile());
  index.Close();
  EXPECT_FALSE(index.ReopenPairFile());
  bool had = false;
  EXPECT_EQ(RunAll(dir.path(), true, &had), expected);
  EXPECT_TRUE(had);
}

// Damage never crashes a query: a cut file is refused at open; a damaged
// header or directory leaves the file closed or the walk answering; damaged
// lists give well-formed results.
void DamageEveryByte(const PairOptions& options) {
  TempDir dir;
  BuildDataSet(dir, kTexts, kGroups, options);
  const std::string path = dir.File("Index-idx.pairs");
  const std::string good = ReadAll(path);
  const auto expected = RunAll(dir.path(), false);
  constexpr size_t kGroupStarts = kPairHeaderSize + size_t{kSlotCount} * 4;
  constexpr size_t kMembers = kGroupStarts + (size_t{kMaxVariantGroups} + 1) * 4;
  ASSERT_GT(good.size(), kMembers);
  for (size_t cut : {size_t{0}, size_t{7}, size_t{kPairHeaderSize - 1}, size_t{kPairHeaderSize},
                     kMembers - 1, good.size() - 1}) {
    WriteFile(path, std::string_view(good).substr(0, cut));
    bool had = true;
    EXPECT_EQ(RunAll(dir.path(), true, &had), expected) << "cut at " << cut;
    EXPECT_FALSE(had);
  }
  // Every byte of the group starts of the one group, the member table, the
  // directories and the lists, set to edge values; of the rare-pair table's
  // starts, those of the texts' characters.
  uint32_t rareCount = 0, rareBytes = 0;
  std::memcpy(&rareCount, good.data() + 72, 4);
  std::memcpy(&rareBytes, good.data() + 76, 4);
  const size_t rareStarts =
      good.size() - rareBytes - (rareCount + kRareMark - 1) / kRareMark * 4 - rareCount * 4 - (kVariantSlotBase + 1) * 4;
  std::vector<size_t> where;
  for (size_t at = kGroupStarts; at < kGroupStarts + 8; ++at) where.push_back(at);
  for (size_t at = kMembers; at < rareStarts; ++at) where.push_back(at);
  for (const std::string& text : kTexts)
    for (char16_t c : Utf8ToUtf16(text))  // all in the BMP
      for (size_t at = rareStarts + CharSlot(c) * 4; at < rareStarts + CharSlot(c) * 4 + 8; ++at) where.push_back(at);
  for (size_t at = rareStarts + (kVariantSlotBase + 1) * 4; at < good.size(); ++at) where.push_back(at);
  for (size_t at : where) {
    for (uint8_t v : {0x00, 0xFF, 0x80}) {
      std::string bad = good;
      bad[at] = static_cast<char>(v);
      WriteFile(path, bad);
      auto got = RunAll(dir.path(), true);
      for (size_t i = 0; i + 2 < got.size(); i += 3) {
        ASSERT_EQ(got[i].size(), got[i + 1].size()) << "byte " << at;
        ASSERT_TRUE(std::is_sorted(got[i].begin(), got[i].end()) || (i / 3) % 4 >= 2) << "byte " << at;
      }
    }
  }
}

TEST(PairFile, DamagedFilesGiveResultsNeverCrashes) {
  for (const PairOptions& options : {KeepAll(), WithRare(true)}) DamageEveryByte(options);
}

}  // namespace

// The second pass must give the texts the first counted: a longer text or a
// character without a slot is refused with its record, never written past
// the room the first pass made.
TEST(PairWriter, ASecondPassUnlikeTheFirstIsRefused) {
  struct Case {
    std::vector<uint32_t> added;
    const char* error;
  };
  const std::vector<uint32_t> counted = {U'天', U'地', U'人'};
  for (const Case& c : {Case{{U'天', U'地', U'天', U'地', U'天', U'人'}, "record 1: its text differs from the first pass"},
                        Case{{U'天', U'A', U'人'}, "record 1: a character without a slot"}}) {
    PairWriter writer(nullptr, PairOptions{});
    writer.CountRecord(counted);
    writer.CountRecord(counted);
    std::string error;
    uint32_t refused = 0;
    EXPECT_FALSE(writer.AddRecords(
        [&](const PairWriter::RecordVisitor& visit, std::string*) { return visit(0, counted) && visit(1, c.added); },
        &error, &refused));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(refused, 1u);
  }
}

// Whole lists are decoded many entries at a time where the bytes allow; the
// result, and where a damaged list stops, must be the entry-by-entry cursor's.
TEST(PairList, DecodingWholeListsAgreesWithTheCursor) {
  std::mt19937 rng(7);
  auto number = [&](uint32_t bound) {
    const uint32_t kind = rng() % 16;
    const uint32_t v = kind < 13 ? 1 + rng() % 127 : kind < 15 ? 1 + rng() % 0x3FFF : 1 + rng() % kMaxNumber;
    return std::min(v, bound);
  };
  for (int round = 0; round < 400; ++round) {
    // Mostly one-byte numbers, in runs long enough for the wide steps.
    const uint32_t entries = 1 + rng() % 120;
    std::vector<uint8_t> bytes(entries * 6 + 16);
    uint8_t* at = bytes.data();
    // Every seventh list runs in one-byte steps past the largest record number.
    const bool pastTheTop = round % 7 == 6;
    uint32_t record = pastTheTop ? kMaxNumber - rng() % 3000 : rng() % 3 == 0 ? 0 : rng() % 1000;
    at = PutNumber(at, record);
    at = PutNumber(at, 1 + rng() % 5);
    for (uint32_t i = 1; i < entries; ++i) {
      const uint32_t delta = pastTheTop ? 1 + rng() % 127 : record < kMaxNumber ? number(kMaxNumber - record) : 1;
      record += delta;
      at = PutNumber(at, delta);
      at = PutNumber(at, pastTheTop ? 1 + rng() % 127 : number(kMaxNumber));
    }
    bytes.resize(static_cast<size_t>(at - bytes.data()));
    // Damage: a zero, a byte changed, the end cut, too many entries claimed.
    std::vector<uint8_t> damaged = bytes;
    uint32_t claimed = entries;
    switch (round % 5) {
      case 1: damaged[rng() % damaged.size()] = 0; break;
      case 2: damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng()); break;
      case 3: damaged.resize(rng() % damaged.size()); break;
      case 4: claimed = round % 2 ? UINT32_MAX : entries + 3; break;
    }
    for (bool withCounts : {true, false}) {
      PairList list{damaged.data(), damaged.data() + damaged.size(), claimed};
      std::vector<uint32_t> wantRecords = {9}, wantCounts = {9};
      PairListCursor c(list);
      while (c.Next()) {
        wantRecords.push_back(c.record);
        wantCounts.push_back(c.count);
      }
      std::vector<uint32_t> records = {9}, counts = {9};
      EXPECT_EQ(DecodePairList(list, records, withCounts ? &counts : nullptr), !c.bad) << "round " << round;
      EXPECT_EQ(records, wantRecords) << "round " << round;
      if (withCounts) {
        EXPECT_EQ(counts, wantCounts) << "round " << round;
      }
    }
  }
}
