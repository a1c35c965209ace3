// Folders that cannot be written, and folders that are not ours: page files,
// the catalogue listing and the bookmark list fail visibly (or, for the
// listing, quietly), lose nothing written before, and the panel keeps working.
// Root ignores permission bits, so the tests that need them skip under root;
// ctest runs this program a second time as an unprivileged user
// (run_unprivileged.sh), where they apply.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "core/filelist.h"
#include "panel_fixture.h"
#include "platform/qt/platform.h"
#include "shell/bookmarks.h"

namespace tenseki::test {
namespace {

#define SKIP_UNLESS_PERMISSION_BITS_APPLY()                                             \
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores permission bits; the unprivileged " \
                                        "run of this program covers it"

// Sets a folder's mode and gives the owner full rights back at scope exit, so
// the temporary folders can be removed.
class LockedFolder {
 public:
  LockedFolder(const QString& path, mode_t mode) : m_path(QFile::encodeName(path)) {
    EXPECT_EQ(::chmod(m_path.constData(), mode), 0) << m_path.constData();
  }
  ~LockedFolder() { Unlock(); }
  void Unlock() { ::chmod(m_path.constData(), 0700); }

 private:
  QByteArray m_path;
};

class FileSafetyTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    BuildCollection(data, {{"經部", {{"論語", {{"學而第一", {"學而時習之", "不亦說乎", "有朋自遠方來"}, 7}}}}}});
  }
  QString Base() const {
    return QString::fromStdString(temp.path()) + QStringLiteral("/tenseki-") + QString::number(::getuid());
  }
};

TEST_F(FileSafetyTest, UnwritableTempFolderIsReportedOnceAndReadingGoesOn) {
  SKIP_UNLESS_PERMISSION_BITS_APPLY();
  LockedFolder locked(QString::fromStdString(temp.path()), 0555);
  auto panel = MakePanel();
  panel->ShowPage(3, 0, 7);
  panel->ShowPage(3, 0, 8);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(host.navigations.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Base()));

  locked.Unlock();
  panel->ShowPage(3, 0, 8);
  EXPECT_EQ(host.navigations, QStringList({PageFile()}));
  EXPECT_EQ(ReadFile(PageFile().toStdString()), Record(1));
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(FileSafetyTest, ReadOnlyPageFolderKeepsThePageShownAndIsReportedOnce) {
  SKIP_UNLESS_PERMISSION_BITS_APPLY();
  auto panel = MakePanel();
  panel->ShowPage(3, 0, 7);
  ASSERT_EQ(host.navigations.size(), 1);
  {
    LockedFolder locked(PageFolder(), 0500);
    panel->ShowPage(3, 0, 8);
    panel->ShowPage(3, 0, 9);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(host.navigations.size(), 1);
    // The page shown before is whole, and no temporary file is left beside it.
    EXPECT_EQ(ReadFile(PageFile().toStdString()), Record(0));
    EXPECT_EQ(QDir(PageFolder()).entryList(QDir::Files), QStringList({"windows.html"}));
  }
  panel->ShowPage(3, 0, 9);
  EXPECT_EQ(host.navigations.size(), 2);
  EXPECT_EQ(ReadFile(PageFile().toStdString()), Record(2));
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(FileSafetyTest, UnwritableListingFolderLeavesTheCatalogueWorking) {
  SKIP_UNLESS_PERMISSION_BITS_APPLY();
  const QString xdg = QString::fromStdString(temp.File("xdg"));
  ASSERT_TRUE(QDir().mkpath(xdg));
  LockedFolder locked(xdg, 0555);
  auto panel = MakePanel();
  EXPECT_NE(panel->m_treeContents->FindSlot(3), nullptr);
  EXPECT_FALSE(QFileInfo::exists(CLeftForm::ListingFolder() + QStringLiteral("/kvr.txt")));
  panel->ShowPage(3, 0, 8);
  EXPECT_EQ(host.navigations, QStringList({PageFile()}));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FileSafetyTest, BookmarksInAFolderThatCannotBeWrittenKeepTheOldList) {
  SKIP_UNLESS_PERMISSION_BITS_APPLY();
  const QString folder = QString::fromStdString(temp.File("bookmarks"));
  shell::CBookmarkFile file(folder + QStringLiteral("/bookmarks.json"));
  ASSERT_TRUE(file.Add(shell::MakeBookmark(3, 7, QStringLiteral("經部\\論語\\學而第一"), {})));
  {
    LockedFolder locked(folder, 0500);
    QString error;
    EXPECT_FALSE(file.Add(shell::MakeBookmark(3, 8, QStringLiteral("經部\\論語\\學而第一"), {}), &error));
    EXPECT_FALSE(error.isEmpty());
    std::vector<shell::Bookmark> kept;
    ASSERT_EQ(file.Load(kept), shell::CBookmarkFile::Status::Ok);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].page, 7);
  }
  EXPECT_TRUE(file.Add(shell::MakeBookmark(3, 8, QStringLiteral("經部\\論語\\學而第一"), {})));
}

// A folder at the private folder's name that belongs to someone else (made
// there first, in a shared temporary folder) is refused, left as it is, and
// nothing is written into it. Making it needs root (chown).
TEST_F(FileSafetyTest, PrivateFolderOwnedByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const QByteArray base = QFile::encodeName(Base());
  ASSERT_EQ(::mkdir(base.constData(), 0777), 0);
  ASSERT_EQ(::chmod(base.constData(), 0777), 0);
  ASSERT_EQ(::chown(base.constData(), 65534, 65534), 0);
  EXPECT_TRUE(platform::PageFolder().isEmpty());
  auto panel = MakePanel();
  panel->ShowPage(3, 0, 8);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(host.navigations.isEmpty());
  struct stat st;
  ASSERT_EQ(::stat(base.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_TRUE(QDir(Base()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

}  // namespace
}  // namespace tenseki::test
