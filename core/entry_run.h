// An entry's positions read as a whole, sixteen bytes at once (or two short
// entries side by side), without a branch on the bytes: for the fused "*"
// walk (search_eval.cpp), whose entries are mostly a few one- and two-byte
// numbers (the first position, then the differences; formats:
// docs/format/index.md). x86-64 only (SSE2); elsewhere the walk steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tenseki::eval {

#if defined(__SSE2__)

// The first number at p, one or two bytes (p[1] readable), without a branch.
[[gnu::always_inline]] inline uint32_t FirstNumber(const uint8_t* p) {
  const uint32_t b0 = p[0], two = 0u - (b0 >> 7);
  return (b0 & ~two) | (((b0 & 0x3Fu) << 8 | p[1]) & two);
}

// Each byte of v's share of its number's low and high value byte, given the
// first bytes of its two-byte numbers (bit i: byte i).
[[gnu::always_inline]] inline void SplitShares(__m128i v, uint32_t twoStarts, __m128i& low, __m128i& high) {
  __m128i t = _mm_cvtsi32_si128(static_cast<int>(twoStarts));
  t = _mm_unpacklo_epi8(t, t);
  t = _mm_unpacklo_epi16(t, t);
  t = _mm_unpacklo_epi32(t, t);
  const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  t = _mm_cmpeq_epi8(_mm_and_si128(t, bit), bit);
  low = _mm_andnot_si128(t, v);
  high = _mm_and_si128(t, _mm_and_si128(v, _mm_set1_epi8(0x3F)));
}

// The second bytes of two-byte numbers, given the bytes from 0x80 (bit i:
// byte i; two entries side by side need a zero bit between them). A second
// byte follows a first byte from 0x80: in a run of such bytes the numbers
// begin at the run's first byte and every second one after it, and the byte
// after an odd run is a second byte as well. Adding a run's lowest bit to it
// clears the run and sets the byte after it.
[[gnu::always_inline]] inline uint32_t SecondBytes(uint32_t high) {
  const uint32_t runStarts = high & ~(high << 1);
  return (((high + (runStarts & 0x55555555u)) ^ high) & 0xAAAAAAAAu) |
         (((high + (runStarts & 0xAAAAAAAAu)) ^ high) & 0x55555555u);
}

// Running sums of eight 16-bit lanes, saturating.
[[gnu::always_inline]] inline __m128i RunningSums(__m128i x) {
  x = _mm_adds_epu16(x, _mm_slli_si128(x, 2));
  x = _mm_adds_epu16(x, _mm_slli_si128(x, 4));
  return _mm_adds_epu16(x, _mm_slli_si128(x, 8));
}

// Bit i set where lane i of lo (i < 8) or lane i - 8 of hi is at most
// `limit` (below 0xFFFF); the one-register form for lo alone.
[[gnu::always_inline]] inline __m128i AtMost(__m128i x, __m128i limits) {
  return _mm_cmpeq_epi16(_mm_subs_epu16(x, limits), _mm_setzero_si128());
}
[[gnu::always_inline]] inline uint32_t LanesAtMost(__m128i lo, __m128i hi, uint32_t limit) {
  const __m128i l = _mm_set1_epi16(static_cast<short>(limit));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(AtMost(lo, l), AtMost(hi, l))));
}
[[gnu::always_inline]] inline uint32_t LanesAtMost(__m128i lo, uint32_t limit) {
  const __m128i l = _mm_set1_epi16(static_cast<short>(limit));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(AtMost(lo, l), _mm_setzero_si128())));
}

// An entry of 1..16 bytes of one- and two-byte numbers, split by byte: each
// byte's share of the low and of the high byte of its number's value, so
// that the running sum of low + 256 * high up to a number's last byte is
// the running position there.
struct EntryBytes {
  __m128i low, high;
  uint32_t ends;        // bit i: a number ends at byte i
  uint32_t zeroSteps;   // bit i: a number after the first, of value 0, begins at byte i
  uint32_t wideSteps;   // bit i: a number after the first, of value 256 or more, begins at byte i
  uint32_t first;       // the first number's value
};

// Splits [p, e) when it holds 1..16 bytes, sixteen bytes from p are readable,
// and its numbers are one or two bytes, the last ending at e; false otherwise
// (the caller reads the entry number by number). Inlined, so that what a
// caller leaves unused is not computed.
[[gnu::always_inline]] inline bool SplitEntry(const uint8_t* p, const uint8_t* e, const uint8_t* readableEnd,
                                              EntryBytes& r) {
  alignas(16) static constexpr uint8_t kKeep[32] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const size_t len = static_cast<size_t>(e - p);
  if (len - 1 >= 16 || readableEnd - p < 16) return false;
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - len));
  const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), keep);
  const uint32_t inEntry = (1u << len) - 1;
  const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(v));  // bytes from 0x80
  const uint32_t above80 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-128)))) & high;
  const uint32_t three = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65)))) & high;
  const uint32_t starts = ~SecondBytes(high) & inEntry;
  const uint32_t twoStarts = starts & high;
  // Three-byte numbers, and a first byte at the entry's last byte.
  if ((starts & three) | (twoStarts >> (len - 1))) return false;
  r.ends = inEntry & ~twoStarts;
  const uint32_t zero = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  r.zeroSteps = ((starts & zero) | (twoStarts & ~above80 & (zero >> 1))) & ~1u;
  r.wideSteps = twoStarts & above80 & ~1u;
  SplitShares(v, twoStarts, r.low, r.high);
  r.first = FirstNumber(p);
  return true;
}

// The sum of the entry's numbers: its last position.
[[gnu::always_inline]] inline uint32_t EntryTotal(const EntryBytes& r) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i s = _mm_add_epi64(_mm_sad_epu8(r.low, zero), _mm_slli_epi64(_mm_sad_epu8(r.high, zero), 8));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
}

// Set bits of each byte value.
inline constexpr auto kBitCount = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 1; i < 256; ++i) t[i] = static_cast<uint8_t>((i & 1) + t[i >> 1]);
  return t;
}();

// How many of the entry's running positions are at most `limit` (below 0xFFFF).
[[gnu::always_inline]] inline uint32_t PositionsUpTo(const EntryBytes& r, uint32_t limit) {
  const __m128i lo = RunningSums(_mm_unpacklo_epi8(r.low, r.high));
  const __m128i carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(lo, 0xFF), 0xFF);
  const __m128i hi = _mm_adds_epu16(RunningSums(_mm_unpackhi_epi8(r.low, r.high)), carry);
  const uint32_t m = LanesAtMost(lo, hi, limit) & r.ends;
  return kBitCount[m & 0xFF] + kBitCount[m >> 8];
}

// Two entries of 1..8 bytes each, split as EntryBytes splits one: the
// first's bytes in the low half of low and high, the second's in the upper.
struct PairBytes {
  __m128i low, high;
  uint32_t endsA;      // bit i: a number of the first ends at its byte i
  uint32_t zeroA;      // the first's bytes after its first that are 0
  uint32_t wideB;      // bit i: a number of the second, after its first, of value 256 or more, begins at its byte i
  uint32_t firstA, firstB;  // each entry's first number
};

// Splits [pa, ea) and [pb, eb) when each holds 1..8 bytes of one- and
// two-byte numbers, its last ending at its end, with eight bytes readable
// from pa (before readA) and from pb (before readB); false otherwise.
[[gnu::always_inline]] inline bool SplitPair(const uint8_t* pa, const uint8_t* ea, const uint8_t* readA,
                                             const uint8_t* pb, const uint8_t* eb, const uint8_t* readB,
                                             PairBytes& r) {
  alignas(16) static constexpr uint8_t kKeep[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const size_t lenA = static_cast<size_t>(ea - pa), lenB = static_cast<size_t>(eb - pb);
  if ((lenA - 1 >= 8) | (lenB - 1 >= 8) | (readA - pa < 8) | (readB - pb < 8)) return false;
  const __m128i keep = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep + 8 - lenA)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep + 8 - lenB)));
  const __m128i v = _mm_and_si128(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa)),
                                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb))),
                                  keep);
  const uint32_t inEntry = ((1u << lenA) - 1) | ((1u << lenB) - 1) << 8;
  const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(v));
  const uint32_t above80 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-128)))) & high;
  const uint32_t three = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65)))) & high;
  const uint32_t zero = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  // The second entry's bits moved up by eight more while the second bytes
  // are found, so that no carry crosses from one entry into the other.
  const uint32_t wide = SecondBytes((high & 0xFFu) | (high & 0xFF00u) << 8);
  const uint32_t second = (wide & 0xFFu) | (wide >> 8 & 0xFF00u);
  const uint32_t starts = ~second & inEntry;
  const uint32_t twoStarts = starts & high;
  const uint32_t lastBytes = 1u << (lenA - 1) | 1u << (lenB + 7);
  if ((starts & three) | (twoStarts & lastBytes)) return false;
  r.endsA = inEntry & ~twoStarts & 0xFFu;
  r.zeroA = zero & inEntry & 0xFEu;
  r.wideB = twoStarts & above80 & 0xFE00u;
  SplitShares(v, twoStarts, r.low, r.high);
  r.firstA = FirstNumber(pa);
  r.firstB = FirstNumber(pb);
  return true;
}

// The sum of the second entry's numbers: its last position.
[[gnu::always_inline]] inline uint32_t PairTotalB(const PairBytes& r) {
  const __m128i zero = _mm_setzero_si128();
  return static_cast<uint32_t>(_mm_extract_epi16(_mm_sad_epu8(r.low, zero), 4)) +
         (static_cast<uint32_t>(_mm_extract_epi16(_mm_sad_epu8(r.high, zero), 4)) << 8);
}

// How many of the first entry's positions are at most `limit` (below 0xFFFF).
[[gnu::always_inline]] inline uint32_t PairPositionsUpToA(const PairBytes& r, uint32_t limit) {
  const __m128i running = RunningSums(_mm_unpacklo_epi8(r.low, r.high));
  return kBitCount[LanesAtMost(running, limit) & r.endsA];
}

#endif

}  // namespace tenseki::eval
