// The reading commands of tenseki-cli: search, render, page, text, info,
// catalogue, verify.
#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <memory>

#include "builder/outdir.h"
#include "builder/verify.h"
#include "core/catalogue.h"
#include "core/index.h"
#include "core/slots.h"
#include "core/writer.h"
#include "platform/os/file.h"
#include "tools/cli.h"
#include "tools/cli_internal.h"
#include "scholar/catalogue_tree.h"
#include "scholar/pieces.h"
#include "render/render.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace tenseki::cli {

namespace {

struct Scope {
  int32_t kind;    // index kind for CIndex::Open
  int32_t render;  // scope number for RenderHitPage
};

// Maps --scope (default "whole") to the index kind to open and the matching render scope number;
// any other value is a usage error, so nothing is opened for a bad scope.
Scope ParseScope(const Args& args) {
  const std::string s = args.Value("scope", "whole");
  if (s == "whole") return {INDEX_WHOLE, SCOPE_WHOLE};
  if (s == "main") return {INDEX_MAIN, SCOPE_MAIN};
  if (s == "notes") return {INDEX_NOTES, SCOPE_NOTES};
  Usage("--scope is whole, main or notes, not \"" + s + "\"");
}

// Variant matching is on unless --no-variants is given; giving both flags is a usage error rather
// than letting one win.
bool Variants(const Args& args) {
  if (args.Has("variants") && args.Has("no-variants")) Usage("--variants and --no-variants exclude each other");
  return !args.Has("no-variants");
}

// Every reading command that needs an index opens it through here, so a failed open becomes one
// user-facing line carrying the index's own error text, and the command stops with status 1.
std::unique_ptr<CIndex> OpenIndex(const std::string& folder, int32_t kind) {
  auto index = std::make_unique<CIndex>();
  if (!index->Open(folder, "Index", kind)) Fail("cannot open the data set in " + folder + ": " + index->LastError());
  return index;
}

// True when `s` is well-formed UTF-8: no stray or missing continuation bytes,
// no overlong form, no surrogate, nothing past U+10FFFF.
bool WellFormedUtf8(std::string_view s) {
  // Walks one encoded sequence per step; the lead byte alone fixes its length, and 0 marks a lead
  // that can never start a sequence.
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // Leads 0x80..0xBF are continuation bytes and 0xC0/0xC1 could only encode overlong ASCII, so
    // both get 0; 0xF5 and above would exceed U+10FFFF and also get 0.
    const size_t len = lead < 0x80   ? 1
                       : lead < 0xC2 ? 0
                       : lead < 0xE0 ? 2
                       : lead < 0xF0 ? 3
                       : lead < 0xF5 ? 4
                                     : 0;
    // Also rejects a sequence cut short by the end of the string, e.g. a lone 0xE4 as the last
    // byte.
    if (len == 0 || s.size() - i < len) return false;
    // Keeps the payload bits of the lead: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 this gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    uint32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = cp << 6 | (b & 0x3F);
    }
    // Three-byte forms below U+0800 are overlong, and U+D800..U+DFFF are surrogates, which UTF-8
    // may not carry.
    if (len == 3 && (cp < 0x800 || IsSurrogate(cp))) return false;
    // Four-byte forms below U+10000 are overlong; F4 90 80 80 and up decode past U+10FFFF.
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += len;
  }
  return true;
}

// The keywords joined by `separator`, checked as the search checks a query.
// Bytes that are not UTF-8 are refused here: converted, they would become
// U+FFFD and be searched as a character.
std::u16string Query(const Args& args, char16_t separator) {
  // Each positional argument is one keyword; the joined string is what the index searches.
  if (args.positional.empty()) Usage(args.command + " needs at least one keyword");
  std::u16string q;
  for (size_t i = 0; i < args.positional.size(); ++i) {
    const std::string& k = args.positional[i];
    if (!WellFormedUtf8(k)) Fail("invalid query: keyword " + std::to_string(i + 1) + " is not valid UTF-8");
    if (!q.empty()) q.push_back(separator);
    q += Utf8ToUtf16(k);
  }
  // A default-constructed index is used only to count keywords; a count of zero means the text
  // holds nothing searchable, so the command fails before any data set is opened.
  CIndex probe;
  if (probe.CountKeywords(q) == 0)
    Fail("invalid query \"" + Utf16ToUtf8(q) +
         "\": keywords are Chinese characters, kana and the wildcards ? and *; letters, digits "
         "and other characters below U+0100 are not allowed");
  return q;
}

// The --not keywords, each checked as a query keyword, joined by U+0020; empty
// when there are none.
std::u16string Excluded(const Args& args) {
  // Unlike Query, each --not value is checked on its own, so one bad keyword is reported alone and
  // cannot hide behind valid neighbours.
  std::u16string q;
  auto it = args.lists.find("not");
  if (it == args.lists.end()) return q;
  CIndex probe;
  for (const std::string& k : it->second) {
    // An empty --not value is a usage error, not an empty exclusion.
    if (k.empty()) Usage("--not needs a keyword");
    if (!WellFormedUtf8(k)) Fail("invalid --not keyword: not valid UTF-8");
    const std::u16string u = Utf8ToUtf16(k);
    if (probe.CountKeywords(u) == 0)
      Fail("invalid --not keyword \"" + k +
           "\": keywords are Chinese characters, kana and the wildcards ? and *");
    if (!q.empty()) q.push_back(u' ');
    q += u;
  }
  return q;
}

// Why the book store in `folder` cannot be opened, as one line.
std::string StoreProblem(const std::string& folder) {
  std::string why;
  // Both book store files are checked, but only the first one with a problem is named; when
  // neither reports one, the message carries no parenthesis.
  for (const char* name : {"Index-fl.h", "Index-fl.cnt"}) {
    const std::string path = platform::JoinPath(folder, name);
    if (const std::string problem = platform::FileProblem(path); why.empty() && !problem.empty())
      why = " (" + path + ": " + problem + ")";
  }
  return "cannot open the book store in " + folder + why;
}

uint32_t Record(const Args& args, CFileList& store) {
  // --record is mandatory here; Number() then raises a usage error for a non-integer.
  if (!args.values.count("record")) Usage(args.command + " needs --record N");
  uint32_t r = args.Number("record");
  // Records are 0-based. The count is widened to int64 so an empty store reads "records 0..-1"
  // instead of wrapping to 4294967295.
  if (r >= store.GetRecordCount())
    Fail("record " + std::to_string(r) + " is not in the data set (records 0.." +
         std::to_string(static_cast<int64_t>(store.GetRecordCount()) - 1) + ")");
  return r;
}

// Compact single-line JSON; invalid UTF-8 in a string is replaced rather than making nlohmann
// throw, so output never aborts on a bad name.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Turns the extracted code points back into UTF-8 for the text command's JSON lines.
std::string CodePoints(const std::vector<uint32_t>& cps) {
  std::string s;
  for (uint32_t cp : cps) AppendUtf8(s, cp);
  return s;
}

// When `required`, a missing or oversized catalogue stops the command; otherwise whatever entries
// were read are returned and the caller carries on.
std::vector<CatalogueEntry> LoadCatalogue(const std::string& folder, bool required) {
  std::vector<CatalogueEntry> entries;
  const std::string path = platform::JoinPath(folder, "kvr.dir");
  CatalogueStatus status = ReadCatalogue(path, entries);
  if (status == CatalogueStatus::Missing && required) {
    const std::string why = platform::FileProblem(path);
    // A plain "no such file" or empty explanation is replaced by a generic phrase; any other file
    // problem is shown as reported.
    Fail(path + ": " + (why.empty() || why == platform::kNoSuchFile ? "missing or unreadable" : why));
  }
  if (status == CatalogueStatus::TooLong && required) Fail(path + ": more than 9,999 entries");
  return entries;
}

}  // namespace

// Crossing punctuation breaks is off by default and must be asked for.
void ApplySearchOptions(const Args& args, CIndex& index) {
  index.SetNoCrossBreaks(!args.Has("cross-punctuation"));
  index.SetWithinPiece(args.Has("within-piece"));
  // --exclude-form CHAR (repeatable): left out of the variant groups; near-by keeps whole groups.
  std::vector<uint32_t> forms;
  // Each --exclude-form value must be exactly one character; all are validated even when --near
  // later discards them.
  auto it = args.lists.find("exclude-form");
  for (const std::string& f : it == args.lists.end() ? std::vector<std::string>{} : it->second) {
    // Bytes that are not UTF-8 become an empty string here and so fall into the usage error below.
    const std::u16string u = WellFormedUtf8(f) ? Utf8ToUtf16(f) : std::u16string();
    size_t units = 0;
    // `units` is how many UTF-16 units the first character took; it must cover the whole string,
    // so "A" (1 of 1) or a supplementary character (2 of 2) passes and "AB" (1 of 2) fails.
    const uint32_t cp = u.empty() ? 0 : CodePointAt(u, 0, units);
    if (u.empty() || units != u.size()) Usage("--exclude-form takes one character, not \"" + f + "\"");
    forms.push_back(cp);
  }
  index.SetExcludedForms(args.values.count("near") ? std::vector<uint32_t>{} : forms);
}

// Returns 0 to mean "no near search"; the --or conflict is only checked once --near is present.
uint32_t NearDistance(const Args& args) {
  if (!args.values.count("near")) return 0;
  const uint32_t n = args.Number("near");
  if (n < 1 || n > kMaxNearDistance)
    Usage("--near is 1.." + std::to_string(kMaxNearDistance) + " characters, not " + std::to_string(n));
  if (args.Has("or")) Usage("--near and --or exclude each other");
  return n;
}

// All option and keyword checks run before the index is opened, so usage errors appear even
// without a data set.
int CommandSearch(const Args& args, std::ostream& out, std::ostream&) {
  const Scope scope = ParseScope(args);
  const bool variants = Variants(args);
  const bool table = WantsTable(args);
  std::u16string query = Query(args, u' ');
  const uint32_t near = NearDistance(args);
  // --near counts the keywords of the joined query; one keyword, or one plus wildcards the index
  // does not count, is refused.
  if (near && CIndex().CountKeywords(query) < 2) Usage("--near needs two keywords or more");
  const std::u16string excluded = Excluded(args);
  const std::string folder = DataFolder(args);
  const bool hasRange = args.values.count("range") > 0;
  // --range is parsed early so a malformed number is a usage error; whether the slot exists is
  // checked only after the catalogue is loaded.
  const int32_t rangeSlot = hasRange ? static_cast<int32_t>(args.Number("range")) : 0;
  auto index = OpenIndex(folder, scope.kind);
  ApplySearchOptions(args, *index);
  // Checked after ApplySearchOptions has already set within-piece on the index, but before any
  // search runs.
  if (args.Has("within-piece") && !near && excluded.empty()) Usage("--within-piece goes with --near or --not");
  const std::string typed = Utf16ToUtf8(query);
  // Exactly one of the three searches runs: --near takes precedence, then --or, else all keywords
  // must occur.
  if (near)
    index->NearSearch(query, near, true, variants);
  else if (args.Has("or"))
    index->OrSearch(query, true, variants);
  else
    index->AndSearch(query, true, variants);
  // Exclusion runs after the main search on its hits, and is told the original query and the near
  // distance so it can judge the same matches.
  if (!excluded.empty()) {
    const std::u16string ran = Query(args, u' ');
    index->ExcludeSearch(excluded, variants, &ran, near);
  }
  // Checked after the search and any exclusion, so corruption met by either is reported instead of
  // partial results.
  if (index->LastQueryHitCorruption()) Fail("the index in " + folder + " is corrupt (run tenseki-cli verify)");
  const auto& records = index->GetHitRecords();
  const auto& counts = index->GetHitCounts();

  // --raw prints the index's record and count lists directly, before any catalogue is loaded, so
  // --range and the table options have no effect on it.
  if (args.Has("raw")) {
    if (args.Has("json")) {
      out << Dump(Json{{"records", records}, {"counts", counts}}) << "\n";
    } else {
      uint64_t total = 0;
      std::string text;
      text.reserve(records.size() * 12);
      char number[16];
      for (size_t i = 0; i < records.size(); ++i) {
        // A record with no matching count entry is shown as 0 occurrences.
        uint32_t c = i < counts.size() ? counts[i] : 0;
        total += c;
        // A 16-byte buffer holds any uint32_t (at most 10 digits); to_chars returns the end of the
        // digits written.
        text.append(number, std::to_chars(number, number + sizeof number, records[i]).ptr);
        text.push_back('\t');
        text.append(number, std::to_chars(number, number + sizeof number, c).ptr);
        text.push_back('\n');
      }
      out << text << "# records " << records.size() << " occurrences " << total << "\n";
    }
    return kExitOk;
  }

  // The catalogue is required only for --range; without it the rows are built from the root of
  // whatever entries were read.
  const scholar::CatalogueTree tree(LoadCatalogue(folder, hasRange));
  const scholar::CatalogueNode* range = &tree.Root();
  if (hasRange) {
    // A range must name an existing slot that also has a range node; otherwise the error lists the
    // valid slots 1..Size().
    range = tree.Slot(rangeSlot) ? tree.RangeNode(rangeSlot) : nullptr;
    if (!range)
      Fail("--range " + std::to_string(rangeSlot) + " is not a catalogue slot (1.." +
           std::to_string(tree.Size()) + ")");
  }
  uint64_t occurrences = 0;
  // BuildResultRows also sums the occurrences of the rows it keeps into `occurrences`.
  std::vector<ResultRow> rows = scholar::BuildResultRows(*range, records, counts, occurrences);
  if (table) {
    WriteSearchTable(args, *index, query, scope.render, variants, rows, out);
  } else if (args.Has("json")) {
    Json hits = Json::array();
    // Piece labels are added only when the data set has a piece list; otherwise each hit has no
    // "pieces" key.
    const bool pieces = index->Pieces().IsOpen();
    for (const ResultRow& r : rows) {
      hits.push_back(Json{{"record", r.record},
                          {"count", r.count},
                          {"category", scholar::Utf8Name(r.category)},
                          {"book", scholar::Utf8Name(r.book)},
                          {"volume", scholar::Utf8Name(r.volume)},
                          {"page", r.page}});
      if (!pieces) continue;
      Json list = Json::array();
      for (const scholar::PieceLabel& p : scholar::HitPieceLabels(*index, r.record, query, near, variants))
        list.push_back(Json{{"number", p.number}, {"title", p.title}, {"author", p.author}, {"locator", p.locator}});
      hits.back()["pieces"] = list;
    }
    Json result{{"query", typed}};
    if (near) result["near"] = near;
    // Safe to look up: a non-empty exclusion means the "not" list was present; the keywords are
    // echoed as the user typed them.
    if (!excluded.empty()) result["not"] = args.lists.at("not");
    result["pages"] = rows.size();
    result["occurrences"] = occurrences;
    result["hits"] = hits;
    out << Dump(result) << "\n";
  } else {
    std::string text;
    text.reserve(rows.size() * 64);
    char number[16];
    // Appends one number and the given separator, reusing the stack buffer.
    auto put = [&](uint32_t v, char end) {
      auto [p, ec] = std::to_chars(number, number + sizeof number, v);
      text.append(number, p);
      text.push_back(end);
    };
    for (const ResultRow& r : rows) {
      text += scholar::Utf8Name(r.category);
      text.push_back('\t');
      text += scholar::Utf8Name(r.book);
      text.push_back('\t');
      text += scholar::Utf8Name(r.volume);
      text.push_back('\t');
      put(r.page, '\t');
      put(r.record, '\t');
      // Without a piece list a row ends after the count; with one, author, title and locator
      // columns follow, each joined across the page's pieces.
      if (!index->Pieces().IsOpen()) {
        put(r.count, '\n');
        continue;
      }
      put(r.count, '\t');
      const auto labels = scholar::HitPieceLabels(*index, r.record, query, near, variants);
      text += scholar::JoinField(labels, scholar::PieceField::Author);
      text.push_back('\t');
      text += scholar::JoinField(labels, scholar::PieceField::Title);
      text.push_back('\t');
      text += scholar::JoinField(labels, scholar::PieceField::Locator);
      text.push_back('\n');
    }
    // The closing comment line gives the totals after range filtering.
    out << text << "# pages " << rows.size() << " occurrences " << occurrences << "\n";
  }
  return kExitOk;
}

int CommandRender(const Args& args, std::ostream& out, std::ostream& err) {
  const Scope scope = ParseScope(args);
  const bool variants = Variants(args);
  // The query text as the search leaves it: U+3000 between the keywords.
  std::u16string query = Query(args, u'\u3000');
  // The record number is validated against the opened index's store, so a bad data folder is
  // reported before a bad record.
  auto index = OpenIndex(DataFolder(args), scope.kind);
  ApplySearchOptions(args, *index);
  const uint32_t record = Record(args, index->Store());
  ByteString html;
  // Under the break rule only the occurrences the search counts are marked.
  std::vector<uint32_t> starts;
  // When QueryStarts finds nothing, a null list is passed and the page is rendered without a
  // restricted set of marked starts.
  const bool some = index->QueryStarts(record, query, 0, variants, starts);
  int32_t anchors = RenderHitPage(*index, static_cast<int32_t>(record), html, query, scope.render, variants,
                                  some ? &starts : nullptr);
  // A hit page is composed for every record that can be read, hits or none.
  if (html.empty())
    Fail("record " + std::to_string(record) + " cannot be read (run tenseki-cli verify)");
  // The HTML goes to `out` as raw bytes; the anchor count goes to `err` so standard output holds
  // only the page.
  out.write(reinterpret_cast<const char*>(html.data()), static_cast<std::streamsize>(html.size()));
  out.flush();
  err << "anchors: " << anchors << "\n";
  return kExitOk;
}

// Prints the stored page bytes of one record exactly as kept, without opening any index.
int CommandPage(const Args& args, std::ostream& out, std::ostream&) {
  if (!args.positional.empty()) Usage("page takes no keywords");
  const std::string folder = DataFolder(args);
  CFileList store;
  if (!store.Open(folder, "Index")) Fail(StoreProblem(folder));
  const uint32_t record = Record(args, store);
  ByteString page;
  if (!store.ReadRecordEntry(record, nullptr, &page))
    Fail("record " + std::to_string(record) + " cannot be read (run tenseki-cli verify)");
  out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
  return kExitOk;
}

int CommandText(const Args& args, std::ostream& out, std::ostream&) {
  if (!args.positional.empty()) Usage("text takes no keywords");
  const std::string folder = DataFolder(args);
  CFileList store;
  if (!store.Open(folder, "Index")) Fail(StoreProblem(folder));
  // Without --record every record is written, one JSON line each; with it, just that one.
  uint32_t first = 0, end = store.GetRecordCount();
  if (args.values.count("record")) {
    first = Record(args, store);
    end = first + 1;
  }
  std::string name;
  ByteString page;
  IndexedText text;
  std::string lines;
  for (uint32_t r = first; r < end; ++r) {
    if (!store.ReadRecordEntry(r, &name, &page))
      Fail("record " + std::to_string(r) + " cannot be read (run tenseki-cli verify)");
    int32_t number = 0;
    // A record whose name carries no page number is reported with page 0.
    if (!PageNumberFromName(name.data(), name.size(), number)) number = 0;
    ExtractIndexedText(page, number, text);
    lines += Dump(Json{{"record", r},
                       {"page", number},
                       {"whole", CodePoints(text.whole)},
                       {"main", CodePoints(text.main)},
                       {"notes", CodePoints(text.notes)}});
    lines += "\n";
    // The buffer is written out once it passes 1 MiB, so a full dump does not hold every line in
    // memory.
    if (lines.size() > (1 << 20)) {
      out << lines;
      lines.clear();
    }
  }
  out << lines;
  return kExitOk;
}

// Opening each of the three indexes in turn means a data set missing any one of them fails the
// command.
int CommandInfo(const Args& args, std::ostream& out, std::ostream&) {
  if (!args.positional.empty()) Usage("info takes no arguments");
  const std::string folder = DataFolder(args);
  Json info;
  info["folder"] = folder;
  uint64_t bytes = 0;
  std::error_code ec;
  for (const std::string& f : builder::DataSetFileNames())
    if (fs::is_regular_file(platform::JoinPath(folder, f), ec)) bytes += fs::file_size(platform::JoinPath(folder, f), ec);
  Json indexes = Json::object();
  size_t groups = 0;
  uint32_t records = 0;
  const std::pair<const char*, int32_t> kinds[] = {{"whole", INDEX_WHOLE}, {"main", INDEX_MAIN}, {"notes", INDEX_NOTES}};
  for (const auto& [name, kind] : kinds) {
    auto index = OpenIndex(folder, kind);
    uint32_t used = 0;
    // A slot counts as used when it has a first block, i.e. its list is not kNoList.
    for (uint32_t s = 0; s < kSlotCount; ++s) used += index->FirstBlock(s) != kNoList;
    indexes[name] = Json{{"slots_used", used}, {"blocks", index->BlockCount()}, {"postings_bytes", index->Postings().size}};
    // These two are overwritten on every pass, so the reported values come from the last index
    // opened.
    groups = index->VariantGroups().size();
    records = index->Store().GetRecordCount();
    if (kind == INDEX_WHOLE) {
      info["records"] = records;
      info["header_count"] = index->GetHeaderCount();
      info["name_size"] = index->Store().GetNameSize();
      info["content_bytes"] = index->Store().GetContentSize();
    }
  }
  info["bytes"] = bytes;
  info["indexes"] = indexes;
  info["variant_groups"] = groups;
  std::vector<CatalogueEntry> entries = LoadCatalogue(folder, false);
  // Indexed by level; slot 0 stays unused and levels outside 1..3 are not counted.
  uint32_t levels[4] = {};
  for (const CatalogueEntry& e : entries)
    if (e.level >= 1 && e.level <= 3) ++levels[e.level];
  info["catalogue"] = Json{{"entries", entries.size()}, {"categories", levels[1]}, {"books", levels[2]}, {"volumes", levels[3]}};
  if (args.Has("json")) {
    out << Dump(info) << "\n";
    return kExitOk;
  }
  // Text output reads back the values stored in the JSON above.
  out << "folder          " << folder << "\n"
      << "records         " << records << " (header count " << info["header_count"].get<uint32_t>()
      << ", name size " << info["name_size"].get<uint32_t>() << ")\n"
      << "bytes           " << bytes << " (content " << info["content_bytes"].get<uint64_t>() << ")\n";
  for (const auto& [name, kind] : kinds) {
    const Json& i = indexes[name];
    // Pads the index name to 10 columns, e.g. "whole" gets 5 spaces, so the counts line up.
    out << "index " << name << std::string(10 - std::string(name).size(), ' ') << i["slots_used"].get<uint32_t>()
        << " slots used, " << i["blocks"].get<uint32_t>() << " blocks\n";
  }
  out << "variant groups  " << groups << "\n"
      << "catalogue       " << entries.size() << " entries: " << levels[1] << " categories, " << levels[2]
      << " books, " << levels[3] << " volumes\n";
  return kExitOk;
}

namespace {

using scholar::CatalogueNode;

// Recursive; leaves carry no "children" key at all rather than an empty array.
Json NodeJson(const CatalogueNode& n) {
  Json j{{"slot", n.slot},
         {"name", n.utf8},
         {"level", n.level},
         {"docID", n.docID},
         {"docNo", n.docNo},
         {"curFileName", n.curFileName}};
  if (!n.children.empty()) {
    Json children = Json::array();
    for (const auto& c : n.children) children.push_back(NodeJson(*c));
    j["children"] = children;
  }
  return j;
}

// Indents two spaces per level below 1. docID is 1-based, so docID 5 with docNo 3 prints records
// 4..6; int64 keeps a zero docID or count from wrapping.
void PrintNode(const CatalogueNode& n, std::string& text) {
  text += std::string(static_cast<size_t>(std::max(0, n.level - 1)) * 2, ' ') + std::to_string(n.slot) + "\t" +
          n.utf8 + "\trecords " + std::to_string(int64_t{n.docID} - 1) + ".." +
          std::to_string(int64_t{n.docID} + n.docNo - 2);
  // Only leaves print a page range, starting at curFileName, e.g. 12 with 3 records gives pages
  // 12..14.
  if (n.children.empty())
    text += "\tpages " + std::to_string(n.curFileName) + ".." + std::to_string(int64_t{n.curFileName} + n.docNo - 1);
  text += "\n";
  for (const auto& c : n.children) PrintNode(*c, text);
}

}  // namespace

// The root itself is never printed; its children are the top level in both the JSON and the text
// form.
int CommandCatalogue(const Args& args, std::ostream& out, std::ostream&) {
  if (!args.positional.empty()) Usage("catalogue takes no arguments");
  const scholar::CatalogueTree tree(LoadCatalogue(DataFolder(args), true));
  if (args.Has("json")) {
    Json top = Json::array();
    for (const auto& c : tree.Root().children) top.push_back(NodeJson(*c));
    out << Dump(top) << "\n";
  } else {
    std::string text;
    for (const auto& c : tree.Root().children) PrintNode(*c, text);
    out << text;
  }
  return kExitOk;
}

// Notes and problems are printed before the summary line, so they stay visible on failure.
int CommandVerify(const Args& args, std::ostream& out, std::ostream&) {
  if (!args.positional.empty()) Usage("verify takes no arguments");
  const std::string folder = DataFolder(args);
  builder::VerifyReport report = builder::VerifyDataSet(folder);
  for (const std::string& n : report.notes) out << "note: " << n << "\n";
  for (const std::string& p : report.problems) out << "problem: " << p << "\n";
  out << (report.Ok() ? "OK: " : "FAILED: ") << folder << ": " << report.records << " records, "
      << report.characters << " characters, " << report.slotsUsed[0] << "/" << report.slotsUsed[1] << "/"
      << report.slotsUsed[2] << " slots used (whole/main/notes), " << report.groups << " variant groups, "
      << report.entries << " catalogue entries";
  if (!report.Ok()) out << "; " << report.problems.size() << " problems";
  out << "\n";
  // After the report, a failed verify also throws, so the exit status is 1 and the first problem
  // repeats on the error stream.
  if (!report.Ok()) Fail("verify: " + folder + " is not a sound data set (" + report.problems.front() + ")");
  return kExitOk;
}

}  // namespace tenseki::cli
