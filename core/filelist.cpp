/*
 * Reads a book store made of two files. The directory file holds a 268-byte header, then
 * fixed-size entries: a name field of m_nNameSize bytes followed by a little-endian end offset and
 * size. The content file holds records whose bytes are XORed with a one-byte key. Open reads the
 * header and works out the record count. Entries are then read through m_directoryAhead, and
 * content is read and unscrambled through m_contentAhead. FindRecord scans names in chunks for the
 * page number that PageNumberFromName parses. Close resets both read-ahead windows, so a reopened
 * store starts with no cached bytes.
 */
#include "core/filelist.h"

#include <algorithm>
#include <cstring>

using tenseki::platform::FileException;
using tenseki::platform::JoinPath;

namespace {

// Builds the value from bytes, so the result is the same on any host byte order.
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool PageNumberFromName(const char* name, size_t len, int32_t& page) {
  // The name field can end at a NUL before len; the scan stops there. For "a\\12.txt" the last
  // backslash is at index 1, the last dot after it at index 4, and the page is 12.
  const char* end = static_cast<const char*>(std::memchr(name, 0, len));
  if (!end) end = name + len;
  const char* slash = nullptr;
  for (const char* p = name; p < end; ++p)
    if (*p == '\\') slash = p;
  if (!slash) return false;
  const char* dot = nullptr;
  for (const char* p = slash + 1; p < end; ++p)
    if (*p == '.') dot = p;
  if (!dot) return false;
  // atoi over at most 11 bytes: white space, a sign, then digits.
  const char* p = slash + 1;
  // Only up to 11 bytes after the backslash are read. "\\123456789012.x" therefore parses as
  // 12345678901.
  const char* stop = std::min(dot, p + 11);
  while (p < stop && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < stop && (*p == '+' || *p == '-')) negative = (*p++ == '-');
  int64_t value = 0;
  while (p < stop && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  // A name with a backslash and a dot but no digits still returns true, with page 0.
  if (negative) value = -value;
  // Keeps the low 32 bits, so 12345678901 becomes -539222987.
  page = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
  return true;
}

bool CReadAhead::ReadAt(tenseki::platform::File& file, uint64_t size, uint64_t offset, uint8_t* buffer,
                        size_t n) {
  const uint64_t end = offset + n;
  // The whole request lies inside the cached window and is copied without a system read.
  if (offset >= m_windowAt && end <= m_windowAt + m_window.size()) {
    std::memcpy(buffer, m_window.data() + (offset - m_windowAt), n);
    m_lastEnd = end;
    return true;
  }
  // A read follows when it starts at, or up to kNear bytes past, the previous end. After Reset
  // m_lastEnd is UINT64_MAX, so the first read never follows.
  const bool follows = m_lastEnd != UINT64_MAX && offset >= m_lastEnd && offset - m_lastEnd <= kNear;
  m_lastEnd = end;
  if (follows && end <= size) {
    // For offset 1000, n 8, m_size 8192 and size 5000, the window covers 4000 bytes. It is never
    // shorter than n, because end <= size.
    const uint64_t windowEnd = std::min(size, std::max(end, offset + m_size));
    m_window.resize(windowEnd - offset);
    if (file.ReadAt(offset, m_window.data(), m_window.size())) {
      m_windowAt = offset;
      std::memcpy(buffer, m_window.data(), n);
      return true;
    }
    // A failed window read leaves no window, and the request falls back to a plain read.
    m_window.clear();
  }
  return file.ReadAt(offset, buffer, n);
}

void CReadAhead::Reset() {
  m_window.clear();
  m_windowAt = 0;
  m_lastEnd = UINT64_MAX;
}

CFileList::CFileList() = default;

CFileList::~CFileList() { Close(); }

bool CFileList::Open(const std::string& folder, const std::string& name) {
  Close();
  if (!m_fileDirectory.Open(JoinPath(folder, name + "-fl.h"))) return false;
  if (!m_fileContent.Open(JoinPath(folder, name + "-fl.cnt"))) return false;
  try {
    m_nDirectorySize = m_fileDirectory.Size();
    m_nContentSize = m_fileContent.Size();
    uint8_t head[kStoreHeaderSize];
    if (m_nDirectorySize < kStoreHeaderSize || !m_fileDirectory.ReadAt(0, head, sizeof head)) {
      Close();
      return false;
    }
    m_nHeaderCount = Le32(head);
    m_nNameSize = Le32(head + 4);
    std::memcpy(m_headerText, head + 8, sizeof m_headerText);
  } catch (const FileException&) {
    Close();
    return false;
  }
  // A name holds at least its NUL: a name size of 0 is no directory (a header
  // overwritten with zeros, say), whose entries would be read as empty pages.
  if (m_nNameSize == 0 || m_nNameSize > kMaxNameSize) {
    Close();
    return false;
  }
  // A trailing partial entry is ignored. With a directory of 1268 bytes and a name size of 100,
  // (1268-268)/108 gives 9 records.
  uint64_t entries = (m_nDirectorySize - kStoreHeaderSize) / (m_nNameSize + 8ull);
  m_nRecords = static_cast<uint32_t>(std::min<uint64_t>(entries, UINT32_MAX));
  m_bOpen = true;
  return true;
}

void CFileList::Close() {
  m_fileDirectory.Close();
  m_fileContent.Close();
  m_directoryAhead.Reset();
  m_contentAhead.Reset();
  m_bOpen = false;
  m_nRecords = 0;
  m_nDirectorySize = m_nContentSize = 0;
}

bool CFileList::ReadEntry(uint32_t record, uint32_t& end, uint32_t& size) {
  if (!m_bOpen || record >= m_nRecords) return false;
  uint8_t buf[8];
  // Skips the entry's name field to reach its end/size pair.
  uint64_t at = kStoreHeaderSize + uint64_t{record} * (m_nNameSize + 8ull) + m_nNameSize;
  if (!m_directoryAhead.ReadAt(m_fileDirectory, m_nDirectorySize, at, buf, 8))
    throw FileException("directory read failed");
  end = Le32(buf);
  size = Le32(buf + 4);
  return true;
}

bool CFileList::GetRecordSize(uint32_t record, uint32_t& size) {
  uint32_t end, n;
  if (!ReadEntry(record, end, n)) return false;
  // A size the content file cannot hold is no size: callers allocate by it.
  if (n > end || end > m_nContentSize) return false;
  size = n;
  return true;
}

bool CFileList::ReadContent(uint32_t end, uint32_t size, uint8_t* buffer) {
  if (size == 0) return true;
  if (!m_contentAhead.ReadAt(m_fileContent, m_nContentSize, end - size, buffer, size))
    throw FileException("content read failed");
  // Eight bytes at a time, then the rest.
  uint64_t key8;
  // The key is repeated in all 8 bytes, so XORing a word equals XORing each byte.
  std::memset(&key8, kScrambleKey, sizeof key8);
  uint32_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, buffer + i, 8);
    word ^= key8;
    std::memcpy(buffer + i, &word, 8);
  }
  for (; i < size; ++i) buffer[i] ^= kScrambleKey;
  return true;
}

bool CFileList::ReadRecord(uint32_t record, uint8_t* buffer) {
  uint32_t end, size;
  if (!ReadEntry(record, end, size)) return false;
  if (size > end || end > m_nContentSize) return false;  // outside the content file
  return ReadContent(end, size, buffer);
}

bool CFileList::ReadRecordEntry(uint32_t record, std::string* name, ByteString* content) {
  if (!m_bOpen || record >= m_nRecords) return false;
  // The directory entry in one read: the name (when wanted), then end and size.
  uint8_t entry[kMaxNameSize + 8];
  // When the name is not wanted, its bytes are skipped and only the 8-byte pair is read.
  const uint32_t skip = name ? 0 : m_nNameSize;
  const uint64_t at = kStoreHeaderSize + uint64_t{record} * (m_nNameSize + 8ull) + skip;
  if (!m_directoryAhead.ReadAt(m_fileDirectory, m_nDirectorySize, at, entry, m_nNameSize + 8 - skip))
    throw FileException("directory read failed");
  if (name) {
    const char* field = reinterpret_cast<const char*>(entry);
    name->assign(field, strnlen(field, m_nNameSize));
  }
  if (content) {
    const uint32_t end = Le32(entry + m_nNameSize - skip), size = Le32(entry + m_nNameSize - skip + 4);
    // A size the content file cannot hold is no size.
    if (size > end || end > m_nContentSize) return false;
    content->resize(size);
    ReadContent(end, size, content->data());
  }
  return true;
}

bool CFileList::FindRecord(uint32_t start, int32_t page, uint32_t& record) {
  if (!m_bOpen) return false;
  // When no record is examined, the out value stays start - 1; for start 0 this wraps to
  // UINT32_MAX.
  record = start - 1;
  const uint64_t stride = m_nNameSize + 8ull;
  // Entries are read in chunks; the result is the same as one read per entry.
  constexpr uint64_t kChunk = 1 << 16;
  std::vector<uint8_t> buf;
  uint64_t n = start;
  while (n < m_nRecords) {
    // Each read takes at least one entry. With a stride of 108, each 64 KiB read holds 606
    // entries. These reads bypass the read-ahead window.
    uint64_t count = std::min<uint64_t>(m_nRecords - n, std::max<uint64_t>(1, kChunk / stride));
    buf.resize(count * stride);
    if (!m_fileDirectory.ReadAt(kStoreHeaderSize + n * stride, buf.data(), buf.size()))
      return false;
    for (uint64_t i = 0; i < count; ++i) {
      record = static_cast<uint32_t>(n + i);
      int32_t p;
      if (PageNumberFromName(reinterpret_cast<const char*>(buf.data() + i * stride), m_nNameSize, p) &&
          p == page)
        return true;
    }
    n += count;
  }
  return false;
}

bool CFileList::ReadPage(int32_t record, ByteString& page, int32_t& pageNumber) {
  std::string name;
  if (!m_bOpen || record < 0 || !ReadRecordEntry(static_cast<uint32_t>(record), &name, &page)) return false;
  // A name with no page number still yields the page, with number 0.
  if (!PageNumberFromName(name.data(), name.size(), pageNumber)) pageNumber = 0;
  return true;
}
