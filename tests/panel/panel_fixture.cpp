/*
 * Builds small on-disk collections and runs the panel fixture's set-up. BuildCollection walks
 * categories, books and volumes in order and adds one catalogue entry per node and one page record
 * per volume text. It then writes the data set and the kvr.dir catalogue into the given folder.
 * PanelTest::SetUp points the data folder, the temporary root, the XDG folders and the message
 * boxes at this test, and TearDown resets them. MakePanel builds a panel against those settings,
 * so it belongs after SetUp.
 */
#include "panel_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <unistd.h>

#include <cstdio>

#include "core/codeconverter.h"
#include "core/filelist.h"
#include "core/writer.h"
#include "platform/qt/platform.h"

namespace tenseki::test {

// A refused MakeEntry marks the test failed but does not stop it, and the entry is returned either
// way.
CatalogueEntry Entry(const std::string& utf8Name, int32_t level, int32_t docID, int32_t docNo,
                     uint16_t curFileName) {
  CatalogueEntry e;
  EXPECT_TRUE(MakeEntry(Utf8ToUtf16(utf8Name), level, docID, docNo, curFileName, e));
  return e;
}

// ASSERT_TRUE here returns only from this helper, so a caller goes on after a failed write.
void WriteEntries(const std::string& path, const std::vector<CatalogueEntry>& entries) {
  std::string error;
  ASSERT_TRUE(WriteCatalogue(path, entries, &error)) << error;
}

// Each entry's docID is the 1-based number of the next page record, so a node points at its first
// page.
std::vector<CatalogueEntry> BuildCollection(const TempDir& dir,
                                            const std::vector<CategorySpec>& categories,
                                            const std::vector<std::vector<uint32_t>>& groups) {
  std::vector<PageRecord> pages;
  std::vector<CatalogueEntry> entries;
  int volumeNumber = 0;
  for (const CategorySpec& c : categories) {
    size_t categoryAt = entries.size();
    entries.push_back(Entry(c.name, 1, int32_t(pages.size()) + 1, 0, 0));
    for (const BookSpec& b : c.books) {
      size_t bookAt = entries.size();
      entries.push_back(Entry(b.name, 2, int32_t(pages.size()) + 1, 0, 0));
      for (const VolumeSpec& v : b.volumes) {
        ++volumeNumber;
        // A volume's docNo is its page count, and its curFileName is its first page number.
        entries.push_back(Entry(v.name, 3, int32_t(pages.size()) + 1, int32_t(v.texts.size()),
                                v.firstPage));
        for (size_t i = 0; i < v.texts.size(); ++i) {
          // Pages are numbered from firstPage. An odd page puts its text in MakePage's second cell
          // and an even page in its first cell: a volume starting at 1 sends page 1's text to the
          // second cell. Names are like 2\0007.htm for page 7 of volume 2. Volume numbers run on
          // across all books and categories.
          int page = v.firstPage + int(i);
          char name[48];
          std::snprintf(name, sizeof name, "%d\\%04d.htm", volumeNumber, page);
          bool odd = page % 2 == 1;
          pages.push_back({name, MakePage(v.name, odd ? "" : v.texts[i], odd ? v.texts[i] : "")});
        }
      }
      // After a book's volumes are added, its docNo becomes the number of pages under it. For
      // example, with docID 1 and 5 pages written, 5 + 1 - 1 = 5.
      entries[bookAt].docNo = int32_t(pages.size()) + 1 - entries[bookAt].docID;
      // The book takes its first volume's first page. A book with no volumes has no following
      // entry yet, so it keeps 0.
      if (bookAt + 1 < entries.size()) entries[bookAt].curFileName = entries[bookAt + 1].curFileName;
    }
    // Same sums for the category, over all of its books' pages.
    entries[categoryAt].docNo = int32_t(pages.size()) + 1 - entries[categoryAt].docID;
    if (categoryAt + 1 < entries.size())
      entries[categoryAt].curFileName = entries[categoryAt + 1].curFileName;
  }
  std::string error;
  // groups is passed through unchanged; by default it is empty.
  EXPECT_TRUE(WriteDataSet(dir.path(), pages, groups, &error)) << error;
  WriteEntries(dir.File("kvr.dir"), entries);
  return entries;
}

void PanelTest::SetUp() {
  platform::SetDataFolder(QString::fromStdString(data.path()));
  platform::SetTempRootForTesting(QString::fromStdString(temp.path()));
  // The XDG data and cache folders are pointed inside this test's temporary folder.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(temp.File("xdg")));
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(temp.File("xdg/cache")));
  // Message boxes are recorded into messages instead of shown; tests check this list.
  platform::SetMessageBoxHook([this](const QString& text) { messages << text; });
  platform::InstallCoreMessageHandler();
}

void PanelTest::TearDown() {
  platform::SetMessageBoxHook({});
  platform::SetTempRootForTesting(QString());
  platform::SetDataFolder(QString());
}

std::unique_ptr<CLeftForm> PanelTest::MakePanel(int width, int height) {
  auto panel = std::make_unique<CLeftForm>(&host);
  // The panel is shown before returning, and pending events are then processed. This lets tests
  // read geometry and visibility straight away.
  panel->OnInitialUpdate();
  panel->resize(width, height);
  panel->show();
  QApplication::processEvents();
  return panel;
}

QString PanelTest::PageFolder() const {
  // The page folder is <temp>/tenseki-<uid>/page, keyed by the user id.
  return QString::fromStdString(temp.path()) + QStringLiteral("/tenseki-") +
         QString::number(::getuid()) + QStringLiteral("/page");
}

std::string PanelTest::Record(uint32_t record) const {
  CFileList store;
  EXPECT_TRUE(store.Open(data.path(), "Index"));
  std::string name;
  ByteString content;
  EXPECT_TRUE(store.ReadRecordEntry(record, &name, &content));
  return Str(content);
}

// Reads the text of a button, label or line edit; any other widget gives an empty string.
QString PanelTest::Text(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return QString();
}

}  // namespace tenseki::test
