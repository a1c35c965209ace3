// The whole-entry readers of the "*" walk against reading the same bytes
// number by number: what they accept, and the positions they give.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/coding.h"
#include "core/entry_run.h"

#if defined(__SSE2__)

using namespace tenseki;
using namespace tenseki::eval;

namespace {

// An entry read number by number: its running positions, or none when a
// number is three bytes or runs past the end.
struct Decoded {
  bool ok = true;
  std::vector<uint32_t> positions;
  bool zeroStep = false;   // a number after the first is 0
  bool wideStep = false;   // a number after the first is 256 or more
};

Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  const uint8_t* p = bytes.data();
  const uint8_t* e = p + bytes.size();
  uint32_t sum = 0;
  while (p < e) {
    if (NumberLength(*p) == 3) d.ok = false;
    uint32_t v;
    if (!GetNumber(p, e, v)) {
      d.ok = false;
      break;
    }
    if (!d.positions.empty()) {
      d.zeroStep |= v == 0;
      d.wideStep |= v >= 256;
    }
    sum += v;
    d.positions.push_back(sum);
  }
  return d;
}

uint32_t CountUpTo(const std::vector<uint32_t>& positions, uint32_t limit) {
  uint32_t n = 0;
  for (uint32_t p : positions) n += p <= limit;
  return n;
}

// The entry at the start of a 32-byte readable buffer.
std::vector<uint8_t> Padded(const std::vector<uint8_t>& bytes, uint8_t fill) {
  std::vector<uint8_t> b = bytes;
  b.resize(32, fill);
  return b;
}

// Checks both readers on one entry against Decode (the pair reader with the
// entry in either half); `what` names the case.
void Check(const std::vector<uint8_t>& entry, uint8_t fill, const std::string& what) {
  const Decoded d = Decode(entry);
  const std::vector<uint8_t> buf = Padded(entry, fill);
  const uint8_t* p = buf.data();
  const uint8_t* e = p + entry.size();
  const uint8_t* readable = p + buf.size();

  EntryBytes r;
  const bool whole = SplitEntry(p, e, readable, r);
  const bool fits16 = !entry.empty() && entry.size() <= 16;
  EXPECT_EQ(whole, d.ok && fits16) << what;
  if (whole) {
    EXPECT_EQ(r.first, d.positions.front()) << what;
    EXPECT_EQ(EntryTotal(r), d.positions.back()) << what;
    EXPECT_EQ(r.zeroSteps != 0, d.zeroStep) << what;
    EXPECT_EQ(r.wideSteps != 0, d.wideStep) << what;
    for (uint32_t p : d.positions) {
      for (uint32_t limit : {p - 1, p, p + 1}) {
        if (limit < 0xFFFF) {
          EXPECT_EQ(PositionsUpTo(r, limit), CountUpTo(d.positions, limit)) << what;
        }
      }
    }
  }

  // The pair reader, beside an intact short entry in the other half.
  const std::vector<uint8_t> other = Padded({0x81, 0x90, 3, 0x80, 0xC8}, fill);  // 400, 403, 603
  const bool fits8 = !entry.empty() && entry.size() <= 8;
  PairBytes ab, ba;
  const bool first = SplitPair(p, e, readable, other.data(), other.data() + 5, other.data() + 32, ab);
  const bool second = SplitPair(other.data(), other.data() + 5, other.data() + 32, p, e, readable, ba);
  EXPECT_EQ(first, d.ok && fits8) << what;
  EXPECT_EQ(second, d.ok && fits8) << what;
  if (first) {
    EXPECT_EQ(ab.firstA, d.positions.front()) << what;
    EXPECT_EQ(PairTotalB(ab), 603u) << what;
    // Zero steps are refused with any zero byte after the first (a few more
    // than Decode finds): never fewer.
    if (d.zeroStep) {
      EXPECT_NE(ab.zeroA, 0u) << what;
    }
    for (uint32_t p : d.positions) {
      for (uint32_t limit : {p - 1, p, p + 1}) {
        if (limit < 0xFFFF) {
          EXPECT_EQ(PairPositionsUpToA(ab, limit), CountUpTo(d.positions, limit)) << what;
        }
      }
    }
  }
  if (second) {
    EXPECT_EQ(ba.firstB, d.positions.front()) << what;
    EXPECT_EQ(PairTotalB(ba), d.positions.back()) << what;
    EXPECT_EQ(ba.wideB != 0, d.wideStep) << what;
    EXPECT_EQ(PairPositionsUpToA(ba, 403), 2u) << what;
  }
}

TEST(EntryRun, ReadersAgreeWithNumberByNumber) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"one one-byte position", {7}},
      {"position 0, then steps", {0, 1, 2, 127}},
      {"a two-byte first position", {0x81, 0x2C, 5}},
      {"two-byte numbers whose second bytes are from 0x80",
       {0x80, 0x80, 0x81, 0xFF, 0xBF, 0xC0, 3}},
      {"a run of first bytes of odd length", {0x80, 0x81, 0x82, 9}},
      {"eight bytes", {1, 1, 1, 1, 1, 1, 0x80, 0x90}},
      {"nine bytes", {1, 1, 1, 1, 1, 1, 1, 0x80, 0x90}},
      {"sixteen bytes", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x80, 0x90}},
      {"seventeen bytes", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x80, 0x90}},
      {"a zero step", {5, 0, 1}},
      {"a two-byte zero step", {5, 0x80, 0x00}},
      {"a step of 256", {5, 0x81, 0x00}},
      {"a step of 255", {5, 0x80, 0xFF}},
      {"a three-byte first position", {0xC0, 0x40, 0x00, 1}},
      {"a three-byte step", {1, 0xC0, 0x00, 0x01}},
      {"a first byte at the end", {5, 0x80}},
      {"a second byte at the end that looks like a first", {5, 0x85, 0x85}},
      {"empty", {}},
  };
  for (const Case& c : cases)
    for (uint8_t fill : {0x00, 0x85, 0xFF}) Check(c.bytes, fill, c.what);
}

TEST(EntryRun, RandomEntriesAgreeWithNumberByNumber) {
  std::mt19937 rng(20261217);
  for (int i = 0; i < 20000; ++i) {
    std::vector<uint8_t> bytes;
    const int numbers = 1 + static_cast<int>(rng() % 10);
    for (int k = 0; k < numbers; ++k) {
      // Mostly short steps, some two-byte ones, a few bytes at random.
      const uint32_t kind = rng() % 10;
      const uint32_t v = kind < 6 ? rng() % 128 : kind < 9 ? rng() % 0x4000 : 0x4000 + rng() % 0x1000;
      uint8_t buf[3];
      const uint8_t* const end = PutNumber(buf, v);
      bytes.insert(bytes.end(), static_cast<const uint8_t*>(buf), end);
      if (rng() % 40 == 0) bytes.push_back(static_cast<uint8_t>(rng()));
    }
    if (rng() % 20 == 0) bytes.pop_back();
    Check(bytes, static_cast<uint8_t>(rng()), "random entry " + std::to_string(i));
  }
}

TEST(EntryRun, RefusesWhereSixteenBytesAreNotReadable) {
  const std::vector<uint8_t> buf = Padded({3, 4, 5}, 0);
  EntryBytes r;
  EXPECT_FALSE(SplitEntry(buf.data(), buf.data() + 3, buf.data() + 15, r));
  EXPECT_TRUE(SplitEntry(buf.data(), buf.data() + 3, buf.data() + 16, r));
  PairBytes pr;
  EXPECT_FALSE(SplitPair(buf.data(), buf.data() + 3, buf.data() + 7, buf.data(), buf.data() + 3, buf.data() + 8, pr));
  EXPECT_FALSE(SplitPair(buf.data(), buf.data() + 3, buf.data() + 8, buf.data(), buf.data() + 3, buf.data() + 7, pr));
  EXPECT_TRUE(SplitPair(buf.data(), buf.data() + 3, buf.data() + 8, buf.data(), buf.data() + 3, buf.data() + 8, pr));
}

}  // namespace

#endif
