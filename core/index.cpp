#include "core/index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/os/message.h"

using tenseki::platform::JoinPath;

static_assert(std::endian::native == std::endian::little,
              "the data-set formats are little-endian and read in place");

namespace {

// The variant file is read whole at every open. 11,935 groups of a few members
// take well under 1 MiB; a larger file is refused rather than read.
constexpr uint64_t kMaxVariantFileSize = 16u << 20;

// "path: what", with the reason when the path is no regular file.
std::string CannotOpen(const std::string& path, const char* what) {
  const std::string problem = tenseki::platform::FileProblem(path);
  return path + ": " + what + (problem.empty() ? "" : " (" + problem + ")");
}

}  // namespace

std::string IndexSuffix(int32_t kind) {
  if (kind == INDEX_MAIN) return "_content";
  if (kind == INDEX_NOTES) return "_desc";
  return "";
}

CIndex::CIndex() = default;

CIndex::~CIndex() { Close(); }

void CIndex::ReportOpenFailure(const std::string& why) {
  m_strLastError = why;
  Close();
  tenseki::platform::ShowMessage(kOpenFailedMessage);
}

bool CIndex::LoadHeader(const std::string& path) {
  if (!m_header.Map(path)) {
    m_strLastError = CannotOpen(path, "cannot be opened");
    return false;
  }
  tenseki::IndexHeaderView view;
  if (!view.Attach(m_header.Data(), m_header.Size(), path, &m_strLastError)) return false;
  m_nBlocks = view.Blocks();
  // The two auxiliary tables (400,000..999,999) are never consulted.
  m_pFirstBlock = view.FirstBlocks();
  m_pLastRecord = view.LastRecords();
  m_pNextBlock = view.Chain();
  return true;
}

bool CIndex::Open(const std::string& folder, const std::string& name, int32_t kind) {
  Close();
  m_strLastError.clear();

  std::string base = JoinPath(folder, name);
  LoadVariants(folder);
  base += IndexSuffix(kind);
  const std::string headerPath = base + "-idx.h";
  const std::string postingsPath = base + "-idx.m";

  m_hitRecords.clear();
  m_nHits = 0;

  if (!LoadHeader(headerPath)) {
    ReportOpenFailure(m_strLastError);
    return false;
  }
  if (!m_postings.Map(postingsPath)) {
    ReportOpenFailure(CannotOpen(postingsPath, "cannot be opened or mapped"));
    return false;
  }
  m_pPostings = m_postings.Data();
  m_bEmptyPostings = m_postings.Size() == 0;
  m_source = PostingSource{m_pPostings, m_postings.Size(), m_pNextBlock, m_nBlocks};
  if (!m_store.Open(folder, name)) {
    // Name the file that is no regular file, if one is.
    const std::string dir = JoinPath(folder, name + "-fl.h"), content = JoinPath(folder, name + "-fl.cnt");
    if (!tenseki::platform::FileProblem(dir).empty())
      ReportOpenFailure(CannotOpen(dir, "book store cannot be opened"));
    else if (!tenseki::platform::FileProblem(content).empty())
      ReportOpenFailure(CannotOpen(content, "book store cannot be opened"));
    else
      ReportOpenFailure(dir + " / -fl.cnt: book store cannot be opened");
    return false;
  }
  // The index must belong to this store: a list that ends past the store's
  // records (index files of another build beside it) would list pages it lacks.
  const uint32_t records = m_store.GetRecordCount();
  for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    if (m_pFirstBlock[slot] != kNoList && m_pLastRecord[slot] >= records) {
      ReportOpenFailure(headerPath + ": a list ends at record " + std::to_string(m_pLastRecord[slot]) +
                        ", past the " + std::to_string(records) +
                        " records of the book store (index and store of different builds)");
      return false;
    }
  m_strPairPath = tenseki::PairFilePath(base);
  m_bTablesHash = false;
  ReopenPairFile();
  m_strHeaderPath = headerPath;
  m_nKind = kind;
  // Pieces and breaks are optional: one that is damaged or made for another
  // store is left closed (the searches then run as without it), and said.
  std::string why;
  if (!m_pieces.Open(folder, m_store.GetRecordCount(), &why) && !why.empty()) m_strLastError = why;
  why.clear();
  if (!m_breaks.Open(folder, m_store.GetRecordCount(), &why) && !why.empty()) m_strLastError = why;
  return true;
}

void CIndex::LoadSpanMasks(uint32_t record) {
  m_breakMask.Clear();
  m_pieceMask.Clear();
  if (m_breaks.Positions(record, m_nKind, m_breakScratch)) m_breakMask.Set(m_breakScratch);
  m_breakScratch.clear();
  if (m_pieces.IsOpen()) {
    const auto [b, e] = m_pieces.OnRecords(record, record);
    for (uint32_t i = b; i < e; ++i) m_breakScratch.push_back(m_pieces.Start(i, m_nKind));
    m_pieceMask.Set(m_breakScratch);
  }
}

std::string CIndex::ChangedFiles() const {
  if (m_header.Shrunk()) return m_strHeaderPath + ": cut while open";
  if (m_postings.Shrunk())  // "...-idx.h" -> "...-idx.m"
    return m_strHeaderPath.substr(0, m_strHeaderPath.size() - 1) + "m: cut while open";
  if (m_pairs.Shrunk()) return m_strPairPath + ": cut while open";
  return "";
}

bool CIndex::ReopenPairFile() {
  // The pair file is optional: one that is missing, damaged or made for
  // another index is left closed, and keywords walk the postings.
  m_pairs.Close();
  if (!m_pFirstBlock) return false;  // no index open
  return m_pairs.Open(m_strPairPath, m_postings.Size(), m_nBlocks, [&] {
    if (!m_bTablesHash) {  // hashed once per open index
      m_nTablesHash = tenseki::IndexTablesHash(m_pFirstBlock, m_pLastRecord, m_pNextBlock, m_nBlocks,
                                               m_postings.Size());
      m_bTablesHash = true;
    }
    return m_nTablesHash;
  });
}

void CIndex::Close() {
  m_header.Unmap();
  m_pFirstBlock = m_pLastRecord = m_pNextBlock = nullptr;
  m_postings.Unmap();
  m_pPostings = nullptr;
  m_bEmptyPostings = false;
  m_nBlocks = 0;
  m_source = PostingSource{};
  m_skipTables.clear();
  m_pairs.Close();
  m_store.Close();
  m_pieces.Close();
  m_breaks.Close();
}

const SkipTable* CIndex::SkipTableFor(uint32_t slot) {
  if (m_nSkipInterval == 0) return nullptr;
  auto found = m_skipTables.find(slot);
  if (found != m_skipTables.end()) return found->second.points.empty() ? nullptr : &found->second;
  SkipTable& table = m_skipTables[slot];
  PostingCursor c;
  if (!c.Start(&m_source, FirstBlock(slot), LastRecord(slot))) return nullptr;
  for (uint32_t n = 1;; ++n) {
    if (!c.EnterEntry()) break;
    if (c.record == c.last) break;
    c.SkipEntry();
    if (c.bad) break;
    if (n % m_nSkipInterval == 0) table.points.push_back(SkipPoint{c.record, c.block, c.offset});
  }
  // A damaged list gets no skip points: the query then walks it entry by entry
  // and stops where it breaks. Lists shorter than a few intervals gain nothing.
  if (c.bad || table.points.size() < 2) table.points.clear();
  table.points.shrink_to_fit();
  return table.points.empty() ? nullptr : &table;
}

// ---- Variant groups --------------------------------------------------------

namespace {

// isxdigit of the C locale, without the call.
inline bool IsHex(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

}  // namespace

void VariantLookup::Clear() {
  // The table is kept for the next load (reopening fills no 400 KB again).
  for (uint32_t s : m_set) m_bySlot[s] = UINT32_MAX;
  m_set.clear();
  m_other.clear();
}

void VariantLookup::Add(uint32_t cp, uint32_t group) {
  const int32_t slot = CharSlot(cp);
  if (slot < 0) {
    m_other.push_back(uint64_t{cp} << 32 | group);
    return;
  }
  if (m_bySlot.empty()) m_bySlot.assign(kSlotCount, UINT32_MAX);
  uint32_t& g = m_bySlot[static_cast<uint32_t>(slot)];
  if (g == UINT32_MAX) {  // the first group wins
    g = group;
    m_set.push_back(static_cast<uint32_t>(slot));
  }
}

void VariantLookup::Finish() {
  std::sort(m_other.begin(), m_other.end());
  m_other.erase(std::unique(m_other.begin(), m_other.end(),
                            [](uint64_t a, uint64_t b) { return a >> 32 == b >> 32; }),
                m_other.end());
}

uint32_t VariantLookup::Find(uint32_t cp) const {
  const int32_t slot = CharSlot(cp);
  if (slot >= 0) return m_bySlot.empty() ? UINT32_MAX : m_bySlot[static_cast<uint32_t>(slot)];
  auto it = std::lower_bound(m_other.begin(), m_other.end(), uint64_t{cp} << 32);
  if (it == m_other.end() || *it >> 32 != cp) return UINT32_MAX;
  return static_cast<uint32_t>(*it);
}

void CIndex::LoadVariants(const std::string& folder) {
  m_variantGroups.clear();
  m_variantOf.Clear();
  m_ownSlotForms.clear();
  // A missing file means no variant groups; one that cannot be used is
  // remembered in LastError() while the index still opens without groups.
  const std::string path = JoinPath(folder, "yitizi.txt");
  std::string bytes, why;
  if (!tenseki::platform::ReadWholeFile(path, bytes, kMaxVariantFileSize, &why)) {
    if (why != tenseki::platform::kNoSuchFile) m_strLastError = path + ": " + why + "; no variant groups loaded";
    return;
  }
  m_variantGroups.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    size_t eol = bytes.find('\n', i);
    if (eol == std::string::npos) eol = n;
    if (eol > i) {
      std::vector<uint32_t> group;
      size_t j = i;
      while (j < eol) {
        size_t comma = bytes.find(',', j);
        if (comma == std::string::npos || comma > eol) comma = eol;
        if (comma > j) {
          // strtoul(field, 16): white space, a sign, an optional 0x, hex digits.
          size_t k = j;
          while (k < comma && (bytes[k] == ' ' || (bytes[k] >= '\t' && bytes[k] <= '\r'))) ++k;
          bool negative = false;
          if (k < comma && (bytes[k] == '+' || bytes[k] == '-')) negative = bytes[k++] == '-';
          if (k + 2 < comma && bytes[k] == '0' && (bytes[k + 1] | 0x20) == 'x' &&
              IsHex(bytes[k + 2]))
            k += 2;
          uint64_t value = 0;
          bool overflow = false;
          for (; k < comma && IsHex(bytes[k]); ++k) {
            char c = bytes[k];
            int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * 16 + static_cast<uint64_t>(d);
            if (value > UINT32_MAX) overflow = true;
          }
          uint32_t v = overflow ? UINT32_MAX : static_cast<uint32_t>(value);
          if (negative) v = static_cast<uint32_t>(0u - v);
          group.push_back(v);
        }
        j = comma + 1;
      }
      m_variantGroups.push_back(std::move(group));
    }
    i = eol + 1;
  }
  for (uint32_t g = 0; g < m_variantGroups.size(); ++g)
    for (uint32_t cp : m_variantGroups[g]) m_variantOf.Add(cp, g);
  m_variantOf.Finish();  // the first group wins
  SetExcludedForms(std::vector<uint32_t>(m_excludedForms), true);  // the groups they touch
}

bool CIndex::FindVariantSlot(uint32_t cp, uint32_t& slot) const {
  const uint32_t group = m_variantOf.Find(cp);
  // Groups past the last slot have no posting list to look in: the character
  // is then searched on its own.
  if (group >= kMaxVariantGroups) return false;
  slot = kVariantSlotBase + group;
  return true;
}
