// tenseki-cli verify (builder/verify.cpp) over the sample data set with one
// file damaged: byte 0 picks the file (store directory, store content, whole
// index header or postings, variant file, catalogue), byte 1 how (0: the rest
// replaces the file; 1: the rest is written over it at the offset in bytes
// 2..5, modulo its length + 1; 2: the file is cut at that offset, then
// written over there). Verify must end with a report, never crash; the intact
// set passes, and problems stay within the limit asked for.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/verify.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/sample.h"
#include "platform/os/file.h"

using namespace tenseki;

namespace {

// The sample data set, written once, and what verify reports on it intact.
struct Sample {
  std::string folder;
  std::vector<std::string> baseline;
};

const Sample& TheSample() {
  static const Sample sample = [] {
    Sample s;
    s.folder = platform::JoinPath(fuzz::ScratchDir(), "verify");
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    std::string error;
    if (!sample::WriteSampleDataSet(s.folder, &error)) std::abort();
    s.baseline = builder::VerifyDataSet(s.folder, 20).problems;
    return s;
  }();
  return sample;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessages();
  if (size < 6) return 0;
  const std::string& folder = TheSample().folder;
  const sample::FileKind kind = sample::kAllFileKinds[data[0] % 6];
  const std::string path = platform::JoinPath(folder, sample::FileName(kind));
  std::string original;
  if (!platform::ReadWholeFile(path, original)) std::abort();
  uint32_t offset;
  std::memcpy(&offset, data + 2, 4);
  offset %= original.size() + 1;
  const std::string bytes(reinterpret_cast<const char*>(data) + 6, size - 6);
  std::string damaged = original;
  switch (data[1] % 3) {
    case 0: damaged = bytes; break;
    case 2: damaged.resize(offset); [[fallthrough]];
    case 1:
      if (damaged.size() < offset + bytes.size()) damaged.resize(offset + bytes.size());
      damaged.replace(offset, bytes.size(), bytes);
      break;
  }
  fuzz::WriteFileBytes(path, damaged);
  const builder::VerifyReport report = builder::VerifyDataSet(folder, 20);
  fuzz::WriteFileBytes(path, original);
  if (report.problems.size() > 21) std::abort();
  if (damaged == original && report.problems != TheSample().baseline) std::abort();
  for (const std::string& p : report.problems)
    if (p.empty() || p.find('\n') != std::string::npos) std::abort();
  return 0;
}
