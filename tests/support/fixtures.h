// Shared test helpers: temporary folders and small data sets built with the
// library's own writers.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/codeconverter.h"
#include "core/index.h"
#include "core/pieces.h"
#include "core/writer.h"

namespace tenseki::test {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

ByteString Bytes(std::string_view s);
std::string Str(const ByteString& b);
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// A stored page: a title and two cells, in the shape the page model parses.
ByteString MakePage(std::string_view title, std::string_view cell0, std::string_view cell1);

// One page per text, named "1\NNNN.htm" with page numbers 1, 2, 3 ...; each
// text goes into the cell its page number picks (odd: the second cell).
std::vector<PageRecord> PagesFromTexts(const std::vector<std::string>& texts);

// Writes a data set of these texts (and variant groups) into dir.
void BuildDataSet(const TempDir& dir, const std::vector<std::string>& texts,
                  const std::vector<std::vector<uint32_t>>& groups = {},
                  const PairOptions& pairs = PairOptions{});

// Writes Index.breaks for the data set of these texts (as BuildDataSet writes
// them) and Index.pieces: every kItemOpen tag of a text begins a piece, titled
// "r.k" (record r, its k-th item), unless `pieces` gives the pieces instead.
void WritePiecesAndBreaks(const TempDir& dir, const std::vector<std::string>& texts,
                          const std::vector<PieceEntry>* pieces = nullptr);

// `length` filler characters (口) with others placed at the given positions.
std::string Spread(size_t length, std::initializer_list<std::pair<size_t, const char*>> placed);

// A query's hit list: records and their counts, compared and printed whole.
struct Hits {
  std::vector<uint32_t> records, counts;
  bool operator==(const Hits&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Hits& h);

// The hit list of the query `index` ran last.
inline Hits HitsOf(const CIndex& index) { return {index.GetHitRecords(), index.GetHitCounts()}; }

}  // namespace tenseki::test
