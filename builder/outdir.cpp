#include "builder/outdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace tenseki::builder {

const std::vector<std::string>& DataSetFileNames() {
  static const std::vector<std::string> names = {
      "Index-fl.h",          "Index-fl.cnt",        "Index-idx.h",      "Index-idx.m",
      "Index_content-idx.h", "Index_content-idx.m", "Index_desc-idx.h", "Index_desc-idx.m",
      "yitizi.txt",          "kvr.dir",             "Back.gif",
      "Index-idx.pairs",     "Index_content-idx.pairs", "Index_desc-idx.pairs",
      "Index.pieces",        "Index.breaks",
  };
  return names;
}

namespace {

bool IsDataSetName(const std::string& name) {
  const auto& known = DataSetFileNames();
  return std::find(known.begin(), known.end(), name) != known.end();
}

// Opens a folder and takes its exclusive lock; -1 when another process holds
// it (or it cannot be opened or locked). The lock goes with the descriptor.
int LockFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The temporary folders of builds into a folder named `base`: ".base.tmp-XXXXXX"
// and, on file systems without an exchange, ".base.tmp-XXXXXX.old".
bool IsTempName(const std::string& name, const std::string& base) {
  const std::string prefix = "." + base + ".tmp-";
  if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  std::string rest = name.substr(prefix.size());
  if (rest.size() == 10 && rest.compare(6, 4, ".old") == 0) rest.resize(6);
  return rest.size() == 6 && std::all_of(rest.begin(), rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Removes the temporary folders that builds into parent/base left behind when
// they were killed, skipping those a running build holds locked. Only
// data-set files (and their ".tmp" forms) are removed; a folder holding
// anything else stays, with a warning.
void RemoveStaleFolders(const fs::path& parent, const std::string& base, std::vector<std::string>* warnings) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsTempName(name, base) || !entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    const std::string path = entry.path().string();
    const int fd = LockFolder(path);
    if (fd < 0) continue;
    for (const std::string& known : DataSetFileNames()) {
      ::unlinkat(fd, known.c_str(), 0);
      ::unlinkat(fd, (known + ".tmp").c_str(), 0);
    }
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT && warnings)
      warnings->push_back(path + ": left by an interrupted build; holds files that are no data set's, left alone");
    ::close(fd);
  }
}

// Names in a folder held open.
std::vector<std::string> Names(int dir) {
  std::vector<std::string> names;
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return names;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Empties the folder that held the earlier data set, held open as `old` and
// now named oldName in `parent`: its data-set files are removed; anything else
// moves into the new data set's folder (`target`, held open) under its own
// name. What cannot move (its name is taken there) stays, and the old folder
// is then kept beside the target as "<target>.kept-N". Nothing but data-set
// files is ever deleted, and every step names entries of folders held open,
// so no link met on the way is followed.
void ClearOldFolder(int parent, int old, const std::string& oldName, int target, const std::string& targetPath,
                    std::vector<std::string>* warnings) {
  auto warn = [&](const std::string& what) {
    if (warnings) warnings->push_back(what);
  };
  for (const std::string& name : Names(old)) {
    struct stat st;
    if (IsDataSetName(name) && ::fstatat(old, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(old, name.c_str(), 0);
      continue;
    }
    if (::renameat2(old, name.c_str(), target, name.c_str(), RENAME_NOREPLACE) == 0)
      warn(targetPath + "/" + name + ": not a data-set file (saved while the build ran); kept in the new data set's folder");
  }
  if (::unlinkat(parent, oldName.c_str(), AT_REMOVEDIR) == 0) return;
  // Something could not move: keep the old folder under a name of its own.
  const std::string base = fs::path(targetPath).filename().string();
  const std::string folder = fs::path(targetPath).parent_path().string();
  const std::vector<std::string> left = Names(old);
  for (int n = 1; n < 1000; ++n) {
    const std::string kept = base + ".kept-" + std::to_string(n);
    if (::renameat2(parent, oldName.c_str(), parent, kept.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    for (const std::string& name : left)
      warn(targetPath + "/" + name + ": not a data-set file (saved while the build ran) and its name is taken; kept as " +
           folder + "/" + kept + "/" + name);
    return;
  }
  for (const std::string& name : left)
    warn(targetPath + "/" + name + ": not a data-set file; kept as " + folder + "/" + oldName + "/" + name);
}

// The folder named `name` in `parent`, opened without following a link; -1
// when it is no folder (a link included). `st` gets its identity.
int OpenFolderAt(int parent, const std::string& name, struct stat& st) {
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (!m_temp.empty() && !m_committed) {
    std::error_code ec;
    fs::remove_all(m_temp, ec);
  }
  if (m_lock >= 0) ::close(m_lock);
  if (m_parent >= 0) ::close(m_parent);
}

bool OutputFolder::Begin(const std::string& target, std::string* error, std::vector<std::string>* warnings) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (target.empty()) return fail("no output folder given");
  std::error_code ec;
  fs::path path = fs::absolute(target, ec).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();  // "dir/" -> "dir"
  if (ec || path.empty() || path == path.root_path()) return fail(target + ": not a folder that can be replaced");
  auto status = fs::symlink_status(path, ec);
  if (fs::is_symlink(status)) return fail(target + ": is a link; give the folder itself");
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return fail(target + ": exists and is not a folder");
    const auto& known = DataSetFileNames();
    for (const auto& entry : fs::directory_iterator(path, ec)) {
      std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end() || !entry.is_regular_file())
        return fail(target + ": holds \"" + name +
                    "\", which is no data-set file; choose a folder of its own");
    }
    if (ec) return fail(target + ": cannot be read: " + ec.message());
  }
  fs::path parent = path.parent_path();
  if (parent.empty()) parent = ".";
  if (!fs::is_directory(parent, ec)) return fail(parent.string() + ": no such folder");
  RemoveStaleFolders(parent, path.filename().string(), warnings);
  std::string tmpl = (parent / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) return fail(parent.string() + ": cannot create a folder: " + std::strerror(errno));
  // Readable by all, like any program data (mkdtemp makes it private).
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(tmpl.c_str(), 0777 & ~mask);
  m_target = path.string();
  m_temp = tmpl;
  m_name = path.filename().string();
  m_tempName = fs::path(tmpl).filename().string();
  m_parent = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_parent < 0) return fail(parent.string() + ": cannot be opened: " + std::strerror(errno));
  struct stat st;
  if (::fstatat(m_parent, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    m_hadTarget = true;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
  }
  // Without a lock (a file system without flock) no build takes it for a
  // leftover either, as none can lock it.
  m_lock = ::open(m_temp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (m_lock >= 0) ::flock(m_lock, LOCK_EX | LOCK_NB);
  return true;
}

bool OutputFolder::Commit(std::string* error, std::vector<std::string>* warnings) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (m_temp.empty() || m_committed || m_parent < 0) return fail("output folder not prepared");
  const char* name = m_name.c_str();
  const char* temp = m_tempName.c_str();
  // What holds the target's name now: nothing, the folder found at Begin, or a
  // folder made while the build ran that has no data-set file in it.
  struct stat st;
  if (::fstatat(m_parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return fail(m_target + ": cannot be replaced: " + std::strerror(errno));
    if (::renameat2(m_parent, temp, m_parent, name, RENAME_NOREPLACE) == 0) {
      m_committed = true;
      return true;
    }
    if (errno != EEXIST) return fail(m_target + ": cannot be created: " + std::strerror(errno));
    if (::fstatat(m_parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      return fail(m_target + ": cannot be replaced: " + std::strerror(errno));
  }
  const std::string replaced = m_target + ": replaced while the build ran by ";
  if (S_ISLNK(st.st_mode)) return fail(replaced + "a link; left as it is, nothing written");
  if (!S_ISDIR(st.st_mode)) return fail(replaced + "something that is not a folder; left as it is, nothing written");
  const bool same = st.st_dev == m_dev && st.st_ino == m_ino;
  if (m_hadTarget && !same) return fail(replaced + "another folder; left as it is, nothing written");
  if (!m_hadTarget) {
    struct stat now;
    const int made = OpenFolderAt(m_parent, m_name, now);
    bool holdsData = made < 0;
    if (made >= 0) {
      for (const std::string& n : Names(made)) holdsData = holdsData || IsDataSetName(n);
      ::close(made);
    }
    if (holdsData) return fail(replaced + "a folder holding data-set files; left as it is, nothing written");
    m_dev = st.st_dev;
    m_ino = st.st_ino;
  }
  // Swap the two folders in one step; the earlier folder ends up in the
  // temporary folder's place and is cleared there, once it is known to be the
  // folder checked above (else the swap is undone).
  if (::renameat2(m_parent, temp, m_parent, name, RENAME_EXCHANGE) == 0) {
    struct stat oldSt;
    const int old = OpenFolderAt(m_parent, m_tempName, oldSt);
    if (old < 0 || oldSt.st_dev != m_dev || oldSt.st_ino != m_ino) {
      if (old >= 0) ::close(old);
      ::renameat2(m_parent, temp, m_parent, name, RENAME_EXCHANGE);
      return fail(replaced + "something else during the exchange; left as it is, nothing written");
    }
    m_committed = true;
    // Held while it is cleared, so that no other build takes it for a leftover.
    ::flock(old, LOCK_EX | LOCK_NB);
    ClearOldFolder(m_parent, old, m_tempName, m_lock, m_target, warnings);
    ::close(old);
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return fail(m_target + ": cannot be replaced: " + std::strerror(errno));
  // File systems without an exchange: move the earlier folder aside first.
  const std::string aside = m_tempName + ".old";
  if (::renameat(m_parent, name, m_parent, aside.c_str()) != 0)
    return fail(m_target + ": cannot be replaced: " + std::strerror(errno));
  struct stat oldSt;
  const int old = OpenFolderAt(m_parent, aside, oldSt);
  if (old < 0 || oldSt.st_dev != m_dev || oldSt.st_ino != m_ino) {
    if (old >= 0) ::close(old);
    ::renameat(m_parent, aside.c_str(), m_parent, name);
    return fail(replaced + "something else while it was moved aside; left as it is, nothing written");
  }
  if (::renameat(m_parent, temp, m_parent, name) != 0) {
    const int saved = errno;
    ::close(old);
    ::renameat(m_parent, aside.c_str(), m_parent, name);
    return fail(m_target + ": cannot be replaced: " + std::strerror(saved));
  }
  m_committed = true;
  ClearOldFolder(m_parent, old, aside, m_lock, m_target, warnings);
  ::close(old);
  return true;
}

}  // namespace tenseki::builder
