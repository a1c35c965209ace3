// Helpers shared by the fuzz targets: a private scratch folder, input splitting
// and file writing. The scratch folder lives until the process exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tenseki::fuzz {

// Separator between the parts of a structured fuzz input.
inline constexpr std::string_view kPartSeparator = "\n@@\n";

// A folder of this process's own (under /dev/shm when it exists, else TMPDIR),
// created on first use and removed with its files at exit.
const std::string& ScratchDir();

// Replaces the file with the bytes; aborts when that is impossible (a broken
// harness must not pass for a clean run).
void WriteFileBytes(const std::string& path, std::string_view bytes);

// The first `parts` pieces of the input split at kPartSeparator; the last piece
// keeps any further separators; missing pieces are empty.
std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, size_t parts);

// Little-endian UTF-16 units of the bytes (an odd last byte is dropped).
std::u16string Utf16FromBytes(std::string_view bytes);
std::string BytesFromUtf16(std::u16string_view text);

// Joins parts with kPartSeparator (for writing seed inputs).
std::string JoinParts(const std::vector<std::string>& parts);

}  // namespace tenseki::fuzz

class CIndex;

namespace tenseki::fuzz {
// Routes the core's user messages to nowhere (idempotent, cheap).
void QuietMessages();

// Runs the query as `flags` say (1 "or", 2 count, 4 variants).
void Search(CIndex& index, std::u16string& query, uint8_t flags);
// Aborts unless the hit list of the last (valid) query is well formed: as many
// counts as hits (none without counts), hits unique and below `records`,
// ascending for "and", counts positive.
void CheckHits(const CIndex& index, uint8_t flags, uint32_t records);
}  // namespace tenseki::fuzz
