// Builds and the user's files: nothing but data-set files is ever deleted from
// the output folder, interrupted builds leave no temporary folders behind, and
// failures say why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "builder/builder.h"
#include "builder/verify.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace tenseki;
using namespace tenseki::builder;
using namespace tenseki::test;

namespace {

BuildOptions FolderBuild(const TempDir& dir, const std::string& out) {
  if (!fs::exists(dir.File("texts"))) WriteTree(dir.File("texts"), {{"部/書/卷.txt", "# 題\n天地玄黃\n"}});
  BuildOptions o;
  o.out = out;
  o.folderDir = dir.File("texts");
  o.progress = false;
  o.variants = false;
  return o;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Entries of a folder whose names start with a dot (temporary folders).
std::vector<std::string> Hidden(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
  return out;
}

// A file saved into the output folder while the build runs is kept: in the new
// data set's folder, or where its name is taken there, in the old folder kept
// beside it. Each gets a warning naming it; the data set itself is complete.
TEST(BuildOutput, FilesSavedDuringTheBuildSurvive) {
  struct Case {
    const char* what;
    bool earlier;                               // an earlier data set in the folder
    std::map<std::string, std::string> saved;   // relative path -> contents, saved mid-build
    std::map<std::string, std::string> expect;  // where each is found afterwards (relative to dir)
  };
  const std::vector<Case> cases = {
      {"over an earlier data set", true, {{"notes.txt", "mine"}, {"sub/deep.txt", "deep"}},
       {{"data/notes.txt", "mine"}, {"data/sub/deep.txt", "deep"}}},
      {"folder made during the build", false, {{"notes.txt", "mine"}}, {{"data/notes.txt", "mine"}}},
      {"name taken by the new data set", true, {{"Back.gif/mine.txt", "folder named like a data file"}, {"a.txt", "a"}},
       {{"data.kept-1/Back.gif/mine.txt", "folder named like a data file"}, {"data/a.txt", "a"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string out = dir.File("data");
    BuildReport report;
    std::string error;
    BuildOptions o = FolderBuild(dir, out);
    if (c.earlier) {
      ASSERT_TRUE(BuildDataSet(o, report, &error)) << error;
    }
    o.beforeSwap = [&](const std::string&) {
      fs::remove(out + "/Back.gif");  // the user put a folder in its place
      WriteTree(out, c.saved);
    };
    ASSERT_TRUE(BuildDataSet(o, report, &error)) << c.what << ": " << error;
    for (const auto& [path, contents] : c.expect) EXPECT_EQ(ReadFile(dir.File(path)), contents) << c.what << " " << path;
    for (const auto& [path, contents] : c.saved)
      EXPECT_NE(Joined(report.warnings).find("data/" + path.substr(0, path.find('/'))), std::string::npos)
          << c.what << " " << path << "\n" << Joined(report.warnings);
    EXPECT_EQ(ReadFile(out + "/Back.gif").size(), BackPicture().size()) << c.what;
    EXPECT_TRUE(VerifyDataSet(out).Ok()) << c.what;
    EXPECT_EQ(Hidden(dir.path()), std::vector<std::string>{}) << c.what;
  }
}

// The output folder swapped for a link to another data set, or for another
// folder, while the build runs: the build refuses to commit and touches
// neither that folder nor what the link leads to.
TEST(BuildOutput, OutputFolderSwappedDuringTheBuildIsLeftAlone) {
  for (const bool link : {true, false}) {
    TempDir dir;
    const std::string out = dir.File("out"), victim = dir.File("victim");
    WriteTree(victim, {{"Index-fl.h", "the user's data set"}, {"mine.txt", "mine"}});
    BuildOptions o = FolderBuild(dir, out);
    BuildReport report;
    std::string error;
    ASSERT_TRUE(BuildDataSet(o, report, &error)) << error;  // an earlier data set at out
    o.beforeSwap = [&](const std::string&) {
      fs::remove_all(out);
      if (link)
        fs::create_directory_symlink(victim, out);
      else
        fs::rename(victim, out);
    };
    EXPECT_FALSE(BuildDataSet(o, report, &error)) << link;
    EXPECT_NE(error.find("out: replaced while the build ran by " + std::string(link ? "a link" : "another folder")),
              std::string::npos) << error;
    const std::string held = link ? victim : out;
    EXPECT_EQ(ReadFile(held + "/Index-fl.h"), "the user's data set") << link;
    EXPECT_EQ(ReadFile(held + "/mine.txt"), "mine") << link;
    EXPECT_EQ(link, fs::is_symlink(out));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(held)) ++files;
    EXPECT_EQ(files, 2u) << link;
    EXPECT_EQ(Hidden(dir.path()), std::vector<std::string>{}) << link;
  }
}

// A FIFO given as variant data would stall open(2), where no signal reaches
// the build's checks: it is refused at once as not a regular file.
TEST(BuildOutput, VariantDataThatIsAFifoIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  FolderBuild(dir, dir.File("out"));
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(err[1], 2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(TENSEKI_CLI_PATH, "tenseki-cli", "build", "--out", dir.File("out").c_str(), "--folder",
            dir.File("texts").c_str(), "--variants", dir.File("fifo").c_str(), "--quiet", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done == 0) {  // hung: what the dialog's Cancel sends, then an end
    ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ADD_FAILURE() << "the build blocked on the FIFO";
  }
  std::string message(4096, '\0');
  message.resize(size_t(std::max<ssize_t>(0, ::read(err[0], message.data(), message.size()))));
  ::close(err[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  EXPECT_NE(message.find("fifo: cannot be read (not a regular file"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(dir.File("out")));
}

// A build on a disk that fills (a small tmpfs; mounting needs root): the
// build fails naming the output folder and the lack of space, nothing
// half-written is left, and the earlier data set stays whole.
TEST(BuildOutput, FullDiskKeepsTheEarlierDataSet) {
  TempDir dir;
  const std::string disk = dir.File("disk");
  fs::create_directories(disk);
  if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=12m,mode=0700") != 0)
    GTEST_SKIP() << "mounting a tmpfs needs root";
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const std::string out = disk + "/data";
  BuildOptions o = FolderBuild(dir, out);
  BuildReport report;
  std::string error;
  ASSERT_TRUE(BuildDataSet(o, report, &error)) << error;
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(out)) before[e.path().filename().string()] = ReadFile(e.path().string());
  // Leave less room than a second data set needs (it is written beside the first).
  {
    const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(1 << 16, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - (1 << 20));
    ::close(fd);
  }
  EXPECT_FALSE(BuildDataSet(o, report, &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(error.find(".tmp-"), std::string::npos) << error;
  EXPECT_NE(error.find(out), std::string::npos) << error;
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(out)) after[e.path().filename().string()] = ReadFile(e.path().string());
  EXPECT_TRUE(after == before);
  EXPECT_EQ(Hidden(disk), std::vector<std::string>{});
  EXPECT_TRUE(VerifyDataSet(out).Ok());
}

// Temporary folders left by killed builds into the same folder are removed by
// the next build, unless a running build holds them (its lock) or they hold
// something that is not a data set's.
TEST(BuildOutput, LeftoversOfKilledBuildsAreRemoved) {
  TempDir dir;
  const std::string out = dir.File("data");
  WriteTree(dir.path(), {{".data.tmp-Ab12Cd/Index-fl.h", "x"},
                         {".data.tmp-Ab12Cd/Index-idx.pairs.tmp", "x"},
                         {".data.tmp-Ef34Gh.old/Back.gif", "x"},
                         {".data.tmp-Held00/Index-fl.h", "held by a running build"},
                         {".data.tmp-Mine00/Index-fl.h", "x"},
                         {".data.tmp-Mine00/notes.txt", "mine"},
                         {".other.tmp-Ab12Cd/Index-fl.h", "another folder's build"}});
  const int held = ::open(dir.File(".data.tmp-Held00").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  BuildReport report;
  std::string error;
  ASSERT_TRUE(BuildDataSet(FolderBuild(dir, out), report, &error)) << error;
  ::close(held);
  std::vector<std::string> left = Hidden(dir.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".data.tmp-Held00", ".data.tmp-Mine00", ".other.tmp-Ab12Cd"}));
  EXPECT_EQ(ReadFile(dir.File(".data.tmp-Held00/Index-fl.h")), "held by a running build");
  EXPECT_EQ(ReadFile(dir.File(".data.tmp-Mine00/notes.txt")), "mine");
  EXPECT_FALSE(fs::exists(dir.File(".data.tmp-Mine00/Index-fl.h")));
  EXPECT_NE(Joined(report.warnings).find(".data.tmp-Mine00: left by an interrupted build"), std::string::npos)
      << Joined(report.warnings);
  EXPECT_TRUE(VerifyDataSet(out).Ok());
}

// tenseki-cli build as a child, signalled as soon as its temporary folder
// exists: SIGTERM and SIGINT end it by that signal with nothing left behind
// (temporary folder, work folder, output folder); after SIGKILL the next build
// removes what it left.
TEST(BuildOutput, SignalledBuildLeavesNothing) {
  TempDir dir;
  std::map<std::string, std::string> texts;
  std::string volume;
  for (int i = 0; i < 2000; ++i) volume += "天地玄黃宇宙洪荒。\n\n";
  for (int v = 0; v < 100; ++v) texts["部/書/" + std::to_string(100 + v) + ".txt"] = volume;
  WriteTree(dir.File("texts"), texts);
  fs::create_directory(dir.File("work"));
  const std::string out = dir.File("data");
  for (int sig : {SIGTERM, SIGINT, SIGKILL}) {
    const std::string what = strsignal(sig);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("TMPDIR", dir.File("work").c_str(), 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(TENSEKI_CLI_PATH, "tenseki-cli", "build", "--out", out.c_str(), "--folder",
              dir.File("texts").c_str(), "--no-variants", "--quiet", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Hidden(dir.path()).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << what << ": exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig) << what;
    EXPECT_FALSE(fs::exists(out)) << what;
    if (sig == SIGKILL) {
      EXPECT_EQ(Hidden(dir.path()).size(), 1u) << what;
      BuildReport report;
      std::string error;
      TempDir small;
      BuildOptions o = FolderBuild(small, out);
      ASSERT_TRUE(BuildDataSet(o, report, &error)) << error;
    } else {
      EXPECT_TRUE(fs::is_empty(dir.File("work"))) << what;
    }
    EXPECT_EQ(Hidden(dir.path()), std::vector<std::string>{}) << what;
  }
}

// A write that fails (here: a data file that leads to /dev/full, as on a full
// disk) ends the build with the reason and the output folder as the user
// named it, not the hidden folder written into; nothing is left behind.
TEST(BuildOutput, WriteFailuresSayWhyAndNameTheOutputFolder) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* file : {"Index-fl.cnt", "Index-fl.h", "Index-idx.m", "Index_desc-idx.h",
                           "Index-idx.pairs.tmp", "Index-idx.pairs.n", "kvr.dir", "Back.gif"}) {
    TempDir dir;
    BuildOptions o = FolderBuild(dir, dir.File("data") + "/");
    o.onTempFolder = [&](const std::string& temp) { fs::create_symlink("/dev/full", temp + "/" + file); };
    BuildReport report;
    std::string error;
    EXPECT_FALSE(BuildDataSet(o, report, &error)) << file;
    const std::string named = dir.File("data/") + std::string(file).substr(0, std::string(file).find(".tmp"));
    EXPECT_EQ(error.find(named + ": cannot be written: No space left on device"), 0u) << file << ": " << error;
    EXPECT_EQ(error.find(".tmp-"), std::string::npos) << error;
    EXPECT_EQ(Hidden(dir.path()), std::vector<std::string>{}) << file;
    EXPECT_FALSE(fs::exists(dir.File("data"))) << file;
  }
}

}  // namespace
