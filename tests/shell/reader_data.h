// A small data set for the reader-window tests and screenshots: two categories,
// two books, four volumes (one of a single page), pages numbered per volume.
#pragma once

#include <QString>

namespace tenseki::shelltest {

// Catalogue slots of the data set written by WriteReaderDataSet.
enum ReaderSlot : int {
  kCategory1 = 1, kBook1 = 2, kVolume1 = 3, kVolume2 = 4,
  kCategory2 = 5, kBook2 = 6, kVolume3 = 7, kVolume4 = 8,
};
// Volume 1: pages 1..3 (record 1 holds "學" three times); volume 2: pages 1..2;
// volume 3: page 1 only; volume 4: pages 5..6.
bool WriteReaderDataSet(const QString& folder, QString* error = nullptr);

}  // namespace tenseki::shelltest
