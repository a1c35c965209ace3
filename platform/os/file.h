// Thin wrappers over the OS file and mapping calls used by the library core.
// No Qt here: the core depends on the standard library and these calls only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tenseki::platform {

// Raised by File::Read/Seek when the OS reports an error (not on end of file).
class FileException : public std::runtime_error {
 public:
  explicit FileException(const std::string& what) : std::runtime_error(what) {}
};

// A file opened for reading, owned; closed by Close or the destructor.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Opens an existing regular file for reading; false when it cannot be opened
  // or is something else (a folder, FIFO, device or socket). Never blocks.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  // Length in bytes; throws FileException on error.
  uint64_t Size() const;
  // Moves the read position; throws FileException on error.
  void Seek(uint64_t offset);
  // Reads up to n bytes at the position; returns the number read (short only at
  // end of file); throws FileException on error.
  size_t Read(void* buf, size_t n);
  // Reads n bytes at offset; true only when all n bytes were read.
  bool ReadAt(uint64_t offset, void* buf, size_t n);

 private:
  int m_fd = -1;
  std::string m_path;
};

// A read-only mapping of a whole file; unmapped by Unmap or the destructor.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole file; an empty file maps to a null view of size 0 and succeeds.
  // Only regular files map; opening never blocks. The file stays open while mapped.
  bool Map(const std::string& path);
  void Unmap();
  const uint8_t* Data() const { return m_data; }
  uint64_t Size() const { return m_size; }
  bool IsMapped() const { return m_mapped; }
  // True when the mapped file is now shorter than its mapping (cut in place
  // while mapped): reading the pages past its end would raise SIGBUS. A file
  // replaced by a rename is another file; the mapping keeps the old one whole.
  bool Shrunk() const;

 private:
  const uint8_t* m_data = nullptr;
  uint64_t m_size = 0;
  int m_fd = -1;
  bool m_mapped = false;
};

// Reads a whole file into a string; false when it cannot be opened or read, or
// holds more than maxSize bytes (nothing is read then). `why` gets the reason.
bool ReadWholeFile(const std::string& path, std::string& out, uint64_t maxSize = UINT64_MAX,
                   std::string* why = nullptr);

// Writes bytes to path whole or not at all: into a new file beside it
// ("<path>.tmp-XXXXXX"), written in chunks of `chunk` bytes with every error
// checked (a full disk included), synced, closed and renamed over path (a
// link at path is replaced, not followed; an existing file's mode is kept).
// On failure the temporary file is removed, path is as it was, and `why` gets
// the system's reason. afterChunk (tests) runs after each chunk with the bytes
// written so far.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why = nullptr,
                         const std::function<void(size_t written)>& afterChunk = {}, size_t chunk = 64 << 10);

// The reason FileProblem gives for a path where nothing exists.
inline constexpr const char* kNoSuchFile = "no such file";
// Why `path` cannot serve as a data file, without opening it: "" for a regular
// file (which may still be unreadable), kNoSuchFile, or another short reason.
std::string FileProblem(const std::string& path);

// Joins a folder and a file name with the path separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// Fault injection for tests: makes the Nth call (1-based) of the given kind fail,
// once or from then on. Counting starts when armed; Disarm() resets it.
enum class FaultKind { Open, Read, Map };
void ArmFault(FaultKind kind, int nth, bool persistent);
void DisarmFaults();
bool ShouldFail(FaultKind kind);
// Calls of that kind counted since it was armed (0 when it is not armed).
int FaultCalls(FaultKind kind);

}  // namespace tenseki::platform
