// "end": the companion program the reader starts after its main window is gone.
// It tidies the reader's private page folder once no reader of this user runs any
// more: it removes only the names the reader itself creates there, never follows a
// link, and leaves everything alone while another reader is still running.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string SelfFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// True while a reader started from our folder runs under our user.
bool ReaderRunning(const std::string& reader) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return true;  // cannot tell: leave everything
  bool found = false;
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string link = std::string("/proc/") + e->d_name + "/exe";
    char buf[PATH_MAX];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) continue;
    std::string exe(buf, static_cast<size_t>(n));
    if (exe == reader || exe == reader + " (deleted)") {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

// Opens a folder of ours without following a link; -1 otherwise.
int OpenOwnFolder(int parent, const char* name) {
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main() {
  std::string folder = SelfFolder();
  if (folder.empty()) return 0;
  // The reader that started us is still on its way out: give it a moment.
  const std::string reader = folder + "/tenseki";
  for (int i = 0; i < 40 && ReaderRunning(reader); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ReaderRunning(reader)) return 0;

  const char* tmp = std::getenv("TMPDIR");
  std::string root = tmp && *tmp ? tmp : "/tmp";
  std::string base = "tenseki-" + std::to_string(::getuid());
  int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return 0;
  int baseFd = OpenOwnFolder(rootFd, base.c_str());
  if (baseFd >= 0) {
    int pageFd = OpenOwnFolder(baseFd, "page");
    if (pageFd >= 0) {
      for (const char* name : {"windows.html", "windows1.html", "windows2.html"})
        ::unlinkat(pageFd, name, 0);  // unlinks a link itself, never its target
      ::close(pageFd);
      ::unlinkat(baseFd, "page", AT_REMOVEDIR);  // only when empty
    }
    ::unlinkat(baseFd, "Back.gif", 0);
    ::close(baseFd);
    ::unlinkat(rootFd, base.c_str(), AT_REMOVEDIR);  // only when empty
  }
  ::close(rootFd);
  return 0;
}
