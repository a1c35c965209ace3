#include "builder/outdir.h"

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

// Empties the folder that held the earlier data set, now at `old`: its data-set
// files are removed; anything else moves into `target` (the new data set's
// folder) under its own name. What cannot move (its name is taken there) stays,
// and the old folder is then kept beside the target as "<target>.kept-N".
// Nothing but data-set files is ever deleted.
void ClearOldFolder(const std::string& old, const std::string& target, std::vector<std::string>* warnings) {
  auto warn = [&](const std::string& what) {
    if (warnings) warnings->push_back(what);
  };
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(old, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string from = old + "/" + name, to = target + "/" + name;
    if (IsDataSetName(name) && fs::is_regular_file(fs::symlink_status(from, ec))) {
      ::unlink(from.c_str());
      continue;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      warn(to + ": not a data-set file (saved while the build ran); kept in the new data set's folder");
  }
  if (::rmdir(old.c_str()) == 0) return;
  // Something could not move: keep the old folder under a name of its own.
  for (int n = 1; n < 1000; ++n) {
    const std::string kept = target + ".kept-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, old.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    for (const auto& entry : fs::directory_iterator(kept, ec))
      warn(target + "/" + entry.path().filename().string() +
           ": not a data-set file (saved while the build ran) and its name is taken; kept as " +
           entry.path().string());
    return;
  }
  for (const auto& entry : fs::directory_iterator(old, ec))
    warn(target + "/" + entry.path().filename().string() + ": not a data-set file; kept as " +
         entry.path().string());
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (!m_temp.empty() && !m_committed) {
    std::error_code ec;
    fs::remove_all(m_temp, ec);
  }
  if (m_lock >= 0) ::close(m_lock);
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
  // Without a lock (a file system without flock) no build takes it for a
  // leftover either, as none can lock it.
  m_lock = LockFolder(m_temp);
  return true;
}

bool OutputFolder::Commit(std::string* error, std::vector<std::string>* warnings) {
  if (m_temp.empty() || m_committed) {
    if (error) *error = "output folder not prepared";
    return false;
  }
  // A target made while the build ran is swapped like an earlier data set
  // (a plain rename would replace an empty folder).
  if (::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) == 0) {
    m_committed = true;
    return true;
  }
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) {
    if (error) *error = m_target + ": cannot be created: " + std::strerror(errno);
    return false;
  }
  // Swap the two folders in one step; the earlier data set ends up in the
  // temporary folder's place and is cleared there.
  if (::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) == 0) {
    m_committed = true;
    // Held while it is cleared, so that no other build takes it for a leftover.
    const int old = LockFolder(m_temp);
    ClearOldFolder(m_temp, m_target, warnings);
    if (old >= 0) ::close(old);
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    if (error) *error = m_target + ": cannot be replaced: " + std::strerror(errno);
    return false;
  }
  // File systems without an exchange: move the earlier folder aside first.
  std::string aside = m_temp + ".old";
  if (::rename(m_target.c_str(), aside.c_str()) != 0) {
    if (errno == ENOENT && ::rename(m_temp.c_str(), m_target.c_str()) == 0) {
      m_committed = true;
      return true;
    }
    if (error) *error = m_target + ": cannot be replaced: " + std::strerror(errno);
    return false;
  }
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    int saved = errno;
    ::rename(aside.c_str(), m_target.c_str());
    if (error) *error = m_target + ": cannot be replaced: " + std::strerror(saved);
    return false;
  }
  m_committed = true;
  ClearOldFolder(aside, m_target, warnings);
  return true;
}

}  // namespace tenseki::builder
