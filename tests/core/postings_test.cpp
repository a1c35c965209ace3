// Index files written by hand, byte by byte, so that a bug shared by the writer
// and the reader cannot hide; and opening a data set.
#include <gtest/gtest.h>

#include <cstring>

#include "core/index.h"
#include "core/slots.h"
#include "core/writer.h"
#include "platform/os/message.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

TEST(Slots, CharSlotRows) {
  struct Case {
    uint32_t cp;
    int32_t slot;
  } cases[] = {
      {0x3400, 0},       {0x9FFF, 27647},   {0xF900, 27904},  {0xFAFF, 28415},  {0x20000, 32512},
      {0x2A6DF, 75231},  {0x2A6E0, -1},     {0x2F800, 75232}, {0x3042, 75776},  {0x30F6, 75956},
      {0x3041, -1},      {0x30F7, -1},      {0xE000, 75957},  {0xFFFF, 84148},  {0x3001, -1},
      {0x41, -1},        {0xD800, -1},      {0x110000, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharSlot(c.cp), c.slot) << std::hex << c.cp;
    if (c.slot >= 0) {
      EXPECT_EQ(SlotCodePoint(static_cast<uint32_t>(c.slot)), static_cast<int32_t>(c.cp));
    }
  }
}

// A data set whose index files are given as raw bytes; the store holds `records`
// empty pages so that record numbers are valid.
class HandIndex {
 public:
  HandIndex(uint32_t records, const std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>>& lists,
            const std::vector<uint32_t>& chain, const std::vector<uint8_t>& postings) {
    std::vector<uint32_t> first(kSlotCount, kNoList), last(kSlotCount, 0);
    for (const auto& [slot, fl] : lists) {
      first[slot] = fl.first;
      last[slot] = fl.second;
    }
    std::string header(reinterpret_cast<const char*>(first.data()), first.size() * 4);
    header.append(600000, '\0');
    header.append(reinterpret_cast<const char*>(last.data()), last.size() * 4);
    header.append(reinterpret_cast<const char*>(chain.data()), chain.size() * 4);
    WriteFile(dir.File("Index-idx.h"), header);
    WriteFile(dir.File("Index-idx.m"), std::string(postings.begin(), postings.end()));
    std::vector<PageRecord> pages(records, PageRecord{"1\\1.htm", {}});
    BookStoreWriter store;
    std::string error;
    EXPECT_TRUE(store.Open(dir.path(), "Index", &error));
    for (const auto& p : pages) store.AddRecord(p.name, p.html, &error);
    EXPECT_TRUE(store.Finish(&error));
  }
  TempDir dir;
};

const uint32_t kJia = static_cast<uint32_t>(CharSlot(U'甲'));
const uint32_t kYi = static_cast<uint32_t>(CharSlot(U'乙'));

Hits Search(CIndex& index, std::u16string q) {
  index.AndSearch(q, true, false);
  return HitsOf(index);
}

std::vector<uint8_t> Block(std::vector<uint8_t> bytes, size_t size = kBlockSize) {
  bytes.resize(size, 0);
  return bytes;
}

TEST(HandWrittenIndex, LongNumberFormsAndTwoByteCounts) {
  // 甲: record 5 (written 0x80 0x05) at positions 66051 (0xC1 0x02 0x03) and
  // 66051+2 (written 0xC0 0x00 0x02); record 7 (delta 2 written 0xC0 0x00 0x02) at 0.
  std::vector<uint8_t> list = {0x80, 0x05, 0x06, 0x00, 0xC1, 0x02, 0x03, 0xC0, 0x00, 0x02,
                               0xC0, 0x00, 0x02, 0x01, 0x00, 0x00};
  HandIndex h(8, {{kJia, {0, 7}}}, {kNoList}, Block(list));
  CIndex index;
  ASSERT_TRUE(index.Open(h.dir.path(), "Index", INDEX_WHOLE)) << index.LastError();
  EXPECT_EQ(Search(index, u"甲"), (Hits{{5, 7}, {2, 1}}));
  EXPECT_EQ(Search(index, u"甲?甲"), (Hits{{5}, {1}}));
}

TEST(HandWrittenIndex, NumberStraddlingBlocksAndBackwardChain) {
  // 甲's list starts in block 2 and continues in block 0; the record delta of its
  // second entry is a three-byte number split 2 + 1 across the blocks.
  std::vector<uint8_t> b2(kBlockSize, 0);
  size_t at = 0;
  // Entry 1: record 1, positions: first 3, then 4093 bytes of padding positions?
  // Simpler: one entry whose position bytes fill the block up to 4094.
  b2[at++] = 0x01;                    // record 1
  const uint32_t L = kBlockSize - 3 - 2;  // leaves 2 bytes for the next number
  b2[at++] = static_cast<uint8_t>(L & 0xFF);
  b2[at++] = static_cast<uint8_t>(L >> 8);
  for (uint32_t i = 0; i < L; ++i) b2[at++] = 0x01;  // positions 1, 2, ..., L
  b2[at++] = 0xC0;                    // record delta 0x000003 = 3, split across blocks
  b2[at++] = 0x00;
  std::vector<uint8_t> b0 = {0x03, 0x01, 0x00, 0x09};  // ...03, L = 1, position 9
  std::vector<uint8_t> postings = Block(b0);
  postings.resize(3 * kBlockSize, 0);
  std::copy(b2.begin(), b2.end(), postings.begin() + 2 * kBlockSize);
  HandIndex h(5, {{kJia, {2, 4}}}, {kNoList, kNoList, 0}, postings);
  CIndex index;
  ASSERT_TRUE(index.Open(h.dir.path(), "Index", INDEX_WHOLE)) << index.LastError();
  EXPECT_EQ(Search(index, u"甲"), (Hits{{1, 4}, {L, 1}}));
  EXPECT_FALSE(index.LastQueryHitCorruption());
}

TEST(HandWrittenIndex, EntryEndingExactlyAtBlockEnd) {
  // 甲 in records 0 and 3 with 乙 only in record 3: the walk skips 甲's first
  // entry, whose positions end exactly at byte 4096 of block 0.
  std::vector<uint8_t> jia(kBlockSize, 0x01);
  const uint32_t L = kBlockSize - 3;
  jia[0] = 0x00;
  jia[1] = static_cast<uint8_t>(L & 0xFF);
  jia[2] = static_cast<uint8_t>(L >> 8);
  std::vector<uint8_t> jia2 = Block({0x03, 0x01, 0x00, 0x05});          // record 3, position 5
  std::vector<uint8_t> yi = Block({0x03, 0x01, 0x00, 0x06});            // record 3, position 6
  std::vector<uint8_t> postings = jia;
  postings.insert(postings.end(), jia2.begin(), jia2.end());
  postings.insert(postings.end(), yi.begin(), yi.end());
  HandIndex h(4, {{kJia, {0, 3}}, {kYi, {2, 3}}}, {1, kNoList, kNoList}, postings);
  CIndex index;
  ASSERT_TRUE(index.Open(h.dir.path(), "Index", INDEX_WHOLE)) << index.LastError();
  EXPECT_EQ(Search(index, u"甲乙"), (Hits{{3}, {1}}));
  EXPECT_EQ(Search(index, u"甲 乙"), (Hits{{3}, {2}}));
}

TEST(HandWrittenIndex, ListThatNeverReachesItsLastRecordStopsCleanly) {
  // The last-record table says 9, but the list ends with record 2; the reader
  // runs into the zero padding and must stop without leaving the mapping.
  HandIndex h(10, {{kJia, {0, 9}}}, {kNoList}, Block({0x01, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00}));
  CIndex index;
  ASSERT_TRUE(index.Open(h.dir.path(), "Index", INDEX_WHOLE));
  Hits hits = Search(index, u"甲");
  EXPECT_TRUE(index.LastQueryHitCorruption());
  EXPECT_LE(hits.records.size(), 2u);
}

// One list entry: record delta (one byte), position bytes (two), positions.
std::vector<uint8_t> Entry(uint8_t delta, std::vector<uint8_t> pos) {
  std::vector<uint8_t> e = {delta, static_cast<uint8_t>(pos.size() & 0xFF), static_cast<uint8_t>(pos.size() >> 8)};
  e.insert(e.end(), pos.begin(), pos.end());
  return e;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(HandWrittenIndex, StarOfTwoCharactersAtBlockEndsAndOnDamage) {
  // 甲*乙 walks both lists in one loop, reading entries that lie in their
  // block in place and handing the others, and any damage, to the checked
  // reads. Each case: 甲's list from block 0, 乙's from block 1, blocks 2 and
  // 3 their continuations (0 → 2, 1 → 3); records 0..9.
  struct Case {
    const char* what;
    std::vector<uint8_t> jia, yi, jia2, yi2;
    uint32_t jiaLast, yiLast;
    Hits hits;
    bool corrupt;
  };
  // An entry of `positions` one-byte positions (1, 2, ...), then `tail`.
  auto filler = [](uint8_t delta, size_t positions, std::vector<uint8_t> tail) {
    return Cat({Entry(delta, std::vector<uint8_t>(positions, 0x01)), tail});
  };
  const size_t kRoom = kBlockSize - 3;  // position bytes of an entry filling a block
  const Case cases[] = {
      {"intact: a match, a gap too wide, a match at the same place",
       Cat({Entry(1, {5, 10}), Entry(1, {1}), Entry(1, {3})}),
       Cat({Entry(1, {7}), Entry(1, {0x83, 0x00}), Entry(1, {4})}), {}, {}, 3, 3, {{1, 3}, {1, 1}}, false},
      {"a position running past its entry in the first list",
       Cat({Entry(1, {5}), Entry(1, {5, 0x80}), Entry(1, {1})}),
       Cat({Entry(1, {10}), Entry(1, {7, 13}), Entry(1, {2})}), {}, {}, 3, 3, {{1, 2}, {1, 1}}, true},
      {"a position running past its entry in the second list",
       Cat({Entry(1, {5}), Entry(1, {5, 1})}), Cat({Entry(1, {10}), Entry(1, {3, 0xC0, 0x00})}), {}, {}, 2, 2,
       {{1}, {1}}, true},
      {"a record delta past the last record in a head read in place",
       Cat({Entry(1, {5}), Entry(1, {5}), Entry(1, {5})}), Cat({Entry(1, {10}), Entry(7, {9})}), {}, {}, 3, 3,
       {{1}, {1}}, true},
      {"a zero record delta", Cat({Entry(1, {5}), Entry(0, {5})}), Cat({Entry(1, {10}), Entry(1, {9})}), {}, {},
       2, 2, {{1}, {1}}, true},
      {"an entry ending exactly at its block's end", filler(1, kRoom - 6, Entry(2, {1, 1, 1})),
       Cat({Entry(3, {4}), Entry(1, {9})}), Entry(1, {5}), {}, 4, 4, {{3, 4}, {3, 1}}, false},
      {"a head split across two blocks", filler(2, kRoom - 2, {0x01, 0x01}), Cat({Entry(2, {4}), Entry(1, {7})}),
       {0x00, 0x06}, {}, 3, 3, {{2, 3}, {3, 1}}, false},
      {"an entry running into the next block", std::vector<uint8_t>(), Cat({Entry(1, {9}), Entry(1, {7})}),
       Cat({{0x01, 0x01}, Entry(1, {5})}), {}, 2, 2, {{1, 2}, {8, 1}}, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> jia = c.jia;
    if (jia.empty()) jia = Entry(1, std::vector<uint8_t>(kRoom + 2, 0x01));  // the last two in block 2
    jia.resize(kBlockSize);
    std::vector<uint8_t> postings = jia;
    for (const auto* b : {&c.yi, &c.jia2, &c.yi2}) {
      const std::vector<uint8_t> block = Block(*b);
      postings.insert(postings.end(), block.begin(), block.end());
    }
    HandIndex h(10, {{kJia, {0, c.jiaLast}}, {kYi, {1, c.yiLast}}}, {2, 3, kNoList, kNoList}, postings);
    CIndex index;
    ASSERT_TRUE(index.Open(h.dir.path(), "Index", INDEX_WHOLE)) << index.LastError();
    EXPECT_EQ(Search(index, u"甲*乙"), c.hits) << c.what;
    EXPECT_EQ(index.LastQueryHitCorruption(), c.corrupt) << c.what;
  }
}

TEST(HandWrittenIndex, StarOfTwoCharactersCountsShortEntriesAsTheStepsDo) {
  // Short entries are counted whole, by their last positions, where the
  // lists' shapes allow; elsewhere the steps count. Each case: record 1 as
  // given, then record 2 with one match (甲 at 1, 乙 at 2). 甲's positions
  // count one more (乙 at 6 follows 甲 at 5).
  struct Case {
    const char* what;
    std::vector<uint8_t> jia, yi;  // positions of record 1
    Hits hits;
  };
  const Case cases[] = {
      {"occurrences of the first up to the second's last", {5, 3, 2}, {9}, {{1, 2}, {2, 1}}},
      {"the second's first before the first's", {10, 5}, {3, 10}, {{1, 2}, {1, 1}}},
      {"the first twice on the second's place (a zero step)", {5, 0}, {6}, {{1, 2}, {1, 1}}},
      {"the second's occurrences 290 apart", {10}, {5, 0x81, 0x22}, {{1, 2}, {1, 1}}},
      {"the second's occurrences 400 apart", {10}, {5, 0x81, 0x90}, {{2}, {1}}},
      {"the second's first 390 past the first's", {10}, {0x81, 0x90}, {{2}, {1}}},
      {"nine bytes of the first", std::vector<uint8_t>(9, 1), {6}, {{1, 2}, {5, 1}}},
      {"seventeen bytes of the first", std::vector<uint8_t>(17, 1), {6, 10}, {{1, 2}, {15, 1}}},
      {"two-byte steps with second bytes from 0x80", {0x80, 0x90, 0x80, 0x85, 1}, {0x81, 0x20}, {{1, 2}, {3, 1}}},
      {"three-byte positions", {0xC0, 0x40, 0x00}, {0xC0, 0x40, 0x05}, {{1, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> postings = Block(Cat({Entry(1, c.jia), Entry(1, {1})}));
    const std::vector<uint8_t> yi = Block(Cat({Entry(1, c.yi), Entry(1, {2})}));
    postings.insert(postings.end(), yi.begin(), yi.end());
    HandIndex h(4, {{kJia, {0, 2}}, {kYi, {1, 2}}}, {kNoList, kNoList}, postings);
    CIndex index;
    ASSERT_TRUE(index.Open(h.dir.path(), "Index", INDEX_WHOLE)) << index.LastError();
    EXPECT_EQ(Search(index, u"甲*乙"), c.hits) << c.what;
    EXPECT_FALSE(index.LastQueryHitCorruption()) << c.what;
  }
}

TEST(HandWrittenIndex, StarOfThreeCharactersAtBlockEndsAndOnDamage) {
  // 甲*乙*丙 walks its three lists in one loop, as 甲*乙 does. 甲's list from
  // block 0 (continued in block 3), 乙's from block 1, 丙's from block 2.
  // 甲 in record 1 at positions 1..4095, its last two position bytes in block 3.
  std::vector<uint8_t> crossing = Entry(1, std::vector<uint8_t>(kBlockSize - 1, 0x01));
  crossing.resize(kBlockSize);
  struct Case {
    const char* what;
    std::vector<uint8_t> jia, yi, bing, jia2;
    Hits hits;
    bool corrupt;
  } cases[] = {
      {"intact", Cat({Entry(1, {5}), Entry(1, {1, 50})}), Cat({Entry(1, {6}), Entry(1, {20})}),
       Cat({Entry(1, {7}), Entry(1, {30})}), {}, {{1, 2}, {1, 1}}, false},
      {"a gap too wide, then a later occurrence bridging it", Cat({Entry(1, {5}), Entry(1, {9})}),
       Cat({Entry(1, {6, 0x80, 0xFA}), Entry(1, {1})}), Cat({Entry(1, {0x82, 0x00, 0x01}), Entry(1, {1})}), {},
       {{1}, {1}}, false},
      {"a position running past its entry, read after a match", Cat({Entry(1, {5}), Entry(1, {1, 0x80})}),
       Cat({Entry(1, {6}), Entry(1, {20})}), Cat({Entry(1, {7}), Entry(1, {30})}), {}, {{1, 2}, {1, 1}}, true},
      {"a first position running past its entry", Cat({Entry(1, {5}), Entry(1, {1})}),
       Cat({Entry(1, {6}), Entry(1, {20})}), Cat({Entry(1, {7}), Entry(1, {0xC0})}), {}, {{1}, {1}}, true},
      {"an entry running into the next block", crossing, Cat({Entry(1, {9}), Entry(1, {1})}),
       Cat({Entry(1, {10}), Entry(1, {3})}), Cat({{0x01, 0x01}, Entry(1, {0})}), {{1, 2}, {8, 1}}, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> postings;
    for (const auto* b : {&c.jia, &c.yi, &c.bing, &c.jia2}) {
      const std::vector<uint8_t> block = Block(*b);
      postings.insert(postings.end(), block.begin(), block.end());
    }
    const uint32_t bing = static_cast<uint32_t>(CharSlot(U'丙'));
    HandIndex h(10, {{kJia, {0, 2}}, {kYi, {1, 2}}, {bing, {2, 2}}}, {3, kNoList, kNoList, kNoList}, postings);
    CIndex index;
    ASSERT_TRUE(index.Open(h.dir.path(), "Index", INDEX_WHOLE)) << index.LastError();
    EXPECT_EQ(Search(index, u"甲*乙*丙"), c.hits) << c.what;
    EXPECT_EQ(index.LastQueryHitCorruption(), c.corrupt) << c.what;
  }
}

// ---- Opening ------------------------------------------------------------------

class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildDataSet(dir, {"甲乙", "丙"});
    platform::SetMessageHandler([this](std::string_view t) { messages.emplace_back(t); });
  }
  void TearDown() override { platform::SetMessageHandler(nullptr); }
  TempDir dir;
  std::vector<std::string> messages;
};

TEST_F(OpenTest, FailuresShowTheMessageOnceAndLeaveItClosed) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> damage;
  } cases[] = {
      {"empty header", [](const TempDir& d) { WriteFile(d.File("Index-idx.h"), ""); }},
      {"short header", [](const TempDir& d) { WriteFile(d.File("Index-idx.h"), std::string(1399999, '\0')); }},
      {"no postings", [](const TempDir& d) { std::remove(d.File("Index-idx.m").c_str()); }},
      {"no store", [](const TempDir& d) { std::remove(d.File("Index-fl.cnt").c_str()); }},
  };
  for (const auto& c : cases) {
    TempDir d;
    BuildDataSet(d, {"甲乙", "丙"});
    c.damage(d);
    messages.clear();
    CIndex index;
    EXPECT_FALSE(index.Open(d.path(), "Index", INDEX_WHOLE)) << c.what;
    EXPECT_EQ(messages, std::vector<std::string>{kOpenFailedMessage}) << c.what;
    EXPECT_FALSE(index.LastError().empty());
    EXPECT_EQ(index.BlockCount(), 0u);
    EXPECT_EQ(index.FirstBlock(0), kNoList);
    std::u16string q = u"甲";
    EXPECT_EQ(index.AndSearch(q, true, false), 0) << c.what;
    EXPECT_TRUE(index.GetHitRecords().empty());
    uint8_t buf[16];
    EXPECT_FALSE(index.ReadRecord(0, buf));
  }
}

TEST_F(OpenTest, KindsOpenTheirIndexButShareTheStore) {
  // Only the main-text index exists: kind 2 opens, kind 0 and 1 do not.
  for (const char* f : {"Index-idx.h", "Index_desc-idx.h"}) std::remove(dir.File(f).c_str());
  CIndex index;
  EXPECT_TRUE(index.Open(dir.path(), "Index", INDEX_MAIN));
  index.Close();
  EXPECT_FALSE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  EXPECT_FALSE(index.Open(dir.path(), "Index", INDEX_NOTES));
  EXPECT_FALSE(index.Open(dir.path(), "Index", 7));  // any other kind is the whole text
  EXPECT_EQ(messages.size(), 3u);
}

TEST_F(OpenTest, ReopeningKeepsTheHitListAndOneIndexOpen) {
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  std::u16string q = u"甲";
  index.AndSearch(q, true, false);
  for (int kind : {INDEX_MAIN, INDEX_NOTES, INDEX_WHOLE}) {
    index.Close();
    ASSERT_TRUE(index.Open(dir.path(), "Index", kind));
  }
  // Open empties the record list (the counts wait for the next query).
  EXPECT_TRUE(index.GetHitRecords().empty());
  index.AndSearch(q, true, false);
  EXPECT_EQ(index.GetHitRecords(), std::vector<uint32_t>{0});
  uint32_t size;
  EXPECT_TRUE(index.GetRecordSize(1, size));
  EXPECT_TRUE(messages.empty());
}

}  // namespace
