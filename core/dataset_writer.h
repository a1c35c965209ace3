// One writer for a data set: records added in order go to the store and the
// three indexes; Finish writes the indexes, their pair files and the variant file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/page.h"
#include "core/pairs_writer.h"
#include "core/writer.h"

namespace tenseki {

class IndexedTextFile;

struct DataSetOptions {
  uint32_t nameSize = 32;
  std::string headerText;  // the store's header text; its count is the number of records
  PairOptions pairs;
  // Posting bytes each index writer holds before it moves them to a run file
  // in the data-set folder (0: all in memory). The files come out the same.
  size_t indexBudget = 0;
  // Bytes a pair writer may hold (the indexes' pair files are written one
  // after another): past it the pair lists are made in parts, the records
  // read back once per part, and the slot lists spill sorted runs to a file
  // beside the index (0: held whole). The files come out the same.
  size_t pairBudget = size_t{128} << 20;
  // Finish's steps, for a caller naming its stages: the records' texts read
  // back for the pair files (progress counts each record twice), then the
  // pair files written.
  enum class Step { ReadBack, PairFiles };
  std::function<void(Step)> step;
  std::function<void(uint64_t)> progress;  // units done in the current step
  // Asked every 1,024 records and after each AddRecords; true stops the
  // writer with "interrupted".
  std::function<bool()> interrupted;
};

class DataSetWriter {
 public:
  static constexpr uint32_t kNoRecord = UINT32_MAX;

  // Writes into `folder` (which exists); `groups` must outlive the writer.
  DataSetWriter(std::string folder, const std::vector<std::vector<uint32_t>>& groups,
                DataSetOptions options = {});
  ~DataSetWriter();
  DataSetWriter(const DataSetWriter&) = delete;
  DataSetWriter& operator=(const DataSetWriter&) = delete;

  bool Open(std::string* error);
  // Appends the next record (numbered from 0): the page number is the one its
  // name carries. The second form takes the page's text already extracted.
  bool AddRecord(const std::string& name, const ByteString& page, std::string* error);
  bool AddRecord(const std::string& name, const ByteString& page, const IndexedText& text,
                 std::string* error);
  // Appends several records (a volume's pages, extracted), the whole text's
  // index taking them on a second thread meanwhile.
  bool AddRecords(std::span<const std::string> names, std::span<const ByteString> pages,
                  std::span<const IndexedText> texts, std::string* error);
  // Writes the store's directory, the three indexes, their pair files (from
  // the records' indexed texts, kept in a file in the folder meanwhile) and,
  // with groups, the variant file.
  bool Finish(std::string* error);

  uint32_t Records() const { return m_records; }
  uint64_t Characters() const { return m_characters; }
  uint64_t NoteCharacters() const { return m_noteCharacters; }
  // After a failure: the record whose text an index or pair file refused (the
  // error then reads "record N: ..."), or kNoRecord when a file failed.
  uint32_t RefusedRecord() const { return m_refused; }

 private:
  bool Tick(std::string* error);
  // Record r to the store, the annotations' and main text's indexes and the
  // pair counts: all but the whole text's index.
  bool AddToTheRest(uint32_t r, const std::string& name, const ByteString& page, const IndexedText& text,
                    std::string* error);
  bool WritePairFiles(std::string* error);

  std::string m_folder;
  const std::vector<std::vector<uint32_t>>& m_groups;
  DataSetOptions m_options;
  VariantMap m_variants;
  BookStoreWriter m_store;
  // By kind (whole, notes, main); each index's lists go once it is written.
  std::unique_ptr<IndexWriter> m_indexes[3];
  std::vector<std::unique_ptr<PairWriter>> m_pairs;  // by kind, counted as records are added
  std::unique_ptr<IndexedTextFile> m_texts;  // the records' texts for the pair files
  IndexedText m_text;                   // scratch
  uint32_t m_records = 0;
  uint64_t m_characters = 0, m_noteCharacters = 0;
  uint32_t m_refused = kNoRecord;
};

}  // namespace tenseki
