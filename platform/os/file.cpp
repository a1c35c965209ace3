/*
 * Wraps POSIX descriptors for reading, mapping and all-or-nothing writing of files. File and
 * MappedFile each own one descriptor, which is closed on Close, Unmap, destruction or a move away.
 * Both open through OpenRegular, so only regular files get in and a FIFO cannot block the open.
 * Open, Read, ReadAt and Map first ask ShouldFail, so a test can use ArmFault to make the Nth call
 * of a kind fail.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace tenseki::platform {

namespace {

// Atomic: a test arms a fault that a thread of the program's then meets.
struct Fault {
  std::atomic<int> nth{0};  // 0: not armed
  std::atomic<int> count{0};
  std::atomic<bool> persistent{false};
};
Fault g_faults[3];

std::string Describe(const std::string& path, const char* op) {
  // Must run before anything else changes errno, since strerror reads it here.
  return path + ": " + op + " failed: " + std::strerror(errno);
}

}  // namespace

void ArmFault(FaultKind kind, int nth, bool persistent) {
  Fault& f = g_faults[static_cast<int>(kind)];
  // nth is cleared first, so a concurrent ShouldFail sees the slot unarmed while count and
  // persistent change.
  f.nth = 0;
  f.count = 0;
  f.persistent = persistent;
  f.nth = nth;  // last: armed once the rest is set
}

void DisarmFaults() {
  for (Fault& f : g_faults) {
    f.nth = 0;
    f.count = 0;
    f.persistent = false;
  }
}

bool ShouldFail(FaultKind kind) {
  Fault& f = g_faults[static_cast<int>(kind)];
  const int nth = f.nth;
  if (nth <= 0) return false;
  const int count = ++f.count;
  // With nth 3, a one-time fault fails only the third call, while a persistent one fails the third
  // and every later call.
  return f.persistent ? count >= nth : count == nth;
}

int FaultCalls(FaultKind kind) { return g_faults[static_cast<int>(kind)].count; }

File::~File() { Close(); }

File::File(File&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
  other.m_fd = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Closing first releases this object's own descriptor; the self check keeps it from closing
    // the one it is about to take.
    Close();
    m_fd = other.m_fd;
    m_path = std::move(other.m_path);
    other.m_fd = -1;
  }
  return *this;
}

namespace {

// Opens path read-only for a data file: O_NONBLOCK so that a FIFO in its place
// cannot stall the open, then anything but a regular file is refused. Returns
// the descriptor (blocking again) or -1.
int OpenRegular(const std::string& path, struct stat& st) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK is cleared again so later reads block normally; any failure here closes the
  // descriptor so none leaks.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool File::Open(const std::string& path) {
  // The old descriptor goes first, so a failed Open leaves the object closed instead of on the
  // previous file.
  Close();
  if (ShouldFail(FaultKind::Open)) return false;
  struct stat st;
  int fd = OpenRegular(path, st);
  if (fd < 0) return false;
  m_fd = fd;
  m_path = path;
  return true;
}

void File::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

uint64_t File::Size() const {
  struct stat st;
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) throw FileException(Describe(m_path, "stat"));
  return static_cast<uint64_t>(st.st_size);
}

void File::Seek(uint64_t offset) {
  if (m_fd < 0 || ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
    throw FileException(Describe(m_path, "seek"));
}

size_t File::Read(void* buf, size_t n) {
  if (m_fd < 0) throw FileException(m_path + ": read on a closed file");
  if (ShouldFail(FaultKind::Read)) {
    errno = EIO;
    throw FileException(Describe(m_path, "read"));
  }
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buf);
  while (done < n) {
    ssize_t r = ::read(m_fd, p + done, n - done);
    if (r < 0) {
      // A signal during read retries; 0 bytes means end of file and ends the loop with a short
      // count.
      if (errno == EINTR) continue;
      throw FileException(Describe(m_path, "read"));
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

bool File::ReadAt(uint64_t offset, void* buf, size_t n) {
  if (m_fd < 0) return false;
  if (ShouldFail(FaultKind::Read)) return false;
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buf);
  while (done < n) {
    // pread leaves the file position untouched, so ReadAt does not disturb Read and Seek.
    ssize_t r = ::pread(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // End of file before n bytes is a failure here, unlike in Read.
    if (r == 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

MappedFile::~MappedFile() { Unmap(); }

bool MappedFile::Map(const std::string& path) {
  Unmap();
  if (ShouldFail(FaultKind::Map)) return false;
  struct stat st;
  int fd = OpenRegular(path, st);
  if (fd < 0) return false;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  // mmap rejects a zero length, so an empty file keeps m_data null yet still counts as mapped.
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    m_data = static_cast<const uint8_t*>(p);
  }
  m_fd = fd;
  m_size = size;
  m_mapped = true;
  return true;
}

bool MappedFile::Shrunk() const {
  struct stat st;
  if (m_fd < 0) return false;
  // A failing fstat is reported as shrunk, so callers stop reading the mapping.
  if (::fstat(m_fd, &st) != 0) return true;
  return static_cast<uint64_t>(st.st_size) < m_size;
}

void MappedFile::Unmap() {
  if (m_data) ::munmap(const_cast<uint8_t*>(m_data), m_size);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_data = nullptr;
  m_size = 0;
  m_mapped = false;
}

bool ReadWholeFile(const std::string& path, std::string& out, uint64_t maxSize, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  File f;
  if (!f.Open(path)) {
    const std::string problem = FileProblem(path);
    return fail(problem.empty() ? "cannot be opened" : problem);
  }
  try {
    uint64_t size = f.Size();
    // The size is checked before anything is read, so an oversized file leaves out untouched.
    if (size > maxSize) return fail("larger than " + std::to_string(maxSize) + " bytes");
    out.resize(size);
    size_t n = size ? f.Read(out.data(), size) : 0;
    // The file may have shrunk since Size, so out is cut to what Read returned.
    out.resize(n);
  } catch (const FileException&) {
    return fail("cannot be read");
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why,
                         const std::function<void(size_t)>& afterChunk, size_t chunk) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // A fresh name beside the file (same file system, so the rename is atomic);
  // created with 0666 so the umask decides, as for any new file.
  std::string temp;
  int fd = -1;
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The seed comes from the process id and a stack address; each attempt steps the generator and
  // takes six of the 62 characters in kLetters.
  uint64_t seed = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(&temp);
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp-";
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull + static_cast<uint64_t>(attempt);
      temp += kLetters[(seed >> 33) % 62];
    }
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // With O_EXCL a taken name fails with EEXIST, which only moves on to another name; any other
    // error ends the write.
    if (fd < 0 && errno != EEXIST) return fail(std::strerror(errno));
  }
  if (fd < 0) return fail("no free temporary name");
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::strerror(error));
  };
  struct stat st;
  // The replaced file's permission bits move to the new file; a new path keeps 0666 less the
  // umask.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t end = std::min(bytes.size(), done + std::max<size_t>(1, chunk));
    while (done < end) {
      const ssize_t n = ::write(fd, bytes.data() + done, end - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return abandon(n < 0 ? errno : ENOSPC);
      done += static_cast<size_t>(n);
    }
    if (afterChunk) afterChunk(done);
  }
  // Sync and close come before the rename, so path switches to the new file only after all its
  // bytes were written and flushed.
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(std::strerror(error));
  }
  // After a failed rename the temporary file is removed and path is left as it was.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(std::strerror(error));
  }
  return true;
}

std::string FileProblem(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? kNoSuchFile : std::strerror(errno);
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "a folder, not a file";
  return "not a regular file (a FIFO, device or socket)";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // A folder ending in '/' gets no second separator: "a/" with "b" gives "a/b", as "a" with "b"
  // does.
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace tenseki::platform
