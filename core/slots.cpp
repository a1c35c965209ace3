/*
 * Maps character-index slot numbers back to code points and tests slotted characters for
 * punctuation. SlotCodePoint undoes the six ranges of CharSlot in core/slots.h; IsSlotPunctuation
 * checks a fixed range table.
 */
#include "core/slots.h"

// Each branch subtracts the offset CharSlot added for the same range. For example, slot 0 gives
// 0x3400, and slot 75776 gives 0x3042. Slots in the gaps, such as 27648 to 27903, and slots past
// 84148 fall through to -1.
int32_t SlotCodePoint(uint32_t slot) {
  if (slot <= 27647) return static_cast<int32_t>(slot + 0x3400);
  if (slot >= 27904 && slot <= 28415) return static_cast<int32_t>(slot + 0x8C00);
  if (slot >= 32512 && slot <= 75231) return static_cast<int32_t>(slot + 0x18100);
  if (slot >= 75232 && slot <= 75775) return static_cast<int32_t>(slot + 0x1D220);
  if (slot >= 75776 && slot <= 75956) return static_cast<int32_t>(slot - 0xF7BE);
  if (slot >= 75957 && slot <= 84148) return static_cast<int32_t>(slot - 0x48B5);
  return -1;
}

bool IsSlotPunctuation(uint32_t cp) {
  // General category P among the code points that have a slot (Unicode 15).
  static constexpr uint32_t kRanges[][2] = {
      {0x30A0, 0x30A0}, {0xFD3E, 0xFD3F}, {0xFE10, 0xFE19}, {0xFE30, 0xFE52},
      {0xFE54, 0xFE61}, {0xFE63, 0xFE63}, {0xFE68, 0xFE68}, {0xFE6A, 0xFE6B},
      {0xFF01, 0xFF03}, {0xFF05, 0xFF0A}, {0xFF0C, 0xFF0F}, {0xFF1A, 0xFF1B},
      {0xFF1F, 0xFF20}, {0xFF3B, 0xFF3D}, {0xFF3F, 0xFF3F}, {0xFF5B, 0xFF5B},
      {0xFF5D, 0xFF5D}, {0xFF5F, 0xFF65},
  };
  // Bounds taken from the table's first low and last high end, so most code points skip the scan.
  if (cp < 0x30A0 || cp > 0xFF65) return false;
  // Linear scan over the inclusive pairs; the table is short enough that ordering it for a search
  // gains little.
  for (const auto& r : kRanges)
    if (cp >= r[0] && cp <= r[1]) return true;
  return false;
}
