#include "core/dataset_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/index.h"
#include "platform/os/file.h"

namespace tenseki {

namespace {

constexpr int32_t kKinds[] = {INDEX_WHOLE, INDEX_NOTES, INDEX_MAIN};
constexpr char kInterrupted[] = "interrupted";
constexpr uint32_t kNoteBit = 0x800000;  // above every code point (21 bits)

void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<uint8_t>(v | 0x80));
  out.push_back(static_cast<uint8_t>(v));
}

void PutChar(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v >> 16));
}

void PutChars(std::vector<uint8_t>& out, const std::vector<uint32_t>& cps) {
  for (uint32_t cp : cps) PutChar(out, cp);
}

uint32_t Char3(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }

// Which characters of the whole text are annotation, read off in order: false
// when the main text and the annotations are not the whole text shared out so.
bool NoteFlags(const IndexedText& text, std::vector<uint8_t>& note) {
  if (text.main.size() + text.notes.size() != text.whole.size()) return false;
  note.resize(text.whole.size());
  size_t m = 0, n = 0;
  for (size_t i = 0; i < text.whole.size(); ++i) {
    const uint32_t cp = text.whole[i];
    if (cp >= kNoteBit) return false;
    if (m < text.main.size() && text.main[m] == cp) {
      note[i] = 0;
      ++m;
    } else if (n < text.notes.size() && text.notes[n] == cp) {
      note[i] = 1;
      ++n;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// The records' indexed texts, kept in a file beside the indexes as they are
// added, so that the pair files' passes read them back in order without
// reading and extracting the stored pages again. A record is a number
// (characters * 2, +1 when its lists are apart), then its whole text's
// characters in three bytes each, kNoteBit marking annotation; or, when its
// main text and annotations cannot be read off its whole text so, the sizes of
// those two and the three lists one after the other.
class IndexedTextFile {
 public:
  explicit IndexedTextFile(std::string path) : m_path(std::move(path)) {}
  ~IndexedTextFile() {
    if (!m_file) return;
    std::fclose(m_file);
    std::remove(m_path.c_str());
  }
  IndexedTextFile(const IndexedTextFile&) = delete;
  IndexedTextFile& operator=(const IndexedTextFile&) = delete;

  bool Add(const IndexedText& text, std::string* error) {
    if (!m_file && !(m_file = std::fopen(m_path.c_str(), "w+b"))) {
      if (error) *error = m_path + ": cannot be created: " + std::strerror(errno);
      return false;
    }
    if (NoteFlags(text, m_flags)) {
      PutVarint(m_out, uint64_t{text.whole.size()} * 2);
      for (size_t i = 0; i < text.whole.size(); ++i) PutChar(m_out, text.whole[i] | (m_flags[i] ? kNoteBit : 0));
    } else {
      PutVarint(m_out, uint64_t{text.whole.size()} * 2 + 1);
      PutVarint(m_out, text.main.size());
      PutVarint(m_out, text.notes.size());
      PutChars(m_out, text.whole);
      PutChars(m_out, text.main);
      PutChars(m_out, text.notes);
    }
    return m_out.size() < kBuffer || Flush(error);
  }

  // Back to the first record, for a pass over them all.
  bool Rewind(std::string* error) {
    if (!m_file) return true;
    if (!Flush(error)) return false;
    if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0) return Failed(error, "read");
    m_at = m_end = 0;
    return true;
  }

  // The next record's texts: its whole text, or with `split` its main text
  // and annotations instead (the others are left empty).
  bool Next(IndexedText& text, bool split, std::string* error) {
    text.whole.clear();
    text.main.clear();
    text.notes.clear();
    uint64_t head = 0;
    if (!Varint(head, error)) return false;
    const size_t chars = static_cast<size_t>(head >> 1);
    if (!(head & 1)) {
      if (!Need(chars * 3, error)) return false;
      const uint8_t* p = m_in.data() + m_at;
      m_at += chars * 3;
      if (!split) {
        text.whole.resize(chars);
        for (size_t i = 0; i < chars; ++i, p += 3) text.whole[i] = Char3(p) & (kNoteBit - 1);
        return true;
      }
      for (size_t i = 0; i < chars; ++i, p += 3) {
        const uint32_t v = Char3(p);
        (v & kNoteBit ? text.notes : text.main).push_back(v & (kNoteBit - 1));
      }
      return true;
    }
    uint64_t main = 0, notes = 0;
    if (!Varint(main, error) || !Varint(notes, error)) return false;
    for (auto [list, n] : {std::pair{&text.whole, chars}, std::pair{&text.main, size_t(main)},
                           std::pair{&text.notes, size_t(notes)}}) {
      if (!Need(n * 3, error)) return false;
      if ((list == &text.whole) != split)
        for (size_t i = 0; i < n; ++i) list->push_back(Char3(m_in.data() + m_at + 3 * i));
      m_at += n * 3;
    }
    return true;
  }

 private:
  static constexpr size_t kBuffer = size_t{1} << 20;

  bool Failed(std::string* error, const char* what) {
    if (error) *error = m_path + ": cannot be " + what + ": " + std::strerror(errno);
    return false;
  }
  bool Flush(std::string* error) {
    if (!m_out.empty() && std::fwrite(m_out.data(), 1, m_out.size(), m_file) != m_out.size())
      return Failed(error, "written");
    m_out.clear();
    return true;
  }
  // At least n bytes unread in m_in, reading on from the file.
  bool Need(size_t n, std::string* error) {
    if (m_end - m_at >= n) return true;
    if (m_at) {
      std::memmove(m_in.data(), m_in.data() + m_at, m_end - m_at);
      m_end -= m_at;
      m_at = 0;
    }
    if (m_in.size() < std::max(n, kBuffer)) m_in.resize(std::max(n, kBuffer));
    while (m_end < n) {
      const size_t got = m_file ? std::fread(m_in.data() + m_end, 1, m_in.size() - m_end, m_file) : 0;
      if (got == 0) {
        if (m_file && std::ferror(m_file)) return Failed(error, "read");
        if (error) *error = m_path + ": ends before its last record";
        return false;
      }
      m_end += got;
    }
    return true;
  }
  bool Varint(uint64_t& v, std::string* error) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (!Need(1, error)) return false;
      const uint8_t b = m_in[m_at++];
      v |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return true;
    }
    if (error) *error = m_path + ": damaged";
    return false;
  }

  std::string m_path;
  FILE* m_file = nullptr;
  std::vector<uint8_t> m_out, m_in, m_flags;
  size_t m_at = 0, m_end = 0;  // unread bytes of m_in
};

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
  if (!m_pairs.empty()) m_texts = std::make_unique<IndexedTextFile>(platform::JoinPath(m_folder, "Index-text.run"));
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
  if (m_texts && !m_texts->Add(text, error)) return false;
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
    try {  // nothing may leave the thread
      for (uint32_t i = 0; i < n; ++i)
        if (!m_indexes[0]->AddRecord(first + i, texts[i].whole, &wholeError)) {
          wholeRefused = first + i;
          return;
        }
    } catch (const std::bad_alloc&) {
      wholeError = "out of memory";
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
  // Each index's pairs in turn, from the text file read over for each (the
  // whole text alone, or the annotations and main text). Progress: the
  // records once for the whole text and once for the other two.
  IndexedText text;
  for (size_t k = 0; k < m_pairs.size(); ++k) {
    PairWriter& writer = *m_pairs[k];
    const std::string indexBase = base + IndexSuffix(kKinds[k]);
    writer.SetBudget(m_options.pairBudget, indexBase);
    const uint64_t units = k == 0 ? m_records : k == 1 ? m_records / 2 : m_records - m_records / 2;
    const bool split = kKinds[k] != INDEX_WHOLE;
    uint64_t reported = 0;
    auto source = [&](const PairWriter::RecordVisitor& visit, std::string* why) {
      if (!m_texts->Rewind(why)) return false;
      for (uint32_t r = 0; r < m_records; ++r) {
        if (!m_texts->Next(text, split, why) || !visit(r, IndexedPart(text, kKinds[k]))) return false;
        if ((r + 1) % 1024 == 0 || r + 1 == m_records) {
          if (m_options.interrupted && m_options.interrupted()) {
            *why = kInterrupted;
            return false;
          }
          const uint64_t done = (uint64_t{r} + 1) * units / m_records;
          if (m_options.progress && done > reported) m_options.progress(done - reported);
          reported = done;
        }
      }
      return true;
    };
    uint32_t refused = kNoRecord;
    if (!writer.AddRecords(source, error, &refused)) return fail(error ? *error : std::string(), refused);
    if (k + 1 == m_pairs.size() && m_options.step) m_options.step(DataSetOptions::Step::PairFiles);
    if (!writer.Write(indexBase, error)) return false;
    m_pairs[k].reset();
  }
  m_texts.reset();  // removes the file
  return true;
}

}  // namespace tenseki
