// CIndex: the library facade. Owns the book store, one open search index (tables
// in memory, postings mapped read-only), the variant groups and the hit list of
// the last query. Single-threaded; references it hands out live until the next
// query or Open.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/breaks.h"
#include "core/codeconverter.h"
#include "core/filelist.h"
#include "core/page.h"
#include "core/pairs.h"
#include "core/pieces.h"
#include "core/postings.h"
#include "platform/os/file.h"

enum IndexKind : int32_t { INDEX_WHOLE = 0, INDEX_NOTES = 1, INDEX_MAIN = 2 };
// The part of a page's indexed text that an index of this kind holds.
inline const std::vector<uint32_t>& IndexedPart(const tenseki::IndexedText& text, int32_t kind) {
  return kind == INDEX_MAIN ? text.main : kind == INDEX_NOTES ? text.notes : text.whole;
}
enum MergeMode : int32_t { MERGE_REPLACE = 0, MERGE_UNION = 1, MERGE_INTERSECT = 2 };
enum RenderScope : int32_t { SCOPE_WHOLE = 0, SCOPE_MAIN = 1, SCOPE_NOTES = 2 };

// The widest distance a near-by search takes, in indexed characters.
inline constexpr uint32_t kMaxNearDistance = 300;

// The message the user sees when a data set cannot be opened.
inline constexpr const char* kOpenFailedMessage = "データを開けませんでした。";

// File names of a data set (base name "Index").
std::string IndexSuffix(int32_t kind);  // "", "_desc" or "_content"

// Code point -> the first variant group holding it: a table by character slot,
// and a small sorted list for code points without one (built once per open,
// in linear time; no hashing, no sort of the whole).
class VariantLookup {
 public:
  void Clear();
  // Add every (code point, group) with groups in ascending order, then Finish.
  void Add(uint32_t cp, uint32_t group);
  void Finish();
  // The group, or UINT32_MAX when no group holds cp.
  uint32_t Find(uint32_t cp) const;

 private:
  std::vector<uint32_t> m_bySlot;  // slot -> group; empty until a group is added
  std::vector<uint32_t> m_set;     // the slots set in m_bySlot, which Clear resets
  std::vector<uint64_t> m_other;   // cp << 32 | group, ascending, one per cp
};

// Indexed characters of a text with where each first occurs, to prune the
// variant forms of many keywords against the same text. Keeps its own copy.
class FormText {
 public:
  explicit FormText(std::vector<uint32_t> text);
  const std::vector<uint32_t>& Text() const { return m_text; }
  // The first index of cp in the text, or the text's size.
  size_t First(uint32_t cp) const;

 private:
  std::vector<uint32_t> m_text;
  std::vector<uint32_t> m_keys, m_first;  // open addressing; key 0 is free
  uint32_t m_shift = 0;
};

class CIndex {
 public:
  CIndex();
  virtual ~CIndex();
  CIndex(const CIndex&) = delete;
  CIndex& operator=(const CIndex&) = delete;

  // Opens folder/name<suffix>-idx.{h,m}, the store folder/name-fl.* and the
  // variant file. On failure shows kOpenFailedMessage, closes everything and
  // returns false; LastError() then says what was wrong. A variant file that is
  // refused (too large, not a regular file) leaves no groups and a successful
  // open, with LastError() saying why.
  bool Open(const std::string& folder, const std::string& name, int32_t kind);
  void Close();
  bool IsOpen() const { return m_pPostings != nullptr || m_bEmptyPostings; }

  // Queries (keywords separated by U+0020 or U+3000; the buffer comes back with
  // U+3000 for every U+0020 when the query is valid).
  int32_t AndSearch(std::u16string& keywords, bool count, bool variants);
  int32_t OrSearch(std::u16string& keywords, bool count, bool variants);
  int32_t CountKeywords(const std::u16string& keywords) const;
  int32_t SearchKeyword(std::u16string_view keyword, int32_t merge, bool count, bool variants);
  const std::vector<uint32_t>& GetHitRecords() const { return m_hitRecords; }
  const std::vector<uint32_t>& GetHitCounts() const { return m_hitCounts; }
  int32_t GetHitCount() const { return m_nHits; }

  // Exclusion (search_exclude.cpp): drops from the hit list of the last query
  // every page that holds any keyword of `excluded` (keywords as a query takes
  // them, in this index, with the same variants); the kept pages keep their
  // counts and order. Returns the hits left.
  // With the query that left the hit list (and its near-by distance, 0 for
  // none) and WithinPiece: an occurrence is dropped when its piece holds an
  // excluded keyword, and a page when none of its occurrences is left; the
  // pages kept count what is left.
  int32_t ExcludeSearch(const std::u16string& excluded, bool variants, const std::u16string* query = nullptr,
                        uint32_t near = 0);
  // Near-by search (search_near.cpp): "and" where every other keyword has an
  // occurrence starting 1..`distance` indexed characters before or after an
  // occurrence of the first keyword (an occurrence starts at its first
  // character that is not a wildcard). A page's count is the number of such
  // occurrences of the first keyword. Needs two keywords or more and a
  // distance of 1..kMaxNearDistance; otherwise returns 0 with no hits.
  int32_t NearSearch(std::u16string& keywords, uint32_t distance, bool count, bool variants);
  // Where on `record` the occurrences that take part in the near-by match
  // start: the counted occurrences of the first keyword and every occurrence
  // of another keyword within the distance of one. Ascending, no repeats;
  // empty when the record has no match. For RenderHitPage and the concordance.
  bool NearStarts(uint32_t record, const std::u16string& keywords, uint32_t distance,
                  bool variants, std::vector<uint32_t>& starts);
  // Start positions of one keyword's occurrences on `record`, the ones a query
  // counts (ascending), read from the postings. False when the list is damaged.
  bool KeywordStarts(uint32_t record, std::u16string_view keyword, bool variants,
                     std::vector<uint32_t>& starts);
  // The starts a hit page marks: with `near`, NearStarts; else under
  // NoCrossBreaks the KeywordStarts of every keyword (true: mark only these);
  // false when every occurrence the marker finds counts.
  bool QueryStarts(uint32_t record, const std::u16string& keywords, uint32_t near, bool variants,
                   std::vector<uint32_t>& starts);

  // Forms left out of variant searches (code points; empty: every form, the
  // default). A keyword character whose variant group holds one is matched,
  // with variants on, against each other member of its group on its own slot:
  // the keyword is searched once per combination of allowed members (at most
  // kMaxFormCombinations; a keyword with more keeps whole groups) and the
  // results united, so counts add exactly. Other characters keep their group.
  // And/or queries only: near-by search and the keywords of an exclusion keep
  // whole groups. Marking (KeywordForms, ExpandVariants) leaves out the forms
  // the last and/or query left out, none after a near-by search; with
  // `nextQueryOnly` it keeps them until the next query runs.
  void SetExcludedForms(std::vector<uint32_t> codePoints, bool nextQueryOnly = false);
  const std::vector<uint32_t>& ExcludedForms() const { return m_excludedForms; }
  // The forms the last query left out (what its hit pages leave unmarked).
  const std::vector<uint32_t>& LastQueryExclusions() const { return m_markedExclusions; }
  static constexpr size_t kMaxFormCombinations = 4096;

  // Pieces and breaks (optional files of the data set; without them both
  // options below change nothing). With NoCrossBreaks a match of a keyword of
  // two or more characters counts only when no sentence or clause mark, line
  // end or piece start lies inside a segment, and no piece start between its
  // first and last character ("*" included). With WithinPiece the near-by
  // distance and the exclusion are taken within one piece. Both off by default.
  void SetNoCrossBreaks(bool on) { m_bNoCross = on; }
  bool NoCrossBreaks() const { return m_bNoCross && m_breaks.IsOpen(); }
  void SetWithinPiece(bool on) { m_bWithinPiece = on; }
  bool WithinPiece() const { return m_bWithinPiece && m_pieces.IsOpen(); }
  const tenseki::PieceTable& Pieces() const { return m_pieces; }
  const tenseki::BreakFile& Breaks() const { return m_breaks; }
  int32_t Kind() const { return m_nKind; }
  // The pieces (ascending, no repeats) in which the occurrences a query of
  // `keywords` counts on `record` start; every piece on the record that the
  // query matches. False when a list is damaged. Empty without pieces.
  bool HitPieces(uint32_t record, const std::u16string& keywords, uint32_t near, bool variants,
                 std::vector<uint32_t>& pieces);
  // The record's breaks and piece starts for a span check, when NoCrossBreaks
  // (valid until the next call); false, both null, otherwise.
  bool SpanMasks(uint32_t record, const tenseki::BreakMask*& breaks, const tenseki::BreakMask*& pieces);
  // The positions at which pieces begin on `record`, in this index's text.
  void PieceStartsOn(uint32_t record, std::vector<uint32_t>& starts) const;

  // Store operations, forwarded.
  bool GetRecordSize(uint32_t record, uint32_t& size) { return m_store.GetRecordSize(record, size); }
  bool ReadRecord(uint32_t record, uint8_t* buffer) { return m_store.ReadRecord(record, buffer); }
  bool FindRecord(uint32_t start, int32_t page, uint32_t& record) {
    return m_store.FindRecord(start, page, record);
  }
  uint32_t GetHeaderCount() const { return m_store.GetHeaderCount(); }

  // Variant groups.
  void LoadVariants(const std::string& folder);
  bool FindVariantSlot(uint32_t cp, uint32_t& slot) const;
  void ExpandVariants(const std::u16string& keywords, std::list<std::u16string>& out) const;
  // The variant forms of one keyword (no separators), in the order marking
  // takes them: all of them when `exactWhenFew` and there are at most 4,096,
  // else only those with no literal run missing from `text` (indexed
  // characters), at most 20,000. True when forms[0] is the keyword's first form.
  // Both leave out the forms holding a form the last query left out.
  bool KeywordForms(std::u16string_view keyword, const FormText& text, bool exactWhenFew,
                    std::vector<std::u16string>& forms) const;
  const std::vector<std::vector<uint32_t>>& VariantGroups() const { return m_variantGroups; }

  // Inspection, for the tools, tests and benchmarks.
  CFileList& Store() { return m_store; }
  const std::string& LastError() const { return m_strLastError; }
  // "" while the mapped files are as long as when opened; else a message naming
  // the file cut in place since (a search would read past its end and end the
  // program). One fstat per file: callers ask before each query.
  std::string ChangedFiles() const;
  uint32_t BlockCount() const { return m_nBlocks; }
  uint32_t FirstBlock(uint32_t slot) const { return m_pFirstBlock ? m_pFirstBlock[slot] : kNoList; }
  uint32_t LastRecord(uint32_t slot) const { return m_pLastRecord ? m_pLastRecord[slot] : 0; }
  const uint32_t* NextBlockTable() const { return m_pNextBlock; }
  const PostingSource& Postings() const { return m_source; }
  // True when the last query met a posting list that breaks the format.
  bool LastQueryHitCorruption() const { return m_bCorrupt; }
  // The pair file beside the index, when present and made for it, answers
  // keywords faster (same results); off, every keyword walks the postings.
  void SetUsePairFile(bool use) { m_bUsePairs = use; }
  bool HasPairFile() const { return m_bUsePairs && m_pairs.IsOpen(); }
  // Opens the pair file beside the open index again (after it was replaced);
  // true when it is there and made for the index.
  bool ReopenPairFile();
  const tenseki::PairFile& Pairs() const { return m_pairs; }
  // Skip points every `interval` entries are built in memory for the lists a
  // multi-character keyword walks (once per list per open); 0 turns them off.
  void SetSkipInterval(uint32_t interval) {
    m_nSkipInterval = interval;
    m_skipTables.clear();
  }

 private:
  bool LoadHeader(const std::string& path);
  void ReportOpenFailure(const std::string& why);
  void MergeResult(int32_t merge, bool count, std::vector<uint32_t>& records,
                   std::vector<uint32_t>& counts);
  // MergeResult for an ascending hit list and a keyword result of like size.
  void MergeSorted(int32_t merge, bool withCounts, const std::vector<uint32_t>& records,
                   const std::vector<uint32_t>& counts);
  int32_t RunQuery(std::u16string& keywords, bool count, bool variants, bool andMode);
  // search_forms.cpp: the combinations of allowed forms of a keyword when a
  // character's group holds an excluded form (false, none, otherwise), and the
  // search of such a keyword merged into the hit list as SearchKeyword merges.
  bool AllowedCombinations(std::u16string_view keyword, std::vector<std::u16string>& out) const;
  int32_t SearchAllowedForms(const std::vector<std::u16string>& combinations, int32_t merge, bool count);
  // Whether cp belongs to a group holding an excluded form (it then takes its
  // own slot while SearchAllowedForms runs).
  bool TakesOwnSlot(uint32_t cp) const;
  // The records holding a keyword of one indexed character, read off the pair
  // file's counted list of its slot without decoding it; false if there is none.
  bool OneCharacterRecords(std::u16string_view keyword, bool variants, uint32_t& records) const;
  const SkipTable* SkipTableFor(uint32_t slot);

  CFileList m_store;
  // The header file is mapped and its tables read in place: opening copies
  // nothing, and only the pages a query touches are read from disk.
  tenseki::platform::MappedFile m_header;
  const uint32_t* m_pFirstBlock = nullptr;
  const uint32_t* m_pLastRecord = nullptr;
  const uint32_t* m_pNextBlock = nullptr;
  tenseki::platform::MappedFile m_postings;
  const uint8_t* m_pPostings = nullptr;
  bool m_bEmptyPostings = false;
  uint32_t m_nBlocks = 0;
  PostingSource m_source;
  std::vector<uint32_t> m_hitRecords;
  std::vector<uint32_t> m_hitCounts;
  std::vector<uint32_t> m_resultRecords, m_resultCounts;  // one keyword's result, reused
  int32_t m_nHits = 0;
  std::vector<std::vector<uint32_t>> m_variantGroups;
  VariantLookup m_variantOf;  // code point -> first group
  std::string m_strLastError;
  std::string m_strHeaderPath;  // of the open index
  bool m_bCorrupt = false;
  uint32_t m_nSkipInterval = 16;
  std::unordered_map<uint32_t, SkipTable> m_skipTables;  // empty table: list too short
  tenseki::PairFile m_pairs;
  std::string m_strPairPath;
  uint64_t m_nTablesHash = 0;  // of the open index, once computed
  bool m_bTablesHash = false;
  bool m_bUsePairs = true;
  std::vector<uint32_t> m_candidates;  // records a keyword can match in, reused
  // Holds the excluded forms aside for a search that keeps whole groups.
  struct WholeGroups {
    explicit WholeGroups(CIndex& index) : index(index) {
      held.swap(index.m_excludedForms);
      index.m_bWholeGroups = true;
    }
    ~WholeGroups() {
      held.swap(index.m_excludedForms);
      index.m_bWholeGroups = false;
    }
    CIndex& index;
    std::vector<uint32_t> held;
  };
  std::vector<uint32_t> m_excludedForms;  // ascending, no repeats
  std::vector<uint32_t> m_markedExclusions;  // those of the last query, for marking
  bool m_bWholeGroups = false;
  std::vector<uint32_t> m_ownSlotForms;   // every member of a group holding one, ascending
  bool m_bOwnSlots = false;               // set while SearchAllowedForms runs
  tenseki::PieceTable m_pieces;
  tenseki::BreakFile m_breaks;
  int32_t m_nKind = INDEX_WHOLE;
  bool m_bNoCross = false, m_bWithinPiece = false;
  // The record's breaks and piece starts, for the SpanRule of the keyword walked.
  tenseki::BreakMask m_breakMask, m_pieceMask;
  std::vector<uint32_t> m_breakScratch;
  void LoadSpanMasks(uint32_t record);
  // The starts a query counts on `record` (near-by: NearStarts; else every
  // keyword's KeywordStarts), ascending without repeats; false when a list is damaged.
  bool CountedStarts(uint32_t record, const std::u16string& keywords, uint32_t near, bool variants,
                     std::vector<uint32_t>& starts);
  int32_t ExcludeWithinPieces(const std::u16string& excluded, bool variants, const std::u16string& query,
                              uint32_t near);
  // During an "or" query: record -> its place in the hit list (UINT32_MAX when
  // absent), so each keyword merges in time linear in its own result.
  std::vector<uint32_t> m_unionAt;
  bool m_bUnionMap = false;
  bool MergeUnionMapped(bool count, const std::vector<uint32_t>& records,
                        const std::vector<uint32_t>& counts);
  void EndUnionMap();
};
