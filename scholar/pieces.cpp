/*
 * Turns entries of the index's piece table into PieceLabel values for result rows, tables and
 * citations. Every lookup ends in LabelOf, which copies a piece's number, title, author and
 * locator. It yields index UINT32_MAX for any piece outside the table, and HitPieceLabels, PieceAt
 * and PieceOfText also give an empty result when the table is not open. PieceOfText reduces both
 * the selection and the page to variant slots before searching, so forms of one group match.
 */
#include "scholar/pieces.h"

#include <algorithm>

#include "core/index.h"
#include "core/pieces.h"
#include "core/slots.h"

namespace tenseki::scholar {

PieceLabel LabelOf(const PieceTable& pieces, uint32_t piece) {
  PieceLabel l;
  l.index = piece;
  // Any index at or past Count(), including UINT32_MAX, gives the label with index UINT32_MAX and
  // default fields.
  if (piece >= pieces.Count()) {
    l.index = UINT32_MAX;
    return l;
  }
  const PieceTable::Piece p = pieces.Get(piece);
  l.number = p.number;
  l.title = std::string(p.title);
  l.author = std::string(p.author);
  l.locator = std::string(p.locator);
  return l;
}

std::vector<PieceLabel> HitPieceLabels(CIndex& index, uint32_t record, const std::u16string& query, uint32_t near,
                                       bool variants) {
  std::vector<PieceLabel> out;
  if (!index.Pieces().IsOpen()) return out;
  std::vector<uint32_t> pieces;
  index.HitPieces(record, query, near, variants, pieces);
  // One label per piece HitPieces reported, in its order, repeats included.
  for (uint32_t p : pieces) out.push_back(LabelOf(index.Pieces(), p));
  return out;
}

PieceLabel PieceAt(const CIndex& index, uint32_t record, uint32_t position) {
  if (!index.Pieces().IsOpen()) return LabelOf(index.Pieces(), UINT32_MAX);
  return LabelOf(index.Pieces(), index.Pieces().Find(record, position, INDEX_WHOLE));
}

std::string JoinField(const std::vector<PieceLabel>& pieces, PieceField field) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // The separator goes only between values, and empty fields keep their place: authors "A", "",
    // "B" join as "A；；B".
    if (i) out += "；";
    const PieceLabel& p = pieces[i];
    out += field == PieceField::Author ? p.author : field == PieceField::Title ? p.title : p.locator;
  }
  return out;
}

PieceLabel PieceOfText(CIndex& index, uint32_t record, const std::u16string& selected) {
  const PieceTable& pieces = index.Pieces();
  if (!pieces.IsOpen()) return LabelOf(pieces, UINT32_MAX);
  // Characters compared by variant group: the page may be shown in other
  // forms (traditional, Japanese) than it is stored in.
  auto key = [&](uint32_t cp) {
    // The slot starts as the character's own; FindVariantSlot replaces it with the group's slot
    // when there is one, so variant forms compare equal.
    uint32_t slot = uint32_t(CharSlot(cp));
    index.FindVariantSlot(cp, slot);
    return slot;
  };
  std::vector<uint32_t> want;
  // Walks by code point: CodePointAt reports the units it read, and the loop steps past the second
  // half of a surrogate pair. Only indexed characters are kept.
  for (size_t i = 0; i < selected.size(); ++i) {
    size_t units = 1;
    const uint32_t cp = CodePointAt(selected, i, units);
    if (IsIndexedChar(cp)) want.push_back(key(cp));
    i += units - 1;
  }
  ByteString page;
  int32_t number = 0;
  // A failed read or a thrown exception gives the empty label instead of reaching the caller.
  try {
    if (!index.Store().ReadPage(int32_t(record), page, number)) return LabelOf(pieces, UINT32_MAX);
  } catch (const std::exception&) {
    return LabelOf(pieces, UINT32_MAX);
  }
  IndexedText text;
  ExtractIndexedText(page, number, text);
  for (uint32_t& cp : text.whole) cp = key(cp);
  uint32_t at = 0;  // no indexed character selected: the page's first piece
  if (!want.empty()) {
    // The first match wins; its index in the indexed text is the position Find takes (a match
    // starting at the twelfth indexed character gives at = 11).
    auto it = std::search(text.whole.begin(), text.whole.end(), want.begin(), want.end());
    if (it == text.whole.end()) return LabelOf(pieces, UINT32_MAX);
    at = uint32_t(it - text.whole.begin());
  }
  return LabelOf(pieces, pieces.Find(record, at, INDEX_WHOLE));
}

}  // namespace tenseki::scholar
