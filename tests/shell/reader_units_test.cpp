// The reading aids below the widgets: code-point notation, picked characters, zoom
// steps and the kept style, character information over a real index, and the
// bookmark file, including writers killed in the middle of a save.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include "core/index.h"
#include "core/slots.h"
#include "panel/keywordinput.h"
#include "shell/bookmarks.h"
#include "shell/charinfo.h"
#include "shell/unihan.h"
#include "shell/readingstyle.h"
#include "shell_test_support.h"
#include "support/fixtures.h"

using namespace tenseki::shell;
using namespace tenseki::shelltest;
using tenseki::panel::ExpandCodePoints;
using tenseki::panel::KeywordCharacters;
using tenseki::panel::ParseCodePoint;

namespace {
// Builds a one-character string from a code point. Values above U+FFFF become a surrogate pair.
QString U(char32_t cp) { return QString::fromUcs4(&cp, 1); }
}  // namespace

TEST(CodePointNotation, TurnsIntoTheCharacterOnlyWhenItNamesOne) {
  EXPECT_EQ(ParseCodePoint("U+20000"), std::optional<char32_t>(0x20000));
  EXPECT_EQ(ParseCodePoint("u+4e00"), std::optional<char32_t>(0x4E00));
  EXPECT_EQ(ParseCodePoint(" U+5B78 "), std::optional<char32_t>(0x5B78));
  // Rejected inputs: a surrogate, a value past U+10FFFF, a control character, too few or too many
  // hex digits, a missing prefix, trailing letters, and the empty string.
  for (const char* bad :
       {"U+D800", "U+110000", "U+001F", "U+12", "U+1234567", "5B78", "U+5B78x", ""})
    EXPECT_FALSE(ParseCodePoint(bad)) << bad;

  // Notation that names no character is left as typed. Up to six hex digits are read greedily, so
  // "U+4E001" is U+4E001, not 一 followed by "1".
  const struct {
    QString typed, expected;
  } cases[] = {
      {"U+20000", U(0x20000)},  {"學U+5B66 u+4e00", "學学 一"}, {"U+4E00U+4E8C", "一二"},
      {"U+D800學", "U+D800學"},  // no character: stays for the search to report
      {"U+110000", "U+110000"}, {"U+4E001", U(0x4E001)},  // six digits are one code point
      {"學而", "學而"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandCodePoints(c.typed), c.expected) << c.typed.toStdString();
}

TEST(CodePointNotation, PickedCharactersLeaveOutSpacesAndAscii) {
  // Spaces (including the ideographic space), newlines and ASCII are dropped. The limit counts
  // characters, so a limit of 2 keeps U+20000 whole plus one more.
  EXPECT_EQ(KeywordCharacters(" 學 而\n時a1" + U(0x20000) + "　習", 10),
            "學而時" + U(0x20000) + "習");
  EXPECT_EQ(KeywordCharacters(U(0x20000) + "學而", 2), U(0x20000) + "學");
  EXPECT_EQ(KeywordCharacters("abc 123\t", 5), "");
}

TEST(ReadingStyleProfile, KeepsItsValuesAndRejectsOddOnes) {
  // Clearing first ensures Load sees an empty profile and must return the defaults.
  ClearProfile();
  EXPECT_EQ(ReadingStyle::Load(), ReadingStyle{});
  // ゴシック体 by default: named, since the browser's standard face is a serif one.
  EXPECT_TRUE(ReadingStyleSheet(ReadingStyle{}).contains("\"Noto Sans CJK TC\""));
  EXPECT_FALSE(ReadingStyleSheet(ReadingStyle{}).contains("Serif"));

  ReadingStyle s;
  s.vertical = true;
  s.dark = true;
  s.fontFamily = "Noto Serif CJK TC";
  s.fontPixels = 22;
  s.zoomPercent = 150;
  s.Save();
  EXPECT_EQ(ReadingStyle::Load(), s);

  // Bad values are stored straight into the profile. Resetting the handle releases it before Load
  // reads them back.
  auto profile = tenseki::platform::Profile();
  profile->setValue("Reading/Zoom", 137);
  profile->setValue("Reading/FontSize", 500);
  profile->setValue("Reading/Theme", "purple");
  profile.reset();
  ReadingStyle odd = ReadingStyle::Load();
  // 137 is not a zoom step, so Load falls back to 100. An out-of-range size becomes 0, and an
  // unknown theme is not dark.
  EXPECT_EQ(odd.zoomPercent, 100);
  EXPECT_EQ(odd.fontPixels, 0);
  EXPECT_FALSE(odd.dark);
  ClearProfile();
}

TEST(ReadingStyleProfile, ZoomStepsStopAtTheEnds) {
  // Steps are 10 percent between 50 and 300. At an end the value stays put, and an off-step value
  // such as 105 moves to the neighbouring step in the given direction.
  EXPECT_EQ(NextZoomStep(100, 1), 110);
  EXPECT_EQ(NextZoomStep(100, -1), 90);
  EXPECT_EQ(NextZoomStep(300, 1), 300);
  EXPECT_EQ(NextZoomStep(50, -1), 50);
  EXPECT_EQ(NextZoomStep(105, 1), 110);
  EXPECT_EQ(NextZoomStep(105, -1), 100);
}

TEST(ReadingStyleProfile, TypefaceNamesCannotBreakOutOfTheStyleSheet) {
  ReadingStyle s;
  // The name carries quotes and braces. Matching brace and quote counts against a plain name shows
  // none of them reached the style sheet.
  s.fontFamily = "Evil\"; } body { display:none } x { \"";
  const QString css = ReadingStyleSheet(s);
  ReadingStyle plain = s;
  plain.fontFamily = "Plain";
  const QString plainCss = ReadingStyleSheet(plain);
  EXPECT_EQ(css.count('{'), plainCss.count('{')) << css.toStdString();
  EXPECT_EQ(css.count('"'), plainCss.count('"'));
}

TEST(CharacterInformation, TellsSlotPostingsAndVariantGroup) {
  tenseki::test::TempDir dir;
  // 雲 finds itself; 云 finds 雲 too (one way).
  tenseki::test::BuildDataSet(dir, {"學而時習之", "学问" + tenseki::Utf16ToUtf8(u"\U00020000"), "雲云"},
                              {{0x5B78, 0x5B66}, {0x8AAA, 0x8AAC}, {0x96F2}, {0x4E91, 0x96F2}});
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));

  CharacterInfo learn = DescribeCharacter(index, 0x5B78);
  EXPECT_EQ(learn.slot, CharSlot(0x5B78));
  EXPECT_TRUE(learn.hasPostings);
  EXPECT_EQ(learn.finds, (std::vector<uint32_t>{0x5B78, 0x5B66}));
  EXPECT_TRUE(learn.foundBy.empty());
  EXPECT_GE(learn.variantSlot, int32_t(kVariantSlotBase));
  EXPECT_TRUE(learn.variantHasPostings);

  CharacterInfo rare = DescribeCharacter(index, 0x20000);
  // The expected slot is 0x20000 - 0x18100 = 0x7F00. A lone character has no variant group, so
  // variantSlot is -1.
  EXPECT_EQ(rare.slot, int32_t(0x20000 - 0x18100));
  EXPECT_TRUE(rare.hasPostings);
  EXPECT_TRUE(rare.finds.empty());
  EXPECT_EQ(rare.variantSlot, -1);

  // 說 belongs to a group but occurs in no text, so neither it nor its group has postings.
  CharacterInfo say = DescribeCharacter(index, 0x8AAA);  // grouped, but in no text
  EXPECT_FALSE(say.hasPostings);
  EXPECT_FALSE(say.variantHasPostings);

  // A Latin letter gets no slot. The report still gives its code point and says it is not indexed.
  CharacterInfo latin = DescribeCharacter(index, 'a');
  EXPECT_EQ(latin.slot, -1);
  const QString report = CharacterReport(latin, "全文");
  EXPECT_TRUE(report.contains("U+0061"));
  EXPECT_TRUE(report.contains(QStringLiteral("索引の対象にならない")));

  CharacterInfo cloud = DescribeCharacter(index, 0x96F2);
  EXPECT_EQ(cloud.finds, (std::vector<uint32_t>{0x96F2}));
  // foundBy lists the characters whose groups reach 雲 without 雲 reaching them.
  EXPECT_EQ(cloud.foundBy, (std::vector<uint32_t>{0x4E91}));
  const QString cloudReport = CharacterReport(cloud, "全文");
  EXPECT_TRUE(cloudReport.contains(QStringLiteral("この字も指す字"))) << cloudReport.toStdString();
  EXPECT_TRUE(cloudReport.contains(QStringLiteral("この字だけを探します")));
  CharacterInfo say2 = DescribeCharacter(index, 0x4E91);
  EXPECT_EQ(say2.finds, (std::vector<uint32_t>{0x4E91, 0x96F2}));
  EXPECT_TRUE(say2.foundBy.empty());

  const QString learnReport = CharacterReport(learn, "全文");
  // The report carries the code point, the UTF-8 bytes of 學, whether it has postings, and each
  // variant with its code point.
  for (const char* part : {"U+5B78", "E5 AD B8", "あり", "学 U+5B66"})
    EXPECT_TRUE(learnReport.contains(QString::fromUtf8(part))) << part;

  index.Close();
  // Once the index is closed, indexOpen is false and the report says the answer is unknown.
  CharacterInfo closed = DescribeCharacter(index, 0x5B78);
  EXPECT_FALSE(closed.indexOpen);
  EXPECT_TRUE(CharacterReport(closed, "全文").contains(QStringLiteral("分かりません")));

  EXPECT_EQ(FirstCharacter("U+20000"), char32_t(0x20000));
  EXPECT_EQ(FirstCharacter(U(0x20000) + "學"), char32_t(0x20000));
  // Both the notation and a literal character are accepted. Blank input gives 0.
  EXPECT_EQ(FirstCharacter("  "), char32_t(0));
}

TEST(UnihanReadings, JapaneseReadingsInKanaAndTheOtherFields) {
  // A doubled consonant becomes a small tsu, a final N becomes ん, and space-separated readings are
  // joined with 、. The apostrophe in KAN'I is kept.
  const std::pair<const char*, const char*> hiragana[] = {
      {"MANABU", "まなぶ"}, {"HITOTSU HAJIME", "ひとつ、はじめ"}, {"GAKKOU", "がっこう"},
      {"SHOU", "しょう"}, {"NINGEN", "にんげん"}, {"KYUU", "きゅう"}, {"ISSHO", "いっしょ"},
      {"KAN'I", "かん'い"}};
  for (const auto& [roman, kana] : hiragana)
    EXPECT_EQ(tenseki::shell::RomajiToKana(roman, false), QString::fromUtf8(kana)) << roman;
  // true selects katakana.
  EXPECT_EQ(tenseki::shell::RomajiToKana("ICHI ITSU", true), QStringLiteral("イチ、イツ"));

  tenseki::shell::CUnihanReadings readings;
  // Lines are tab-separated. The comment line and the line with no tabs are skipped, and the byte
  // escapes are UTF-8 for é and ē.
  readings.Parse("# comment\nU+5B66\tkDefinition\tlearning, knowledge; school\n"
                 "U+5B66\tkJapaneseKun\tMANABU\nU+5B66\tkJapaneseOn\tGAKU\n"
                 "U+5B66\tkMandarin\txu\xc3\xa9\nU+5B66\tkKorean\tHAK\nbroken line\n"
                 "U+20000\tkMandarin\th\xc4\x93");
  const tenseki::shell::CharReadings learn = readings.Of(0x5B66);
  // On readings come out in katakana and kun readings in hiragana.
  EXPECT_EQ(learn.on, QStringLiteral("ガク"));
  EXPECT_EQ(learn.kun, QStringLiteral("まなぶ"));
  EXPECT_EQ(learn.mandarin, QStringLiteral("xué"));
  EXPECT_EQ(learn.definition, QStringLiteral("learning, knowledge; school"));
  EXPECT_EQ(readings.Of(0x20000).mandarin, QStringLiteral("hē"));
  EXPECT_TRUE(readings.Of(0x4E00).IsEmpty());
  EXPECT_EQ(tenseki::shell::ReportCharacters(" 學 而\u3000"), (std::vector<char32_t>{0x5B78, 0x800C}));
  EXPECT_EQ(tenseki::shell::ReportCharacters("U+20000"), (std::vector<char32_t>{0x20000}));
  // Thirty copies of one character are cut to kMaxReportCharacters.
  EXPECT_EQ(tenseki::shell::ReportCharacters(QString(30, QChar(0x5B78))).size(),
            size_t(tenseki::shell::kMaxReportCharacters));
}

class BookmarkFileTest : public ::testing::Test {
 protected:
  // The subfolder does not exist yet, so the first save must create it. QTemporaryDir removes
  // everything after the test.
  void SetUp() override { path = dir.path() + "/sub/bookmarks.json"; }
  QByteArray Bytes() {
    QFile f(path);
    // Bytes returns an empty array when the file is missing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void Write(const QByteArray& bytes) {
    QDir().mkpath(dir.path() + "/sub");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QTemporaryDir dir;
  QString path;
};

TEST_F(BookmarkFileTest, ChangesReadTheFileAgainSoAnotherWritersEntriesStay) {
  // Two objects on one path act as two writers. Each change rereads the file, so neither
  // overwrites the other's entries.
  CBookmarkFile mine(path), theirs(path);
  std::vector<Bookmark> list;
  EXPECT_EQ(mine.Load(list), CBookmarkFile::Status::Missing);
  EXPECT_TRUE(list.empty());

  const Bookmark a = MakeBookmark(3, 2, "經部\\論語\\學而", "読み返す");
  const Bookmark b = MakeBookmark(4, 1, "經部\\論語\\為政", "");
  ASSERT_TRUE(mine.Add(a));
  ASSERT_TRUE(theirs.Add(b));
  ASSERT_TRUE(mine.SetNote(a.id, "注を確かめる"));
  ASSERT_EQ(mine.Load(list), CBookmarkFile::Status::Ok);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].note, "注を確かめる");
  EXPECT_EQ(list[0].volumePath, "經部\\論語\\學而");
  EXPECT_EQ(list[0].page, 2);
  EXPECT_EQ(list[0].created.toSecsSinceEpoch(), a.created.toSecsSinceEpoch());
  EXPECT_EQ(list[1].id, b.id);

  ASSERT_TRUE(theirs.Remove(a.id));
  ASSERT_EQ(mine.Load(list), CBookmarkFile::Status::Ok);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, b.id);
  // Removing an unknown id is not an error.
  EXPECT_TRUE(mine.Remove("no-such-id"));
  // Saving must leave no temporary file behind in the folder.
  EXPECT_EQ(QDir(dir.path() + "/sub").entryList(QDir::Files), QStringList{"bookmarks.json"})
      << "no temporary file is left behind";
}

TEST_F(BookmarkFileTest, ACorruptFileIsNeverOverwrittenAndCanBeSetAside) {
  // Cut-off JSON, a wrong top-level shape, a foreign format tag, an entry without a page, and a
  // non-integer slot.
  const QByteArray cases[] = {
      "{\"format\":\"tenseki-bookmarks\",\"bookmarks\":[",                // cut short
      "[1,2,3]",                                                          // not a list of ours
      "{\"format\":\"other\",\"bookmarks\":[]}",                          // someone else's
      "{\"format\":\"tenseki-bookmarks\",\"bookmarks\":[{\"slot\":3}]}",  // an entry without page
      "{\"format\":\"tenseki-bookmarks\",\"bookmarks\":[{\"slot\":1.5,\"page\":1}]}",
  };
  for (const QByteArray& bytes : cases) {
    Write(bytes);
    CBookmarkFile file(path);
    std::vector<Bookmark> list;
    QString why;
    EXPECT_EQ(file.Load(list, &why), CBookmarkFile::Status::Corrupt) << bytes.toStdString();
    EXPECT_FALSE(why.isEmpty());
    // While the file is corrupt, Add refuses and leaves the bytes untouched. SetAside moves the
    // file to the returned path, after which Add starts a fresh list.
    EXPECT_FALSE(file.Add(MakeBookmark(3, 1, "x", "y")));
    EXPECT_EQ(Bytes(), bytes) << "left as it was";
    const QString aside = file.SetAside();
    ASSERT_FALSE(aside.isEmpty());
    QFile moved(aside);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), bytes);
    moved.remove();
    EXPECT_TRUE(file.Add(MakeBookmark(3, 1, "x", "y")));
    EXPECT_EQ(file.Load(list), CBookmarkFile::Status::Ok);
    // Removing the file lets the next case start from its own bytes.
    QFile::remove(path);
  }
}

TEST_F(BookmarkFileTest, AWriterKilledInTheMiddleOfASaveLeavesTheOldList) {
  // The helper program must be built next to this test binary.
  const QString writer = QCoreApplication::applicationDirPath() + "/bookmark_writer";
  ASSERT_TRUE(QFile::exists(writer));
  CBookmarkFile file(path);
  std::vector<Bookmark> before;
  for (int i = 0; i < 3; ++i) before.push_back(MakeBookmark(3, i + 1, "經部\\論語\\學而", "前"));
  ASSERT_TRUE(file.Save(before));
  const QByteArray old = Bytes();

  // A list of 2,000 bookmarks is far more than one chunk: the writer stops after its first.
  QProcess child;
  // In "pause" mode the writer prints "mid" after its first chunk and waits, so the kill lands
  // mid-save. SIGKILL gives it no chance to clean up.
  child.start(writer, {path, "pause", "2000"});
  ASSERT_TRUE(child.waitForStarted());
  ASSERT_TRUE(child.waitForReadyRead(20000));
  ASSERT_EQ(child.readLine().trimmed(), "mid");
  ::kill(pid_t(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished());

  // The old bytes are still there, so a save must not write into the file in place.
  EXPECT_EQ(Bytes(), old);
  std::vector<Bookmark> after;
  ASSERT_EQ(file.Load(after), CBookmarkFile::Status::Ok);
  EXPECT_EQ(after.size(), 3u);
  // The half-written temporary file does not stand in the way of the next save.
  ASSERT_TRUE(file.Add(MakeBookmark(4, 1, "經部\\論語\\為政", "後")));
  ASSERT_EQ(file.Load(after), CBookmarkFile::Status::Ok);
  EXPECT_EQ(after.size(), 4u);
}

TEST_F(BookmarkFileTest, WritersKilledAtRandomMomentsAlwaysLeaveACompleteList) {
  const QString writer = QCoreApplication::applicationDirPath() + "/bookmark_writer";
  for (int round = 0; round < 12; ++round) {
    QProcess child;
    // In "loop" mode the writer keeps saving lists of the given size. It is killed 5 to 59 ms
    // after its first complete save, and the size grows each round.
    child.start(writer, {path, "loop", QString::number(200 + round)});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForReadyRead(20000));  // one save done, the next under way
    QTest::qWait(int(QRandomGenerator::global()->bounded(5, 60)));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    std::vector<Bookmark> list;
    QString why;
    ASSERT_EQ(CBookmarkFile(path).Load(list, &why), CBookmarkFile::Status::Ok)
        << "round " << round << ": " << why.toStdString();
    // At least one full save finished, so the file must hold a complete list of at least that
    // size.
    EXPECT_GE(list.size(), size_t(200 + round));
    for (const Bookmark& b : list) EXPECT_EQ(b.volumePath, "經部\\論語\\學而");
  }
}
