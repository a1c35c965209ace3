#include "scholar/table.h"

#include "core/codeconverter.h"

namespace tenseki::scholar {

namespace {

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

std::vector<std::string> Labels(const HitRow& row) {
  return {U8(row.category), U8(row.book), U8(row.volume), std::to_string(row.page),
          std::to_string(row.count)};
}

}  // namespace

bool ParseTableFormat(std::string_view name, TableFormat& format) {
  std::string lower;
  for (char c : name) lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  if (lower == "csv") format = TableFormat::Csv;
  else if (lower == "tsv") format = TableFormat::Tsv;
  else return false;
  return true;
}

void AppendRecord(std::string& out, const std::vector<std::string>& cells, TableFormat format) {
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& cell = cells[i];
    if (format == TableFormat::Tsv) {
      if (i) out.push_back('\t');
      for (char c : cell) out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
      continue;
    }
    if (i) out.push_back(',');
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
      out += cell;
      continue;
    }
    out.push_back('"');
    for (char c : cell) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out += format == TableFormat::Csv ? "\r\n" : "\n";
}

std::string ResultTable(const std::vector<HitRow>& rows, const std::vector<const Occurrence*>& first,
                        TableFormat format) {
  std::string out;
  AppendRecord(out, {"類別", "書名", "巻", "頁", "箇所数", "左文脈", "検索語", "右文脈"}, format);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> cells = Labels(rows[i]);
    const Occurrence* o = i < first.size() ? first[i] : nullptr;
    cells.push_back(o ? U8(o->left) : std::string());
    cells.push_back(o ? U8(o->hit) : std::string());
    cells.push_back(o ? U8(o->right) : std::string());
    AppendRecord(out, cells, format);
  }
  return out;
}

std::string ConcordanceTable(const std::vector<ConcordanceLine>& lines,
                             const std::vector<HitRow>& rows, TableFormat format) {
  std::string out;
  AppendRecord(out, {"類別", "書名", "巻", "頁", "箇所数", "アンカー", "左文脈", "検索語", "右文脈"},
               format);
  static const HitRow kNoRow;
  for (const ConcordanceLine& line : lines) {
    std::vector<std::string> cells = Labels(line.row < rows.size() ? rows[line.row] : kNoRow);
    cells.push_back(std::to_string(line.occ.anchor));
    cells.push_back(U8(line.occ.left));
    cells.push_back(U8(line.occ.hit));
    cells.push_back(U8(line.occ.right));
    AppendRecord(out, cells, format);
  }
  return out;
}

}  // namespace tenseki::scholar
