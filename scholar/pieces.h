// The pieces (poems, chapters) a hit falls in, as the result rows, tables and
// citations name them. Qt-free; reads the CIndex's piece table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CIndex;

namespace tenseki {
class PieceTable;
}

namespace tenseki::scholar {

struct PieceLabel {
  uint32_t index = 0;   // in the piece table
  uint32_t number = 0;  // within its book, from 1
  std::string title, author, locator;
};

PieceLabel LabelOf(const PieceTable& pieces, uint32_t piece);

// The pieces in which the occurrences a query counts on `record` start
// (CIndex::HitPieces), in order. Empty without a pieces file.
std::vector<PieceLabel> HitPieceLabels(CIndex& index, uint32_t record, const std::u16string& query,
                                       uint32_t near, bool variants);
// The piece holding position `position` of the whole text of `record`; none
// (index UINT32_MAX) without pieces.
PieceLabel PieceAt(const CIndex& index, uint32_t record, uint32_t position);

// One field of several pieces for a table cell or a row: the values joined by
// "；" (repeats kept, so the fields of a row line up).
enum class PieceField { Author, Title, Locator };
std::string JoinField(const std::vector<PieceLabel>& pieces, PieceField field);

// The piece whose text holds `selected` (its indexed characters, in order) on
// `record`, for a citation: the first such piece; none when the text is not
// found or there are no pieces.
PieceLabel PieceOfText(CIndex& index, uint32_t record, const std::u16string& selected);

}  // namespace tenseki::scholar
