/*
 * Turns search rows and concordance lines into CSV or TSV text in UTF-8. AppendField alone
 * decides, per format, how a cell is quoted or flattened, and EndRecord closes each record with
 * that format's line end. ResultTable writes a header and then one record per hit row, reusing
 * each label's UTF-8 while it repeats. ConcordanceTable writes a header and then one record per
 * line, taking its first five fields from the row the line points to.
 */
#include "scholar/table.h"

#include <string_view>

#include "core/codeconverter.h"

namespace tenseki::scholar {

namespace {

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The first five columns both tables share, in header order: category, book, volume, page number
// and count.
std::vector<std::string> Labels(const HitRow& row) {
  return {U8(row.category), U8(row.book), U8(row.volume), std::to_string(row.page),
          std::to_string(row.count)};
}

}  // namespace

bool ParseTableFormat(std::string_view name, TableFormat& format) {
  std::string lower;
  // Only ASCII A to Z are folded, so "CSV" and "Tsv" are accepted. Any other spelling, including
  // one with surrounding spaces, returns false and leaves `format` untouched.
  for (char c : name) lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  if (lower == "csv") format = TableFormat::Csv;
  else if (lower == "tsv") format = TableFormat::Tsv;
  else return false;
  return true;
}

namespace {

// One field of a record, after a separator unless it is the first.
void AppendField(std::string& out, std::string_view cell, bool first, TableFormat format) {
  if (format == TableFormat::Tsv) {
    if (!first) out.push_back('\t');
    // Only the characters just appended are scanned, so the separators already in `out` stay; a
    // cell "a<TAB>b" becomes "a b".
    const size_t at = out.size();
    out += cell;
    for (size_t i = at; i < out.size(); ++i)
      if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    return;
  }
  if (!first) out.push_back(',');
  // A cell without a comma, quote, CR or LF goes out bare. Otherwise it is wrapped in quotes with
  // each quote doubled, so a"b becomes "a""b".
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += cell;
    return;
  }
  out.push_back('"');
  for (char c : cell) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void EndRecord(std::string& out, TableFormat format) { out += format == TableFormat::Csv ? "\r\n" : "\n"; }

}  // namespace

void AppendRecord(std::string& out, const std::vector<std::string>& cells, TableFormat format) {
  for (size_t i = 0; i < cells.size(); ++i) AppendField(out, cells[i], i == 0, format);
  EndRecord(out, format);
}

std::string ResultTable(const std::vector<HitRow>& rows, const std::vector<const Occurrence*>& first,
                        TableFormat format, bool pieces) {
  std::string out;
  out.reserve(rows.size() * 128);
  std::vector<std::string> head = {"類別", "書名", "巻", "頁", "箇所数", "左文脈", "検索語", "右文脈"};
  if (pieces) head.insert(head.end(), {"作者", "題名", "所在"});
  AppendRecord(out, head, format);
  // The fields of each row go straight into the table; neighbouring rows
  // mostly share their labels, which are converted once for each run of them.
  auto field = [&](const std::u16string& text, bool firstField = false) {
    AppendField(out, Utf16ToUtf8(text), firstField, format);
  };
  struct Label {
    const std::u16string* text = nullptr;
    std::string utf8;
  } labels[3];
  auto label = [&](Label& l, const std::u16string& text, bool firstField = false) {
    // `l.text` points at the previous row's label, which is still alive in `rows`. Only when the
    // new content differs is it converted again, so three rows of one book convert the book name
    // once.
    if (!l.text || *l.text != text) l.utf8 = Utf16ToUtf8(text);
    l.text = &text;
    AppendField(out, l.utf8, firstField, format);
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const HitRow& row = rows[i];
    label(labels[0], row.category, true);
    label(labels[1], row.book);
    label(labels[2], row.volume);
    AppendField(out, std::to_string(row.page), false, format);
    AppendField(out, std::to_string(row.count), false, format);
    // If `first` is shorter than `rows`, or its entry is null, the three context fields are left
    // empty and the row is still written.
    const Occurrence* o = i < first.size() ? first[i] : nullptr;
    static const std::u16string kNone;
    field(o ? o->left : kNone);
    field(o ? o->hit : kNone);
    field(o ? o->right : kNone);
    if (pieces) {
      AppendField(out, JoinField(row.pieces, PieceField::Author), false, format);
      AppendField(out, JoinField(row.pieces, PieceField::Title), false, format);
      AppendField(out, JoinField(row.pieces, PieceField::Locator), false, format);
    }
    EndRecord(out, format);
  }
  return out;
}

std::string ConcordanceTable(const std::vector<ConcordanceLine>& lines,
                             const std::vector<HitRow>& rows, TableFormat format, bool pieces) {
  std::string out;
  std::vector<std::string> head = {"類別", "書名", "巻", "頁", "箇所数", "アンカー", "左文脈", "検索語", "右文脈"};
  if (pieces) head.insert(head.end(), {"作者", "題名", "所在"});
  AppendRecord(out, head, format);
  static const HitRow kNoRow;
  for (const ConcordanceLine& line : lines) {
    // A line whose row index lies past `rows` gets the empty labels of a default HitRow.
    std::vector<std::string> cells = Labels(line.row < rows.size() ? rows[line.row] : kNoRow);
    cells.push_back(std::to_string(line.occ.anchor));
    cells.push_back(U8(line.occ.left));
    cells.push_back(U8(line.occ.hit));
    cells.push_back(U8(line.occ.right));
    if (pieces) {
      // The piece fields are already narrow strings and go out as they are, without conversion.
      cells.push_back(line.occ.piece.author);
      cells.push_back(line.occ.piece.title);
      cells.push_back(line.occ.piece.locator);
    }
    AppendRecord(out, cells, format);
  }
  return out;
}

}  // namespace tenseki::scholar
