// Panel test helpers: a reader host that records what the panel asks of it,
// small collections (catalogue + data set) and a fixture that points the
// panel's folders and messages at a temporary place.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "panel/leftform.h"
#include "panel/readerhost.h"
#include "support/fixtures.h"

// Readable failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace tenseki::test {

class FakeHost : public IReaderHost {
 public:
  void Navigate2(const QString& address) override { navigations << address; }
  void SetPageSliderRange(int min, int max, bool) override {
    sliderMin = min;
    sliderMax = max;
  }
  void SetPageSliderPos(int pos) override { sliderPos = pos; }
  void SetPageLabel(const QString& text) override { label = text; }
  void SetCaption(const QString& text) override { caption = text; }

  QStringList navigations;
  int sliderMin = -1, sliderMax = -1, sliderPos = -1;
  QString label, caption;
};

// A collection described volume by volume; pages of a volume are numbered
// from firstPage and their text goes into the cell the page number picks.
struct VolumeSpec {
  std::string name;
  std::vector<std::string> texts;
  uint16_t firstPage = 1;
};
struct BookSpec {
  std::string name;
  std::vector<VolumeSpec> volumes;
};
struct CategorySpec {
  std::string name;
  std::vector<BookSpec> books;
};

// Writes the data set and "kvr.dir" into dir; returns the catalogue entries.
std::vector<CatalogueEntry> BuildCollection(const TempDir& dir,
                                            const std::vector<CategorySpec>& categories,
                                            const std::vector<std::vector<uint32_t>>& groups = {});
CatalogueEntry Entry(const std::string& utf8Name, int32_t level, int32_t docID, int32_t docNo,
                     uint16_t curFileName);
void WriteEntries(const std::string& path, const std::vector<CatalogueEntry>& entries);

// Points the data folder, the page folder's root, the listing folder and the
// message boxes at this test; makes panels on demand.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A panel after its initial update, shown at the given size.
  std::unique_ptr<CLeftForm> MakePanel(int width = 300, int height = 700);
  QString PageFolder() const;
  // The page file the panel writes for a page it shows.
  QString PageFile() const { return PageFolder() + QStringLiteral("/windows.html"); }
  // Unscrambled bytes of a record of the data set in `data`, as the store holds them.
  std::string Record(uint32_t record) const;
  static QString Text(QWidget* w);

  TempDir data;
  TempDir temp;
  FakeHost host;
  QStringList messages;
};

}  // namespace tenseki::test
