// Slot numbers of the character index, shared by the reader and the writer.
// Formats: docs/format/index.md (the number codec and header layout: core/coding.h).
#pragma once

#include <cstdint>

constexpr uint32_t kSlotCount = 100000;
constexpr uint32_t kVariantSlotBase = 88065;
constexpr uint32_t kMaxVariantGroups = kSlotCount - kVariantSlotBase;  // 11,935
constexpr uint32_t kNoList = 0xFFFFFFFF;
constexpr uint32_t kMaxWildcardGap = 300;

// Slot of a code point, or -1 when the character is not indexed.
inline int32_t CharSlot(uint32_t cp) {
  if (cp >= 0x3400 && cp <= 0x9FFF) return static_cast<int32_t>(cp - 0x3400);
  if (cp >= 0xF900 && cp <= 0xFAFF) return static_cast<int32_t>(cp - 0x8C00);
  if (cp >= 0x20000 && cp <= 0x2A6DF) return static_cast<int32_t>(cp - 0x18100);
  if (cp >= 0x2F800 && cp <= 0x2FA1F) return static_cast<int32_t>(cp - 0x1D220);
  if (cp >= 0x3042 && cp <= 0x30F6) return static_cast<int32_t>(cp + 0xF7BE);
  if (cp >= 0xE000 && cp <= 0xFFFF) return static_cast<int32_t>(cp + 0x48B5);
  return -1;
}

// Code point of a character slot (the inverse of CharSlot), or -1 for slots that
// no character maps to (gaps and variant-group slots).
int32_t SlotCodePoint(uint32_t slot);

// True for characters with a slot whose Unicode general category is P
// (punctuation). Our data sets leave these out of the indexed text.
bool IsSlotPunctuation(uint32_t cp);
