#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tenseki::platform {

namespace {

struct Fault {
  int nth = 0;  // 0: not armed
  int count = 0;
  bool persistent = false;
};
Fault g_faults[3];

std::string Describe(const std::string& path, const char* op) {
  return path + ": " + op + " failed: " + std::strerror(errno);
}

}  // namespace

void ArmFault(FaultKind kind, int nth, bool persistent) {
  Fault& f = g_faults[static_cast<int>(kind)];
  f.nth = nth;
  f.count = 0;
  f.persistent = persistent;
}

void DisarmFaults() {
  for (Fault& f : g_faults) f = Fault{};
}

bool ShouldFail(FaultKind kind) {
  Fault& f = g_faults[static_cast<int>(kind)];
  if (f.nth <= 0) return false;
  ++f.count;
  return f.persistent ? f.count >= f.nth : f.count == f.nth;
}

int FaultCalls(FaultKind kind) { return g_faults[static_cast<int>(kind)].count; }

File::~File() { Close(); }

File::File(File&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
  other.m_fd = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = other.m_fd;
    m_path = std::move(other.m_path);
    other.m_fd = -1;
  }
  return *this;
}

bool File::Open(const std::string& path) {
  Close();
  if (ShouldFail(FaultKind::Open)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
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
    ssize_t r = ::pread(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

MappedFile::~MappedFile() { Unmap(); }

bool MappedFile::Map(const std::string& path) {
  Unmap();
  if (ShouldFail(FaultKind::Map)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    m_data = static_cast<const uint8_t*>(p);
  }
  ::close(fd);
  m_size = size;
  m_mapped = true;
  return true;
}

void MappedFile::Unmap() {
  if (m_data) ::munmap(const_cast<uint8_t*>(m_data), m_size);
  m_data = nullptr;
  m_size = 0;
  m_mapped = false;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  File f;
  if (!f.Open(path)) return false;
  try {
    uint64_t size = f.Size();
    out.resize(size);
    size_t n = size ? f.Read(out.data(), size) : 0;
    out.resize(n);
  } catch (const FileException&) {
    return false;
  }
  return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace tenseki::platform
