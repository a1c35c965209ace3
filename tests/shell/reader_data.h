// A small data set for the reader-window tests and screenshots: two categories,
// two books, four volumes (one of a single page), pages numbered per volume.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "core/writer.h"

namespace tenseki::shelltest {

// Catalogue slots of the data set written by WriteReaderDataSet.
enum ReaderSlot : int {
  kCategory1 = 1, kBook1 = 2, kVolume1 = 3, kVolume2 = 4,
  kCategory2 = 5, kBook2 = 6, kVolume3 = 7, kVolume4 = 8,
};
// Volume 1: pages 1..3 (record 1 holds "學" three times); volume 2: pages 1..2;
// volume 3: page 1 only; volume 4: pages 5..6.
bool WriteReaderDataSet(const QString& folder, QString* error = nullptr);

// One catalogue entry of a test data set: its name, level (1 category, 2 book,
// 3 volume), first record, pages covered and the page number of its first page.
struct CatalogueNode {
  const char16_t* name;
  int level, docID, docNo, first;
};
// Writes these pages, variant groups and catalogue entries into folder (made
// when missing); false with the reason in *error.
bool WriteTestDataSet(const QString& folder, const std::vector<PageRecord>& pages,
                      const std::vector<std::vector<uint32_t>>& groups,
                      const std::vector<CatalogueNode>& nodes, QString* error = nullptr);

}  // namespace tenseki::shelltest
