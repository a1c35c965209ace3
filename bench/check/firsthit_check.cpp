// tenseki-firsthit-check: runs the quick first-occurrence reading of the csv/tsv
// tables (FirstOccurrenceFinder) and the full marking (FindOccurrences with
// firstOnly) over every page of a data set for a list of queries, and reports
// every page where the two answers differ. Exit 0 when none does.
//
//   tenseki-firsthit-check --data DIR --queries FILE [--every N]
//
// FILE has one query a line: options (--scope whole|main|notes, --no-variants,
// --near N), then the keywords; empty lines and lines starting with # are skipped.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/codeconverter.h"
#include "core/filelist.h"
#include "core/index.h"
#include "platform/os/file.h"
#include "scholar/kwic.h"

namespace {

using tenseki::scholar::Occurrence;
using tenseki::scholar::PageHits;

// One line of the query file after parsing. `kind` picks the index that is opened and `scope` what
// both finders read. The defaults are the whole text, variants on and `near` 0, which means no
// near-by restriction.
struct Query {
  std::string line;
  std::u16string keywords;
  int32_t kind = INDEX_WHOLE, scope = SCOPE_WHOLE;
  bool variants = true;
  uint32_t near = 0;
};

// Options may appear anywhere in the line. All other words are joined in order with single spaces
// to form the keywords, so "--scope main 明月 --near 3 故鄉" gives kind INDEX_MAIN, near 3 and
// keywords "明月 故鄉". On failure it returns false with the reason in `why`.
bool ParseQuery(const std::string& line, Query& q, std::string& why) {
  q.line = line;
  std::istringstream in(line);
  std::string word, keywords;
  while (in >> word) {
    if (word == "--scope") {
      in >> word;
      if (word == "main") q.kind = INDEX_MAIN, q.scope = SCOPE_MAIN;
      else if (word == "notes") q.kind = INDEX_NOTES, q.scope = SCOPE_NOTES;
      else if (word != "whole") return why = "--scope is whole, main or notes", false;
    } else if (word == "--no-variants") {
      q.variants = false;
    } else if (word == "--near") {
      // A distance that is missing, not a number, or 0 is refused, because 0 already means "no
      // near-by restriction".
      if (!(in >> q.near) || q.near == 0) return why = "--near needs a distance", false;
    } else {
      if (!keywords.empty()) keywords += ' ';
      keywords += word;
    }
  }
  // A line that holds only options is refused.
  if (keywords.empty()) return why = "no keywords", false;
  q.keywords = tenseki::Utf8ToUtf16(keywords);
  return true;
}

std::string U8(const std::u16string& s) { return tenseki::Utf16ToUtf8(s); }

// What differs between the two answers for a page, or "".
std::string Difference(const PageHits& full, const PageHits& quick) {
  // Each mismatch is appended as " label full/quick", so an empty result means the page agrees.
  std::ostringstream d;
  // The finder says only whether anything is marked, and leaves the offset out
  // (tables show neither).
  if ((full.anchors > 0) != (quick.anchors > 0)) d << " anchors " << full.anchors << "/" << quick.anchors;
  // The forms are compared as whole containers, but only their sizes are printed.
  if (full.forms != quick.forms) d << " forms " << full.forms.size() << "/" << quick.forms.size();
  // Occurrences are compared pair by pair only when both lists have the same length. Otherwise
  // only the two counts are reported.
  if (full.occurrences.size() != quick.occurrences.size()) {
    d << " occurrences " << full.occurrences.size() << "/" << quick.occurrences.size();
  } else {
    for (size_t i = 0; i < full.occurrences.size(); ++i) {
      const Occurrence& a = full.occurrences[i];
      const Occurrence& b = quick.occurrences[i];
      // The offset is printed but not compared, for the reason given above for anchors.
      if (a.anchor != b.anchor || a.form != b.form || a.left != b.left || a.hit != b.hit || a.right != b.right)
        d << " occurrence [" << a.offset << " " << U8(a.left) << "|" << U8(a.hit) << "|" << U8(a.right) << "] / ["
          << b.offset << " " << U8(b.left) << "|" << U8(b.hit) << "|" << U8(b.right) << "]";
    }
  }
  return d.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, queries;
  uint32_t every = 1;
  // Each option takes the next argument. An --every below 1, or one that is not a number (atol
  // gives 0), becomes 1 through the max.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--queries" && i + 1 < argc) queries = argv[++i];
    else if (a == "--every" && i + 1 < argc) every = static_cast<uint32_t>(std::max(1L, std::atol(argv[++i])));
    else {
      std::cerr << "usage: tenseki-firsthit-check --data DIR --queries FILE [--every N]\n";
      return 2;
    }
  }
  if (data.empty() || queries.empty()) {
    std::cerr << "usage: tenseki-firsthit-check --data DIR --queries FILE [--every N]\n";
    return 2;
  }
  std::ifstream file(queries);
  if (!file) {
    std::cerr << "cannot read " << queries << "\n";
    return 1;
  }
  std::vector<Query> list;
  // Every query line is parsed before any check runs, so one bad line stops the run with exit 2.
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    Query q;
    std::string why;
    if (!ParseQuery(line, q, why)) {
      std::cerr << queries << ": \"" << line << "\": " << why << "\n";
      return 2;
    }
    list.push_back(std::move(q));
  }
  size_t failures = 0;
  try {
    for (const Query& q : list) {
      // The index is reopened for each query because the index kind can differ from query to
      // query.
      CIndex index;
      if (!index.Open(data, "Index", q.kind)) {
        std::cerr << "cannot open the data set in " << data << ": " << index.LastError() << "\n";
        return 1;
      }
      // The timing covers building the finder and the page loop, not opening the index.
      const auto t0 = std::chrono::steady_clock::now();
      // The same 10 goes to FindOccurrences below, so both answers are built from the same
      // arguments.
      tenseki::scholar::FirstOccurrenceFinder finder(index, q.keywords, q.scope, q.variants, 10);
      const uint32_t records = index.Store().GetRecordCount();
      size_t pages = 0, withHit = 0, differ = 0;
      PageHits full, quick;
      std::vector<uint32_t> starts;
      // Only every Nth record is checked: with --every 3 over 10 records, records 0, 3, 6 and 9
      // are checked, which is 4 pages.
      for (uint32_t r = 0; r < records; r += every) {
        // The near-by starts are computed once per page, and the same vector goes to both finders.
        // Without --near both get a null pointer.
        if (q.near) index.NearStarts(r, q.keywords, q.near, q.variants, starts);
        const std::vector<uint32_t>* s = q.near ? &starts : nullptr;
        const bool a = tenseki::scholar::FindOccurrences(index, r, q.keywords, q.scope, q.variants, 10, full, s, true);
        const bool b = finder.Find(r, quick, s);
        ++pages;
        if (!full.occurrences.empty()) ++withHit;
        // When the two read results differ, only that is reported. The hit contents are compared
        // only when both agree.
        std::string d = a != b ? " read " + std::to_string(a) + "/" + std::to_string(b) : Difference(full, quick);
        if (d.empty()) continue;
        // Only the first five differing records of a query are printed, but all of them are
        // counted.
        if (++differ <= 5) std::cout << "  record " << r << ":" << d << "\n";
      }
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::cout << (differ ? "DIFFER " : "same   ") << q.line << ": " << pages << " pages, " << withHit
                << " with a hit, " << differ << " different (" << s << " s)\n";
      std::cout.flush();
      // Differences add up over all queries, and any difference makes the exit code 1.
      failures += differ;
    }
  } catch (const tenseki::platform::FileException& e) {
    std::cerr << "read error: " << e.what() << "\n";
    return 1;
  }
  return failures ? 1 : 0;
}
