// The pieces of a data set (poems, ci, qu, chapters, texts) with their title,
// author and the edition's locator, and where each begins in the records.
// Format: docs/format/pieces.md. The file is optional: without it there are no pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"

namespace tenseki {

inline constexpr char kPiecesFileName[] = "Index.pieces";
inline constexpr uint32_t kNoPiece = UINT32_MAX;

// One piece as the writer takes it. `start` is the position, in the indexed
// text of each scope of the first record (IndexKind order: whole, notes,
// main), at which the piece begins; `twin` the index of an earlier piece that
// holds the same text in another book (kNoPiece: none).
struct PieceEntry {
  uint32_t record = 0;
  uint32_t start[3] = {0, 0, 0};
  uint32_t number = 0;  // 1-based, within its book
  uint32_t chars = 0;   // indexed characters of the whole text
  uint32_t twin = kNoPiece;
  std::string title, author, locator;
};

// Writes the pieces file for a store of `records` records. Pieces must come
// in record order, and within a record by position. False with a reason.
bool WritePieceFile(const std::string& path, uint32_t records, const std::vector<PieceEntry>& pieces,
                    std::string* error);

// Reads a pieces file, mapped. Every query is bounds-checked against the file;
// a damaged file is refused by Open.
class PieceTable {
 public:
  // Opens folder/Index.pieces made for a store of `records` records. False
  // (and no pieces) when it is missing; false with `error` set when it is
  // there but damaged or made for another store.
  bool Open(const std::string& folder, uint32_t records, std::string* error);
  void Close();
  bool IsOpen() const { return m_count != 0; }
  uint32_t Count() const { return m_count; }

  struct Piece {
    uint32_t record;
    uint32_t start[3];
    uint32_t number, chars, twin;
    std::string_view title, author, locator;
  };
  Piece Get(uint32_t i) const;
  // Where piece i begins in the text of index `kind` on its record (Get(i).start[kind]).
  uint32_t Start(uint32_t i, int32_t kind) const { return Row(i)[1 + (kind < 0 || kind > 2 ? 0 : kind)]; }
  // The piece in which position `pos` of `record`'s text of index `kind`
  // lies: the last piece beginning at or before it; kNoPiece before the first.
  uint32_t Find(uint32_t record, uint32_t pos, int32_t kind) const;
  // The pieces beginning on records [first, last]: [begin, end) of indexes.
  std::pair<uint32_t, uint32_t> OnRecords(uint32_t first, uint32_t last) const;
  // Where piece i ends: the record and position (in `kind`) of the next piece's
  // start, or (UINT32_MAX, 0) for the last piece.
  std::pair<uint32_t, uint32_t> End(uint32_t i, int32_t kind) const;

 private:
  // Rows are 4-byte aligned in the mapping (a header of 32 bytes, rows of 40).
  const uint32_t* Row(uint32_t i) const { return reinterpret_cast<const uint32_t*>(m_rows + size_t{i} * 40); }
  std::string_view String(uint32_t offset) const;

  platform::MappedFile m_file;
  std::vector<uint32_t> m_firstOn;  // per record + 1: the first piece beginning on it or later
  const uint8_t* m_rows = nullptr;
  const char* m_pool = nullptr;
  uint32_t m_count = 0, m_poolSize = 0;
};

}  // namespace tenseki
