// CFileList: the book store. Reads the directory file "<name>-fl.h" and the
// scrambled content file "<name>-fl.cnt"; never writes. Not thread-safe.
// Records read in ascending order come from a window read ahead of them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/codeconverter.h"
#include "platform/os/file.h"

// The one-byte key every content byte is XORed with; fixed at build time.
#ifndef TENSEKI_SCRAMBLE_KEY
#define TENSEKI_SCRAMBLE_KEY 0xA5
#endif
constexpr uint8_t kScrambleKey = static_cast<uint8_t>(TENSEKI_SCRAMBLE_KEY);

constexpr uint32_t kStoreHeaderSize = 268;  // count, name size, 260-byte text
constexpr uint32_t kMaxNameSize = 260;

// Page number carried by a record name: the decimal number between the last
// backslash and the last dot after it (atoi-style). False when there is none.
bool PageNumberFromName(const char* name, size_t len, int32_t& page);

// Reads of one file at given offsets; a read that follows the previous one
// closely fills a window ahead of it, which serves the reads after it, so a
// store read in record order makes one system call per window, not per record.
class CReadAhead {
 public:
  // Reads n bytes at offset of `file`, which holds `size` bytes; false when
  // the system read fails (a window read that fails is tried again as a plain
  // read, so the answer is the one a plain read gives).
  explicit CReadAhead(uint64_t window) : m_size(window) {}
  bool ReadAt(tenseki::platform::File& file, uint64_t size, uint64_t offset, uint8_t* buffer, size_t n);
  void Reset();

 private:
  static constexpr uint64_t kNear = 16 * 1024;  // how far past the last read counts as following it
  uint64_t m_size;                              // bytes read ahead
  ByteString m_window;
  uint64_t m_windowAt = 0;
  uint64_t m_lastEnd = UINT64_MAX;
};

class CFileList {
 public:
  CFileList();
  virtual ~CFileList();
  CFileList(const CFileList&) = delete;
  CFileList& operator=(const CFileList&) = delete;

  // Opens folder/name-fl.h and folder/name-fl.cnt; false when either cannot be
  // opened or the directory is shorter than its header or names a size of 0 or over 260.
  bool Open(const std::string& folder, const std::string& name);
  void Close();
  bool IsOpen() const { return m_bOpen; }

  // False when closed, when the record has no complete directory entry, or when
  // its end/size lie outside the content file. Read errors of the OS raise
  // platform::FileException.
  bool GetRecordSize(uint32_t record, uint32_t& size);
  // Copies the record's unscrambled bytes into buffer (at least size bytes).
  bool ReadRecord(uint32_t record, uint8_t* buffer);
  // First record from start on whose name carries the page number. On failure the
  // out value is the last record examined (start - 1 when none was).
  bool FindRecord(uint32_t start, int32_t page, uint32_t& record);
  uint32_t GetHeaderCount() const { return m_nHeaderCount; }

  // Extensions for the tools and the renderer.
  uint32_t GetRecordCount() const { return m_nRecords; }
  uint32_t GetNameSize() const { return m_nNameSize; }
  uint64_t GetContentSize() const { return m_nContentSize; }
  const uint8_t* GetHeaderText() const { return m_headerText; }
  // Reads the record's name field (up to its NUL) and content, unscrambled.
  bool ReadRecordEntry(uint32_t record, std::string* name, ByteString* content);
  // The record's page and the page number its name carries (0 when none);
  // false when closed or the record cannot be read.
  bool ReadPage(int32_t record, ByteString& page, int32_t& pageNumber);

 private:
  bool ReadEntry(uint32_t record, uint32_t& end, uint32_t& size);
  // Reads and unscrambles the `size` bytes that end at `end` (checked by the caller).
  bool ReadContent(uint32_t end, uint32_t size, uint8_t* buffer);

  uint32_t m_nHeaderCount = 0;
  uint8_t m_headerText[260] = {};
  bool m_bOpen = false;
  uint32_t m_nNameSize = 100;
  tenseki::platform::File m_fileDirectory;
  tenseki::platform::File m_fileContent;
  uint64_t m_nDirectorySize = 0;
  uint64_t m_nContentSize = 0;
  uint32_t m_nRecords = 0;
  // A window a little larger than what a thread's share of table rows reads.
  CReadAhead m_directoryAhead{8 * 1024}, m_contentAhead{64 * 1024};
};
