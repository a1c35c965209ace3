// CSV (RFC 4180) and TSV tables of search rows and concordance lines, in UTF-8.
// Pure functions returning the bytes; writing them out is the caller's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scholar/concordance.h"

namespace tenseki::scholar {

enum class TableFormat { Csv, Tsv };

// "csv" or "tsv" (any case); false for anything else.
bool ParseTableFormat(std::string_view name, TableFormat& format);

// One record: CSV quotes a field holding a comma, a double quote, CR or LF
// (quotes doubled) and ends the record with CRLF; TSV has no quoting, so a TAB,
// CR or LF inside a field becomes a space, and the record ends with LF.
void AppendRecord(std::string& out, const std::vector<std::string>& cells, TableFormat format);

// The byte-order mark some spreadsheets need to read UTF-8.
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Rows of a search: 類別, 書名, 巻, 頁, 箇所数, 左文脈, 検索語, 右文脈, with the
// first occurrence of each page (first[i] for rows[i]; null for none), and with
// `pieces` 作者, 題名, 所在 of the pieces the hits fall in. A header record comes first.
std::string ResultTable(const std::vector<HitRow>& rows, const std::vector<const Occurrence*>& first,
                        TableFormat format, bool pieces = false);

// Concordance lines in their order: 類別, 書名, 巻, 頁, 箇所数, アンカー (the anchor),
// 左文脈, 検索語, 右文脈 (and with `pieces` 作者, 題名, 所在 of the occurrence's piece),
// after a header record.
std::string ConcordanceTable(const std::vector<ConcordanceLine>& lines,
                             const std::vector<HitRow>& rows, TableFormat format, bool pieces = false);

}  // namespace tenseki::scholar
