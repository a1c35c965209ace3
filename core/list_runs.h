// Sorted runs of record lists (entries of record, then count, as in the pair
// file's lists) in a temporary file, merged back by key: lets the pair writer
// hold a bounded part of its slot lists and still write whole lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tenseki {

class ListRuns {
 public:
  // The runs go to the file at `path` (made when the first run begins,
  // removed when this goes).
  explicit ListRuns(std::string path = {}) : m_path(std::move(path)) {}
  ~ListRuns();
  ListRuns(const ListRuns&) = delete;
  ListRuns& operator=(const ListRuns&) = delete;

  // Starts a run. Within a run keys ascend; the runs come in record order (a
  // key's records in a later run all follow those of an earlier one).
  bool BeginRun(std::string* error);
  // Adds the list of `key`: `entries` entries, the last of them `last`, the
  // first record written in full.
  bool Add(uint64_t key, uint32_t entries, uint32_t last, const uint8_t* bytes, size_t n, std::string* error);
  size_t Runs() const { return m_starts.size(); }

  // Calls `fn` for each key, ascending, with its lists joined in run order as
  // one list (each later run's first record as a difference); stops when `fn`
  // returns false. False on a read error (with `error`) or when fn stopped.
  using Visit = std::function<bool(uint64_t key, uint32_t entries, const std::vector<uint8_t>& bytes)>;
  bool Merge(const Visit& fn, std::string* error);

 private:
  bool Fail(const char* what, std::string* error);
  std::string m_path;
  FILE* m_file = nullptr;
  std::vector<uint64_t> m_starts;  // offset of each run
  uint64_t m_end = 0;
};

}  // namespace tenseki
