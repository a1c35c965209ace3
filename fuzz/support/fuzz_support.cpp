/*
 * Supplies the helpers that the fuzz targets share. It provides a per-process scratch folder, a
 * file writer that aborts on failure, and splitting of one input into parts. It converts between
 * bytes and little-endian UTF-16, and it runs and checks a CIndex search. Setup failures abort
 * instead of returning, so the fuzzer reports them as crashes. CheckHits reads the index's hit
 * lists, so it must follow a Search made with the same flags.
 */
#include "fuzz/support/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tenseki::fuzz {

namespace {

// Uses /dev/shm only when it is a directory this process can write to, and otherwise the system
// temporary directory. mkdtemp replaces the trailing XXXXXX in place, which is why it gets the
// string's writable buffer.
std::string MakeScratch() {
  std::string base = "/dev/shm";
  struct stat st;
  if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(base.c_str(), W_OK) != 0)
    base = std::filesystem::temp_directory_path().string();
  std::string tmpl = base + "/tenseki-fuzz-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return tmpl;
}

struct Scratch {
  std::string path = MakeScratch();
  ~Scratch() {
    std::error_code ec;
    // Uses the error_code overload, so a failed removal during exit is ignored rather than thrown.
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& ScratchDir() {
  // A function-local static, so the folder is made on the first call and removed when static
  // objects are destroyed at exit.
  static Scratch scratch;
  return scratch.path;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::perror(path.c_str());
    std::abort();
  }
  size_t done = 0;
  while (done < bytes.size()) {
    // write may store fewer bytes than asked, so the loop resumes at the first unwritten byte. A
    // return of 0 counts as failure, which keeps the loop from spinning forever.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      std::perror(path.c_str());
      std::abort();
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// The views point into data, so they are valid only while the caller's buffer lives. For example,
// input "a\n@@\nb\n@@\nc" with parts 2 gives "a" and "b\n@@\nc"; input "a" with parts 3 gives "a",
// "", "".
std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, size_t parts) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    out.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  out.push_back(rest);
  out.resize(parts);
  return out;
}

std::u16string Utf16FromBytes(std::string_view bytes) {
  // The unit count is rounded down. For example, bytes 41 00 42 give just u"A".
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                   static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return out;
}

std::string BytesFromUtf16(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += kPartSeparator;
    out += parts[i];
  }
  return out;
}

}  // namespace tenseki::fuzz

#include <algorithm>

#include "core/index.h"
#include "platform/os/message.h"

namespace tenseki::fuzz {
void QuietMessages() {
  // The lambda runs once, on the first call, so later calls cost only a check of the static.
  static bool done = [] {
    platform::SetMessageHandler([](std::string_view) {});
    return true;
  }();
  (void)done;
}

void Search(CIndex& index, std::u16string& query, uint8_t flags) {
  const bool count = flags & 2, variants = flags & 4;
  if (flags & 1)
    index.OrSearch(query, count, variants);
  else
    index.AndSearch(query, count, variants);
}

void CheckHits(const CIndex& index, uint8_t flags, uint32_t records) {
  const auto& hits = index.GetHitRecords();
  const auto& counts = index.GetHitCounts();
  // With the count bit set there must be one count per hit; without it the count list must be
  // empty.
  if (flags & 2 ? counts.size() != hits.size() : !counts.empty()) std::abort();
  std::vector<uint32_t> sorted(hits);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) std::abort();
  if (!sorted.empty() && sorted.back() >= records) std::abort();
  // Only "and" results must already be ascending; the order of "or" results is not checked.
  if (!(flags & 1) && sorted != hits) std::abort();
  for (uint32_t c : counts)
    if (c == 0) std::abort();
}
}  // namespace tenseki::fuzz
