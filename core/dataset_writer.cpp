#include "core/dataset_writer.h"

#include <algorithm>
#include <thread>

#include "core/filelist.h"
#include "core/index.h"
#include "platform/os/file.h"

namespace tenseki {

namespace {

constexpr int32_t kKinds[] = {INDEX_WHOLE, INDEX_NOTES, INDEX_MAIN};
constexpr char kInterrupted[] = "interrupted";

}  // namespace

DataSetWriter::DataSetWriter(std::string folder, const std::vector<std::vector<uint32_t>>& groups,
                             DataSetOptions options)
    : m_folder(std::move(folder)),
      m_groups(groups),
      m_options(std::move(options)),
      m_variants(groups),
      m_store(m_options.nameSize) {
  for (size_t k = 0; k < 3; ++k) {
    m_indexes[k] = std::make_unique<IndexWriter>(&m_variants);
    if (m_options.indexBudget)
      m_indexes[k]->SpillTo(platform::JoinPath(m_folder, "Index" + IndexSuffix(kKinds[k]) + "-idx.run"),
                            m_options.indexBudget);
    if (m_options.pairs.write) m_pairs.push_back(std::make_unique<PairWriter>(&m_variants, m_options.pairs));
  }
}

DataSetWriter::~DataSetWriter() = default;

bool DataSetWriter::Open(std::string* error) { return m_store.Open(m_folder, "Index", error); }

bool DataSetWriter::Tick(std::string* error) {
  if ((m_records & 1023) != 0 || !m_options.interrupted || !m_options.interrupted()) return true;
  if (error) *error = kInterrupted;
  return false;
}

bool DataSetWriter::AddRecord(const std::string& name, const ByteString& page, std::string* error) {
  int32_t number = 0;
  PageNumberFromName(name.data(), name.size(), number);
  ExtractIndexedText(page, number, m_text);
  return AddRecord(name, page, m_text, error);
}

bool DataSetWriter::AddRecord(const std::string& name, const ByteString& page, const IndexedText& text,
                              std::string* error) {
  const uint32_t r = m_records;
  // The whole text holds every character of the other two, so its index is
  // the first to refuse a record.
  if (!m_indexes[0]->AddRecord(r, text.whole, error)) {
    if (error && error->starts_with("record ")) m_refused = r;
    return false;
  }
  if (!AddToTheRest(r, name, page, text, error)) return false;
  ++m_records;
  return Tick(error);
}

bool DataSetWriter::AddToTheRest(uint32_t r, const std::string& name, const ByteString& page,
                                 const IndexedText& text, std::string* error) {
  for (size_t k = 1; k < 3; ++k)
    if (!m_indexes[k]->AddRecord(r, IndexedPart(text, kKinds[k]), error)) {
      if (error && error->starts_with("record ")) m_refused = r;
      return false;
    }
  if (!m_store.AddRecord(name, page, error)) return false;
  for (size_t k = 0; k < m_pairs.size(); ++k) m_pairs[k]->CountRecord(IndexedPart(text, kKinds[k]));
  m_characters += text.whole.size();
  m_noteCharacters += text.notes.size();
  return true;
}

bool DataSetWriter::AddRecords(std::span<const std::string> names, std::span<const ByteString> pages,
                               std::span<const IndexedText> texts, std::string* error) {
  const uint32_t first = m_records, n = static_cast<uint32_t>(names.size());
  std::string wholeError;
  uint32_t wholeRefused = kNoRecord;
  std::thread whole([&] {
    for (uint32_t i = 0; i < n; ++i)
      if (!m_indexes[0]->AddRecord(first + i, texts[i].whole, &wholeError)) {
        wholeRefused = first + i;
        return;
      }
  });
  std::string restError;
  uint32_t added = 0;
  while (added < n && AddToTheRest(first + added, names[added], pages[added], texts[added], &restError)) ++added;
  whole.join();
  // As one record at a time would: the whole text's index refuses first.
  if (!wholeError.empty()) {
    m_refused = wholeError.starts_with("record ") ? wholeRefused : kNoRecord;
    if (error) *error = wholeError;
    return false;
  }
  if (added < n) {
    if (error) *error = restError;
    return false;
  }
  m_records += n;
  if (m_options.interrupted && m_options.interrupted()) {
    if (error) *error = kInterrupted;
    return false;
  }
  return true;
}

bool DataSetWriter::Finish(std::string* error) {
  m_store.SetHeaderCount(m_records);
  m_store.SetHeaderText(m_options.headerText);
  if (!m_store.Finish(error)) return false;
  const std::string base = platform::JoinPath(m_folder, "Index");
  // One index at a time, its lists freed once written.
  for (size_t k = 0; k < 3; ++k) {
    const std::string path = base + IndexSuffix(kKinds[k]);
    if (!m_indexes[k]->Write(path + "-idx.h", path + "-idx.m", error)) return false;
    m_indexes[k].reset();
  }
  if (!m_pairs.empty() && !WritePairFiles(error)) return false;
  if (!m_groups.empty() && !WriteVariantFile(platform::JoinPath(m_folder, "yitizi.txt"), m_groups, error))
    return false;
  return true;
}

bool DataSetWriter::WritePairFiles(std::string* error) {
  if (m_options.step) m_options.step(DataSetOptions::Step::ReadBack);
  const std::string base = platform::JoinPath(m_folder, "Index");
  auto fail = [&](const std::string& why, uint32_t record = kNoRecord) {
    if (error) *error = why;
    m_refused = record;
    return false;
  };
  CFileList store;
  if (!store.Open(m_folder, "Index")) return fail(base + "-fl.h: cannot be read back");
  // The pages of records [from, from + batch size), read back and extracted.
  constexpr uint32_t kBatch = 1024;
  ByteString page;
  std::string readError;
  auto extract = [&](uint32_t from, std::vector<IndexedText>& texts) {
    try {
      for (uint32_t r = from; r < m_records && r < from + kBatch; ++r) {
        int32_t number = 0;
        if (!store.ReadPage(static_cast<int32_t>(r), page, number)) {
          readError = base + "-fl.cnt: record " + std::to_string(r) + " cannot be read back";
          return false;
        }
        ExtractIndexedText(page, number, texts[r - from]);
      }
    } catch (const platform::FileException& e) {
      readError = e.what();
      return false;
    }
    return true;
  };
  struct Adder {
    PairWriter::Part part;
    std::string error;
    uint32_t refused = kNoRecord;
  };
  // The whole text's pairs, then the annotations' and main text's, so that
  // the two large tables are not held at once. A batch's neighbouring pairs
  // are added on a second thread while this one adds the rest and reads the
  // next batch.
  const std::vector<size_t> passes[] = {{0}, {1, 2}};
  std::vector<IndexedText> texts[2] = {std::vector<IndexedText>(kBatch), std::vector<IndexedText>(kBatch)};
  for (const auto& kinds : passes) {
    // Each kind's lists a part at a time when its tables would pass its share
    // of the budget (in proportion to their sizes): every part reads the
    // pages back again.
    uint32_t parts[3] = {1, 1, 1}, passParts = 1;
    uint64_t bytes[3] = {0, 0, 0}, passBytes = 0;
    for (size_t k : kinds) passBytes += bytes[k] = m_pairs[k]->TableBytes();
    for (size_t k : kinds) {
      const double share = passBytes ? double(bytes[k]) / double(passBytes) : 1.0;
      parts[k] = m_pairs[k]->PlanParts(m_options.pairBudget ? std::max<size_t>(1, size_t(double(m_options.pairBudget) * share)) : 0);
      passParts = std::max(passParts, parts[k]);
    }
    uint64_t reported = 0;
    for (uint32_t part = 0; part < passParts; ++part) {
      std::vector<size_t> active;
      for (size_t k : kinds)
        if (part < parts[k]) {
          m_pairs[k]->BeginPart(part);
          active.push_back(k);
        }
      auto add = [&](uint32_t from, const std::vector<IndexedText>& batch, Adder& adder) {
        for (uint32_t r = from; r < m_records && r < from + kBatch; ++r)
          for (size_t k : active)
            if (!m_pairs[k]->AddRecord(r, IndexedPart(batch[r - from], kKinds[k]), &adder.error, adder.part)) {
              adder.refused = r;
              return false;
            }
        return true;
      };
      if (!extract(0, texts[0])) return fail(readError);
      for (uint32_t from = 0; from < m_records; from += kBatch) {
        const std::vector<IndexedText>& batch = texts[(from / kBatch) & 1];
        Adder adders[2] = {{PairWriter::Part::Neighbours, {}, kNoRecord}, {PairWriter::Part::Rest, {}, kNoRecord}};
        std::thread neighbours([&] { add(from, batch, adders[0]); });
        const bool added = add(from, batch, adders[1]);
        const bool read = !added || from + kBatch >= m_records || extract(from + kBatch, texts[((from / kBatch) & 1) ^ 1]);
        neighbours.join();
        for (const Adder& adder : adders)
          if (!adder.error.empty()) return fail(adder.error, adder.refused);
        if (!read) return fail(readError);
        if (m_options.interrupted && m_options.interrupted()) return fail(kInterrupted);
        // The pass's parts together count each record once.
        const uint64_t done = (uint64_t{part} * m_records + std::min(from + kBatch, m_records)) / passParts;
        if (m_options.progress && done > reported) m_options.progress(done - reported);
        reported = done;
      }
      for (size_t k : active)
        if (parts[k] > 1 && !m_pairs[k]->EndPart(base + IndexSuffix(kKinds[k]), error)) return false;
    }
    if (&kinds == &passes[1] && m_options.step) m_options.step(DataSetOptions::Step::PairFiles);
    for (size_t k : kinds) {
      if (!m_pairs[k]->Write(base + IndexSuffix(kKinds[k]), error)) return false;
      m_pairs[k].reset();
    }
  }
  return true;
}

}  // namespace tenseki
