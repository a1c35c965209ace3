// Pure helpers of the reader window: the 600-byte copy limit and the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "shell/book.h"
#include "shell/bookview.h"
#include "platform/qt/platform.h"

using tenseki::shell::LegacyWidth;
using tenseki::shell::LimitLegacyWidth;

namespace {
QString Repeat(const QString& s, int n) { return s.repeated(n); }
}  // namespace

TEST(CopyLimit, CutsAt600LegacyBytesNeverInsideACharacter) {
  const QString han = QStringLiteral("書");
  // A character outside the Basic Multilingual Plane, held in QString as a surrogate pair of two
  // UTF-16 units.
  const QString ext = QString::fromUcs4(U"\U00020000");  // a supplementary ideograph
  struct Case {
    const char* name;
    QString text;
    bool cut;
    QString expected;
  } cases[] = {
      {"600 ASCII bytes stay", Repeat("a", 600), false, {}},
      {"601 ASCII bytes lose one", Repeat("a", 601), true, Repeat("a", 600)},
      {"300 CJK characters stay", Repeat(han, 300), false, {}},
      {"250 CJK + 150 ASCII keep 100 letters", Repeat(han, 250) + Repeat("b", 150), true,
       Repeat(han, 250) + Repeat("b", 100)},
      {"a character across byte 600 is left out", Repeat("a", 599) + han + "z", true,
       Repeat("a", 599)},
      {"supplementary characters count two and stay whole", Repeat("a", 599) + ext, true,
       Repeat("a", 599)},
      {"Latin-1 letters count one", Repeat(QStringLiteral("é"), 600), false, {}},
      {"counting stops at U+0000", Repeat("a", 10) + QChar(0) + Repeat("a", 700), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty optional means the text fits; otherwise it holds the shortened text.
    auto out = LimitLegacyWidth(c.text, 600);
    ASSERT_EQ(out.has_value(), c.cut);
    if (c.cut) {
      EXPECT_EQ(*out, c.expected);
      // A cut result never goes past the limit.
      EXPECT_LE(LegacyWidth(*out), 600);
    }
  }
  // 250 characters of two bytes each plus 150 one-byte letters: 500 + 150 = 650, so the cut above
  // keeps 100 letters.
  EXPECT_EQ(LegacyWidth(Repeat(han, 250) + Repeat("b", 150)), 650);
  // The supplementary character counts two, like one BMP ideograph, even though it is a surrogate
  // pair.
  EXPECT_EQ(LegacyWidth(ext), 2);
}

// A renderer string that mentions LLVM as a hardware driver (the AMD case) is not taken for the
// processor-drawn llvmpipe.
TEST(SceneGraph, OpenGLDrawnByTheProcessorIsTold) {
  const std::pair<const char*, bool> renderers[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
  };
  for (const auto& [name, software] : renderers) EXPECT_EQ(IsSoftwareRenderer(name), software) << name;
}

TEST(CommandLine, SwitchesAndDataFolder) {
  // The program name is prepended because parsing treats the first argument as the program.
  auto parse = [](QStringList args) {
    args.prepend("tenseki");
    return ParseCommandLine(args);
  };
  EXPECT_TRUE(parse({}).splash);
  // These switches turn the splash off in dash or slash form and in any letter case.
  for (const char* sw : {"-embedding", "-Embedding", "/Embedding", "-automation", "/AUTOMATION"})
    EXPECT_FALSE(parse({sw}).splash) << sw;
  CommandLine data = parse({"--data", "/srv/texts"});
  EXPECT_EQ(data.dataFolder, "/srv/texts");
  EXPECT_TRUE(data.error.isEmpty());
  EXPECT_EQ(parse({"--data=/x"}).dataFolder, "/x");
  // --data with nothing after it is an error, not an empty folder.
  EXPECT_FALSE(parse({"--data"}).error.isEmpty());
  EXPECT_FALSE(parse({"--frobnicate"}).error.isEmpty());
  EXPECT_TRUE(parse({"--version"}).version);
  // A name that is not an existing folder is a file to open.
  EXPECT_EQ(parse({"notes.txt"}).files, QStringList{"notes.txt"});
  // A folder named alone is the data set (the desktop entry's %f).
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const CommandLine positional = parse({dir.path()});
  EXPECT_EQ(positional.dataFolder, dir.path());
  EXPECT_TRUE(positional.files.isEmpty());
  EXPECT_TRUE(positional.error.isEmpty());
  EXPECT_EQ(parse({"-embedding", dir.path()}).dataFolder, dir.path());
  // A positional folder after --data makes two data folders, which is an error.
  EXPECT_FALSE(parse({"--data", "/x", dir.path()}).error.isEmpty()) << "two data folders";
}

// The companion program tidies the private page folder once no reader runs, and
// never follows a link planted there. It looks for a reader started from its own
// folder, so it runs here from a private copy: a reader of the build folder that
// happens to run does not change the outcome.
TEST(Companion, RemovesOnlyItsOwnPageFilesAndFolders) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  ASSERT_TRUE(QDir().mkpath(tmp.path() + "/program"));
  const QString end = tmp.path() + "/program/end";
  // The companion is copied out of the build folder, so it only sees readers started from this
  // private folder.
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/end", end));
  // The folder the companion tidies is TMPDIR/tenseki-UID, and TMPDIR is pointed at tmp below.
  const QString base = tmp.path() + QStringLiteral("/tenseki-%1").arg(::getuid());
  auto plant = [&] {
    ASSERT_TRUE(QDir().mkpath(base + "/page"));
    for (const char* name : {"/page/windows.html", "/page/windows1.html", "/Back.gif"}) {
      QFile f(base + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  };
  QProcess companion;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", tmp.path());
  companion.setProcessEnvironment(env);
  auto runCompanion = [&] {
    companion.start(end, {});
    // The companion gets ten seconds to finish.
    ASSERT_TRUE(companion.waitForFinished(10000));
  };

  // A reader started from the companion's folder still runs: everything stays.
  plant();
  const QString reader = tmp.path() + "/program/tenseki";
  // A copy of sleep named like the reader, in the companion's folder, stands as a running reader
  // for 60 seconds.
  ASSERT_TRUE(QFile::copy("/bin/sleep", reader));
  QProcess running;
  running.start(reader, {"60"});
  ASSERT_TRUE(running.waitForStarted());
  runCompanion();
  EXPECT_TRUE(QFileInfo::exists(base + "/page/windows.html"));
  running.kill();
  // The reader has to be gone before the next run, or the folder would be kept again.
  running.waitForFinished();

  runCompanion();
  // With no reader left, the whole base folder is removed.
  EXPECT_FALSE(QFileInfo::exists(base));

  // A link in place of the page folder: its target stays untouched.
  QTemporaryDir elsewhere;
  QFile victim(elsewhere.path() + "/windows.html");
  ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
  victim.close();
  ASSERT_TRUE(QDir().mkpath(base));
  // The page folder is now a symbolic link to a folder elsewhere holding a file of a page name.
  ASSERT_TRUE(QFile::link(elsewhere.path(), base + "/page"));
  runCompanion();
  EXPECT_TRUE(victim.exists());
}

// The page folder shows the open data set's picture, renewed when a data set
// with another picture opens.
TEST(PageFolder, ShowsTheOpenDataSetsPicture) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  auto dataSet = [&](const char* name, const QByteArray& picture) {
    const QString folder = tmp.path() + "/" + name;
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile f(folder + "/Back.gif");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(picture);
    return folder;
  };
  // The two data sets carry pictures with different bytes, so the copy shown tells which one is
  // open.
  const QString first = dataSet("first", "GIF89a first"), second = dataSet("second", "GIF89a other");
  // Page files go under tmp/root instead of the real temporary folder.
  tenseki::platform::SetTempRootForTesting(tmp.path() + "/root");
  ASSERT_TRUE(QDir().mkpath(tmp.path() + "/root"));
  auto shown = [&] {
    QFile f(tmp.path() + QStringLiteral("/root/tenseki-%1/Back.gif").arg(::getuid()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Going back to the first data set checks that the picture is renewed again, not left from the
  // second.
  for (const auto& [folder, picture] : {std::pair{first, QByteArray("GIF89a first")},
                                        std::pair{second, QByteArray("GIF89a other")},
                                        std::pair{first, QByteArray("GIF89a first")}}) {
    tenseki::platform::SetDataFolder(folder);
    ASSERT_FALSE(tenseki::platform::PageFolder().isEmpty());
    EXPECT_EQ(shown(), picture);
  }
  // The data folder and the root are reset so that tests run after this one see the normal state.
  tenseki::platform::SetDataFolder(QString());
  tenseki::platform::SetTempRootForTesting(QString());
}
