// Saved searches through the real window: saving the last search with its options,
// the list, running one again, deleting, a damaged file, export and import.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "scholar_view_fixture.h"
#include "shell/savedsearchdlg.h"
#include "shell/viewoptions.h"

namespace tenseki::shelltest {
namespace {

using tenseki::shell::CSavedSearchDlg;
using tenseki::shell::CSavedSearchFile;
using tenseki::shell::SavedSearch;

// Drives the saved-searches feature through the running window: each test searches with the left
// panel and saves with ID_SEARCH_SAVE. It then checks the list dialog, the file on disk and the
// panel after an entry is run again. SetUp installs the dialog's test hooks so the name prompt
// answers with `name`, the second hook always answers true and the third returns `chosenFile`
// whatever its argument. TearDown clears the hooks before the base fixture shuts down. Each test
// sets `name` or `chosenFile` before the command that asks for it. Rows() reports results as
// record numbers, so expectations follow the record layout the fixture header describes.
class SavedSearchTest : public ScholarViewTest {
 protected:
  void SetUp() override {
    ScholarViewTest::SetUp();
    CSavedSearchDlg::SetHooksForTesting({[this](const QString&) { return name; },
                                         [](const QString&) { return true; },
                                         [this](bool) { return chosenFile; }});
  }
  void TearDown() override {
    // Cleared before the base teardown so nothing later can call lambdas that capture this
    // fixture.
    CSavedSearchDlg::SetHooksForTesting({});
    ScholarViewTest::TearDown();
  }
  QStringList Rows() {
    QStringList rows;
    // Rows are read in the order the panel shows them, so expected lists are not sorted.
    for (int r = 0; r < Panel()->m_listResults->RowCount(); ++r)
      rows << QString::number(Panel()->m_listResults->RowRecord(r));
    return rows;
  }
  CSavedSearchDlg* List() {
    Aids()->ShowSavedSearches();
    return Aids()->SavedSearchList();
  }
  QString name;        // the name the save dialog is given
  QString chosenFile;  // the file export and import are given
};

TEST_F(SavedSearchTest, ASearchIsSavedWithItsOptionsRunAgainAndDeleted) {
  MessageLog log;
  // 学 near 而 (distance 1) in 論語, without the pages that hold 罔.
  Select(kSvLunyu);
  Panel()->m_radNear->setChecked(true);
  Panel()->m_spinNear->setValue(1);
  Panel()->ControlAs<QLineEdit>(IDC_EXCLUDE)->setText(QStringLiteral("罔"));
  // Record 1 holds 学 and 而 but also 罔, so the exclusion drops it; record 0 has 学而 side by side,
  // within distance 1, which leaves only row 0.
  Search(QStringLiteral("学 而"));
  const QStringList rows = Rows();
  ASSERT_EQ(rows, QStringList({"0"}));
  name = QStringLiteral("学而 近接");
  Select(kSvXueer);  // reading on moves the tree's range, not the search's
  // The save records the last search run, including its 論語 range, not the tree selection made just
  // above.
  ASSERT_TRUE(frame->RunCommand(tenseki::shell::ID_SEARCH_SAVE));

  // Another search with other options changes everything.
  Panel()->ControlAs<QRadioButton>(IDC_AND)->setChecked(true);
  Panel()->ControlAs<QLineEdit>(IDC_EXCLUDE)->clear();
  Select(kSvShijing);
  Search(QStringLiteral("關"));
  ASSERT_EQ(Rows(), QStringList({"2"}));

  CSavedSearchDlg* dialog = List();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->Searches().size(), 1u);
  const SavedSearch& saved = dialog->Searches()[0];
  EXPECT_EQ(saved.name, name);
  EXPECT_EQ(saved.keywords, QStringLiteral("学 而"));
  // The near option is stored as method 2.
  EXPECT_EQ(saved.method, 2);
  EXPECT_EQ(saved.distance, 1);
  EXPECT_EQ(saved.excluded, QStringLiteral("罔"));
  EXPECT_EQ(saved.rangeSlot, int(kSvLunyu));
  dialog->List()->setCurrentItem(dialog->List()->topLevelItem(0));
  // Running the entry restores each option to the panel and searches again, so rows and controls
  // must match the first search, not the 詩經 one in between.
  ASSERT_TRUE(dialog->RunSelected());
  EXPECT_EQ(Rows(), rows);
  EXPECT_TRUE(Panel()->m_radNear->isChecked());
  EXPECT_EQ(Panel()->m_spinNear->value(), 1);
  EXPECT_EQ(Panel()->ControlAs<QLineEdit>(IDC_EXCLUDE)->text(), QStringLiteral("罔"));
  EXPECT_EQ(Panel()->m_nScopeEntry, int(kSvLunyu));

  // Saving again under the same name replaces it (the user agreed).
  ASSERT_TRUE(frame->RunCommand(tenseki::shell::ID_SEARCH_SAVE));
  // The dialog was filled before this save, so it reloads from the file; a count of one shows the
  // same name replaced the entry instead of adding a second.
  dialog->Reload();
  EXPECT_EQ(dialog->Searches().size(), 1u);

  dialog->List()->setCurrentItem(dialog->List()->topLevelItem(0));
  ASSERT_TRUE(dialog->DeleteSelected());
  EXPECT_TRUE(dialog->Searches().empty());
  std::vector<SavedSearch> onDisk;
  // Loading straight from the file shows the deletion reached disk, not only the dialog's list.
  EXPECT_EQ(Aids()->SavedSearches().Load(onDisk), CSavedSearchFile::Status::Ok);
  EXPECT_TRUE(onDisk.empty());
  // Any message box raised during the whole flow fails the test and prints its text.
  EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join('\n').toStdString();
}

// The forms unticked in 検索した字形 go with the search and come back with it.
TEST_F(SavedSearchTest, UntickedFormsAreSavedAndRunAgain) {
  MessageLog log;
  Select(kSvLunyu);
  Search(QStringLiteral("學"));
  // 學 finds both 論語 records through the variant pair, although only 学 is stored.
  ASSERT_EQ(Rows(), QStringList({"0", "1"}));  // the text has 学 only
  // With that form excluded, 學 has nothing left to match.
  Panel()->Index().SetExcludedForms({0x5B66}, true);
  Search(QStringLiteral("學"));
  EXPECT_TRUE(Rows().isEmpty());
  name = QStringLiteral("學 学を除く");
  ASSERT_TRUE(frame->RunCommand(tenseki::shell::ID_SEARCH_SAVE));

  // The exclusion is cleared before the list opens, so the empty rows after RunSelected can only
  // come from the saved entry.
  Panel()->Index().SetExcludedForms({}, true);
  Search(QStringLiteral("學"));
  ASSERT_EQ(Rows(), QStringList({"0", "1"}));
  CSavedSearchDlg* dialog = List();
  ASSERT_EQ(dialog->Searches().size(), 1u);
  // The excluded code point is written to the entry as its character.
  EXPECT_EQ(dialog->Searches()[0].excludedForms, QStringLiteral("学"));
  dialog->List()->setCurrentItem(dialog->List()->topLevelItem(0));
  ASSERT_TRUE(dialog->RunSelected());
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_EQ(Panel()->Index().ExcludedForms(), std::vector<uint32_t>{0x5B66});
  Panel()->Index().SetExcludedForms({});
}

TEST_F(SavedSearchTest, ADamagedFileIsKeptAsideAndTheUserIsTold) {
  const QString path = Aids()->SavedSearches().Path();
  struct Case {
    const char* bytes;
    const char* why;
  };
  // Three kinds of damage: JSON cut off mid-array (the message cites an offset), an entry lacking
  // its other fields (cited as entry 1), and a top-level value that is not the searches object.
  const Case cases[] = {
      {"{\"format\": \"tenseki-searches\", \"searches\": [", "offset"},
      {"{\"format\": \"tenseki-searches\", \"searches\": [{\"name\": \"x\"}]}", "entry 1"},
      {"[1, 2]", "not a list of saved searches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Aside copies from earlier iterations are removed so exactly one is counted below.
    for (const QString& old : QDir(QFileInfo(path).absolutePath()).entryList({"searches.json.broken-*"}))
      QFile::remove(QFileInfo(path).absolutePath() + "/" + old);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.bytes);
    file.close();
    MessageLog log;
    name = QStringLiteral("甲");
    Search(QStringLiteral("學"));
    // Saving is what reads the damaged file, and the save still succeeds.
    ASSERT_TRUE(frame->RunCommand(tenseki::shell::ID_SEARCH_SAVE));
    ASSERT_EQ(log.texts.size(), 1);
    EXPECT_TRUE(log.texts[0].contains(QStringLiteral("壊れていたため"))) << log.texts[0].toStdString();
    EXPECT_TRUE(log.texts[0].contains(QString::fromUtf8(c.why))) << log.texts[0].toStdString();
    // The damaged bytes are kept beside, and the new list holds the saved search.
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"searches.json.broken-*"});
    ASSERT_EQ(aside.size(), 1);
    // The aside copy must hold the damaged bytes unchanged.
    EXPECT_EQ(ReadAll(QFileInfo(path).absolutePath() + "/" + aside[0]), QByteArray(c.bytes));
    std::vector<SavedSearch> list;
    EXPECT_EQ(Aids()->SavedSearches().Load(list), CSavedSearchFile::Status::Ok);
    EXPECT_EQ(list.size(), 1u);
  }
}

TEST_F(SavedSearchTest, ExportAndImportRoundTripWithClashingNamesSuffixed) {
  CSavedSearchFile& file = Aids()->SavedSearches();
  SavedSearch a{QStringLiteral("甲"), QStringLiteral("学 而"), 2, 5, QStringLiteral("罔"), 1, false,
                int(kSvXueer), QStringLiteral("經部\\論語\\學而"),
                QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)};
  a.excludedForms = QStringLiteral("雲餘");  // written only when set; b's entry has no such key
  SavedSearch b = a;
  b.excludedForms.clear();
  b.name = QStringLiteral("乙");
  b.method = 1;
  b.excluded.clear();
  // Put writes to the file before the dialog opens, so the dialog loads both entries.
  ASSERT_TRUE(file.Put(a));
  ASSERT_TRUE(file.Put(b));

  MessageLog log;
  CSavedSearchDlg* dialog = List();
  chosenFile = SandboxRoot() + "/exported-searches.json";
  QFile::remove(chosenFile);
  ASSERT_TRUE(dialog->ExportTo(chosenFile));
  std::vector<SavedSearch> exported;
  ASSERT_EQ(CSavedSearchFile::Read(chosenFile, exported, nullptr), CSavedSearchFile::Status::Ok);
  // The round trip keeps every field, including excludedForms, which is set on a and empty on b.
  EXPECT_EQ(exported, (std::vector<SavedSearch>{a, b}));

  // Both imported names clash with existing ones, so each gets " (2)" and lands after the
  // originals.
  EXPECT_EQ(dialog->ImportFrom(chosenFile), 2);
  QStringList names;
  for (const SavedSearch& s : dialog->Searches()) names << s.name;
  EXPECT_EQ(names, QStringList({"甲", "乙", "甲 (2)", "乙 (2)"}));
  SavedSearch copy = dialog->Searches()[2];
  copy.name = a.name;
  // Apart from the suffixed name, the imported copy of a equals a.
  EXPECT_EQ(copy, a);

  // A file that is not a list of searches adds nothing and says so.
  chosenFile = SandboxRoot() + "/not-searches.json";
  QFile junk(chosenFile);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
  junk.write("{\"format\": \"tenseki-bookmarks\", \"bookmarks\": []}");
  junk.close();
  // A file of another format returns -1, shows one message and leaves the four entries.
  EXPECT_EQ(dialog->ImportFrom(chosenFile), -1);
  ASSERT_EQ(log.texts.size(), 1);
  EXPECT_EQ(dialog->Searches().size(), 4u);
}

}  // namespace
}  // namespace tenseki::shelltest
