// Files the reader keeps or reads beside its work, and the threads it runs:
// a read error on the information view's counting thread, the bookmark and
// saved-search lists and the data set's picture when they are no regular file
// or too large, two readers writing one profile, and a full disk.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "panel/concordance.h"
#include "panel/contentstree.h"
#include "panel/history.h"
#include "panel_fixture.h"
#include "platform/os/file.h"
#include "platform/qt/platform.h"
#include "shell/bookmarks.h"
#include "shell/collectiondlg.h"
#include "shell/savedsearches.h"

namespace fs = std::filesystem;

namespace tenseki::test {
namespace {

class ProfileFilesTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    BuildCollection(data, {{"經部", {{"論語", {{"學而第一", {"學而時習之", "不亦說乎", "有朋自遠方來"}, 7}}}}}});
  }
  QString Temp(const char* name) const { return QString::fromStdString(temp.File(name)); }
};

shell::SavedSearch Search(const QString& name) {
  shell::SavedSearch s;
  s.name = name;
  s.keywords = QStringLiteral("學 而");
  s.rangeSlot = kWholeCollection;
  return s;
}

// The information view counts characters on a thread of its own. A read error
// there (the n-th read of the store failing, once or from then on) shows as a
// line of the view; before, it ended the program (std::terminate).
TEST_F(ProfileFilesTest, ReadErrorWhileCountingCharactersIsShown) {
  // The first read is the store's header (the open fails); from the second on,
  // page reads raise FileException on the thread.
  for (const auto& [nth, persistent] : {std::pair{1, true}, std::pair{2, true}, std::pair{3, true}}) {
    shell::CollectionFigures figures;
    figures.folder = QString::fromStdString(data.path());
    platform::ArmFault(platform::FaultKind::Read, nth, persistent);
    {
      shell::CCollectionInfoDlg dialog(figures);
      ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.CountFailed() || dialog.Counted(); }, 10000)) << nth;
      EXPECT_TRUE(dialog.CountFailed()) << nth;
      EXPECT_TRUE(dialog.Text().contains(nth == 1 ? QStringLiteral("文字数：数えられませんでした（頁のファイルを開けません）")
                                                  : QStringLiteral("文字数：数えられませんでした（読み込みに失敗しました")))
          << dialog.Text().toStdString();
    }
    platform::DisarmFaults();
  }
  shell::CollectionFigures figures;
  figures.folder = QString::fromStdString(data.path());
  shell::CCollectionInfoDlg dialog(figures);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Counted(); }, 10000));
  EXPECT_TRUE(dialog.Text().contains(QStringLiteral("文字数：15（うち注釈 0）"))) << dialog.Text().toStdString();
}

// bookmarks.json and searches.json that lead to /dev/zero (read without end
// before) or are a FIFO (the window hung in open(2)), or are larger than any
// list: refused at once with a reason, and left where they are.
TEST_F(ProfileFilesTest, ListsThatAreNoRegularFileAreRefusedAtOnce) {
  const QString zero = Temp("zero.json"), fifo = Temp("fifo.json"), huge = Temp("huge.json");
  ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(200) << 20));  // sparse: 200 MB of nothing
  }
  const struct {
    QString path;
    shell::JsonListStatus status;
    const char* why;
  } cases[] = {{zero, shell::JsonListStatus::Unreadable, "not a regular file"},
               {fifo, shell::JsonListStatus::Unreadable, "not a regular file"},
               {huge, shell::JsonListStatus::Corrupt, "larger than"}};
  for (const auto& c : cases) {
    QElapsedTimer clock;
    clock.start();
    std::vector<shell::Bookmark> bookmarks;
    std::vector<shell::SavedSearch> searches;
    QString why;
    EXPECT_EQ(shell::CBookmarkFile(c.path).Load(bookmarks, &why), c.status) << c.path.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    why.clear();
    EXPECT_EQ(shell::CSavedSearchFile(c.path).Load(searches, &why), c.status);
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    shell::CBookmarkFile file(c.path);
    EXPECT_FALSE(file.Add(shell::MakeBookmark(3, 1, QString(), QString()), &why));
    EXPECT_FALSE(shell::CSavedSearchFile(c.path).Put(Search(QStringLiteral("a")), &why));
    EXPECT_LT(clock.elapsed(), 5000) << c.path.toStdString();
  }
  EXPECT_TRUE(QFileInfo(zero).isSymLink());
  EXPECT_EQ(QFileInfo(huge).size(), qint64(200) << 20);
}

// The data set's picture is copied beside the page folder. A FIFO there
// blocked the reader in open(2); a 1 GB sparse file was copied whole. Neither
// is copied now; a picture of a real size still is.
TEST_F(ProfileFilesTest, BackPictureThatIsNoRegularFileOrHugeIsNotCopied) {
  const QString shown = QString::fromStdString(temp.path()) + QStringLiteral("/tenseki-") +
                        QString::number(::getuid()) + QStringLiteral("/Back.gif");
  for (int k = 0; k < 3; ++k) {
    TempDir folder;
    const std::string picture = folder.File("Back.gif");
    if (k == 0) {
      ASSERT_EQ(::mkfifo(picture.c_str(), 0600), 0);
    }
    if (k == 1) {
      WriteFile(picture, "");
      ASSERT_EQ(::truncate(picture.c_str(), off_t(1) << 30), 0);
    }
    if (k == 2) WriteFile(picture, "GIF89a a small picture");
    platform::SetDataFolder(QString::fromStdString(folder.path()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(platform::PageFolder().isEmpty()) << k;
    EXPECT_LT(clock.elapsed(), 5000) << k;
    EXPECT_EQ(QFileInfo(shown).size(), k == 2 ? 22 : 0) << k;
  }
  platform::SetDataFolder(QString::fromStdString(data.path()));
}

// Two readers on one profile add bookmarks, saved searches and history
// entries at the same time: each change re-reads the list under a lock, so
// none is lost.
TEST_F(ProfileFilesTest, TwoReadersOnOneProfileLoseNothing) {
  const QString list = Temp("profile/bookmarks.json");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), Temp("config"));
  constexpr int kEach = 60;
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(TENSEKI_BOOKMARK_WRITER), {list, QStringLiteral("add"), QString::number(kEach)});
    ASSERT_TRUE(p->waitForStarted());
    writers.push_back(std::move(p));
  }
  for (auto& p : writers) {
    ASSERT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  std::vector<shell::Bookmark> bookmarks;
  ASSERT_EQ(shell::CBookmarkFile(list).Load(bookmarks), shell::JsonListStatus::Ok);
  EXPECT_EQ(bookmarks.size(), size_t(2 * kEach));
  std::vector<shell::SavedSearch> searches;
  ASSERT_EQ(shell::CSavedSearchFile(list + QStringLiteral(".searches")).Load(searches), shell::JsonListStatus::Ok);
  EXPECT_EQ(searches.size(), size_t(2 * kEach));
  // Each writer's first 12 searches went to the history too: all 24 are there.
  QSettings profile(Temp("config/Tenseki/Tenseki.conf"), QSettings::IniFormat);
  const int n = profile.beginReadArray(QStringLiteral("SearchHistory"));
  QSet<QString> history;
  for (int i = 0; i < n; ++i) {
    profile.setArrayIndex(i);
    history.insert(profile.value(QStringLiteral("Keyword")).toString());
  }
  profile.endArray();
  EXPECT_EQ(n, 24);
  EXPECT_EQ(history.size(), 24);
}

// The history in the profile: 30 entries at most, and a search longer than
// 1,000 characters is run but not kept, so the profile stays small.
TEST_F(ProfileFilesTest, SearchHistoryInTheProfileIsBounded) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), Temp("config"));
  for (int n : {40 * 10000 + 3, 5 * 10000 + 1000, 5 * 10000 + 1001}) {  // count * 10000 + length
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TENSEKI_BOOKMARK_WRITER), {Temp("unused.json"), QStringLiteral("history"), QString::number(n)});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0);
  }
  QSettings profile(Temp("config/Tenseki/Tenseki.conf"), QSettings::IniFormat);
  const int n = profile.beginReadArray(QStringLiteral("SearchHistory"));
  int longest = 0;
  for (int i = 0; i < n; ++i) {
    profile.setArrayIndex(i);
    longest = std::max(longest, int(profile.value(QStringLiteral("Keyword")).toString().size()));
  }
  profile.endArray();
  EXPECT_EQ(n, panel::CSearchHistory::kMaxEntries);
  EXPECT_EQ(longest, 1000);  // the 1,000-character searches, not the 1,001
  // 30 entries of at most 1,000 characters, written as \uXXXX: under 200 KB.
  EXPECT_LT(QFileInfo(Temp("config/Tenseki/Tenseki.conf")).size(), 200 * 1024);
}

// Importing thousands of searches that share one name: names stay unique
// and the work is linear (the time is measured in bench, not here); the list
// has a limit, beyond which an import is refused whole.
TEST_F(ProfileFilesTest, ImportOfManySearchesOfOneNameIsBounded) {
  std::vector<shell::SavedSearch> many(3000, Search(QStringLiteral("同じ名前")));
  const QString exported = Temp("many.json"), mine = Temp("searches.json");
  ASSERT_TRUE(shell::CSavedSearchFile::Write(exported, many, nullptr));
  shell::CSavedSearchFile file(mine);
  ASSERT_TRUE(file.Put(Search(QStringLiteral("同じ名前"))));
  ASSERT_TRUE(file.Put(Search(QStringLiteral("同じ名前 (3)"))));
  QString why;
  EXPECT_EQ(file.Import(exported, &why), 3000) << why.toStdString();
  std::vector<shell::SavedSearch> list;
  ASSERT_EQ(file.Load(list), shell::JsonListStatus::Ok);
  ASSERT_EQ(list.size(), 3002u);
  QSet<QString> names;
  for (const auto& s : list) names.insert(s.name);
  EXPECT_EQ(names.size(), 3002);
  EXPECT_EQ(list[2].name, QStringLiteral("同じ名前 (2)"));
  EXPECT_EQ(list[3].name, QStringLiteral("同じ名前 (4)"));
  EXPECT_EQ(list.back().name, QStringLiteral("同じ名前 (3002)"));
  for (int k = 0; k < 2; ++k) EXPECT_EQ(file.Import(exported, &why), k == 0 ? 3000 : 3000) << why.toStdString();
  EXPECT_EQ(file.Import(exported, &why), -1);
  EXPECT_TRUE(why.contains(QStringLiteral("more than 10000"))) << why.toStdString();
  ASSERT_EQ(file.Load(list), shell::JsonListStatus::Ok);
  EXPECT_EQ(list.size(), 9002u);
}

// A small tmpfs, filled: the bookmark list, the saved searches, an export of
// them and the page folder on a full disk fail with a reason, leave no
// half-written file and keep the earlier files whole. Needs root (mount).
class FullDisk {
 public:
  explicit FullDisk(const std::string& at) : m_at(at) {
    fs::create_directories(at);
    m_mounted = ::geteuid() == 0 && ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
  }
  ~FullDisk() {
    if (m_mounted) ::umount2(m_at.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return m_mounted; }
  // Takes every free block but `leave` bytes (the inodes stay free).
  void Fill(off_t leave) {
    const std::string name = m_at + "/filler" + std::to_string(m_fillers++);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const char one = 'x';
    while (::write(fd, &one, 1) > 0) {
    }
    if (leave > 0) ::ftruncate(fd, std::max<off_t>(0, ::lseek(fd, 0, SEEK_END) - leave));
    ::close(fd);
  }
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string m_at;
  bool m_mounted = false;
  int m_fillers = 0;
};

TEST_F(ProfileFilesTest, FullDiskLeavesEarlierListsWholeAndNothingHalfWritten) {
  FullDisk disk(temp.File("full"));
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const QString folder = Temp("full/profile");
  ASSERT_TRUE(QDir().mkpath(folder));
  shell::CBookmarkFile bookmarks(folder + QStringLiteral("/bookmarks.json"));
  shell::CSavedSearchFile searches(folder + QStringLiteral("/searches.json"));
  ASSERT_TRUE(bookmarks.Add(shell::MakeBookmark(3, 1, QStringLiteral("經部\\論語\\學而"), QStringLiteral("一"))));
  ASSERT_TRUE(searches.Put(Search(QStringLiteral("一"))));
  const std::string before = ReadFile(temp.File("full/profile/bookmarks.json"));
  const std::string searchesBefore = ReadFile(temp.File("full/profile/searches.json"));
  disk.Fill(8192);  // room for a lock file, not for the lists
  const QString big(60000, QChar(0x5B78));  // more than the few bytes left
  QString why;
  EXPECT_FALSE(bookmarks.Add(shell::MakeBookmark(3, 2, QString(), big), &why));
  EXPECT_FALSE(why.isEmpty());
  why.clear();
  EXPECT_FALSE(searches.Put(Search(big), &why));
  EXPECT_FALSE(why.isEmpty());
  disk.Fill(0);
  // QSaveFile committed an empty file here and said it had written it.
  EXPECT_FALSE(searches.Export(folder + QStringLiteral("/export.json"), &why));
  // A table export (the search results, the concordance) on the full disk.
  messages.clear();
  EXPECT_FALSE(WriteTableFile(nullptr, folder + QStringLiteral("/table.csv"), std::string(100000, 'x')));
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(ReadFile(temp.File("full/profile/bookmarks.json")), before);
  EXPECT_EQ(ReadFile(temp.File("full/profile/searches.json")), searchesBefore);
  const std::vector<std::string> left = disk.Names(temp.File("full/profile"));
  EXPECT_EQ(left, (std::vector<std::string>{"bookmarks.json", "searches.json"}));

  // The page folder on the full disk: the page is not shown, the user is told,
  // and no half-written page file is left.
  platform::SetTempRootForTesting(Temp("full"));
  messages.clear();
  auto panel = MakePanel();
  panel->ShowPage(3, 0, 7);
  EXPECT_GE(messages.size(), 1);
  const QString pages = Temp("full") + QStringLiteral("/tenseki-") + QString::number(::getuid()) + "/page";
  for (const QString& name : QDir(pages).entryList(QDir::Files)) {
    const QByteArray bytes = [&] {
      QFile f(pages + QLatin1Char('/') + name);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(bytes.isEmpty() || bytes.trimmed().endsWith("</html>") || bytes.trimmed().endsWith("</HTML>"))
        << name.toStdString() << " is half written";
  }
  platform::SetTempRootForTesting(QString::fromStdString(temp.path()));
}

}  // namespace
}  // namespace tenseki::test
