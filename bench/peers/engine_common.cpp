// Query parsing, variant classes, the Tenseki engine and ripgrep commands.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench/peers/engine.h"
#include "bench/search/search.h"
#include "core/codeconverter.h"
#include "core/index.h"
#include "core/slots.h"

namespace tenseki::bench {

// Any kind other than main or notes, including values that are not index kinds, maps to "whole".
const char* ScopeName(int32_t kind) {
  return kind == INDEX_MAIN ? "main" : kind == INDEX_NOTES ? "notes" : "whole";
}

bool Keyword::HasWildcard() const {
  for (const Unit& u : units)
    if (u.kind != Unit::Char) return true;
  return false;
}

size_t Keyword::CharCount() const {
  size_t n = 0;
  for (const Unit& u : units) n += u.kind == Unit::Char;
  return n;
}

// Splits the text into keywords at ASCII or ideographic spaces. A '*' is kept only when it follows
// a non-star unit, and '?' in ASCII or fullwidth form becomes Any. For example, "*明*?*" yields
// Char, Star, Any: the leading star is dropped at once, and the trailing star is trimmed by flush.
std::vector<Keyword> ParseKeywords(const std::string& utf8) {
  std::u16string s = Utf8ToUtf16(utf8);
  std::vector<Keyword> out;
  Keyword cur;
  auto flush = [&] {
    while (!cur.units.empty() && cur.units.back().kind == Unit::Star) cur.units.pop_back();
    if (!cur.units.empty()) out.push_back(cur);
    cur = Keyword();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t u = s[i];
    if (u == u' ' || u == u'\u3000') {
      flush();
      continue;
    }
    if (u == u'*') {
      if (!cur.units.empty() && cur.units.back().kind != Unit::Star) cur.units.push_back({Unit::Star});
      continue;
    }
    if (u == u'?' || u == u'\uFF1F') {
      cur.units.push_back({Unit::Any});
      continue;
    }
    size_t units = 1;
    const uint32_t cp = CodePointAt(s, i, units);
    // CodePointAt reports how many UTF-16 units it consumed; the loop's ++i covers one of them, so
    // a surrogate pair advances i by two.
    i += units - 1;
    // A character with no slot is skipped without ending the keyword, so the units on either side
    // of it become adjacent.
    if (CharSlot(cp) < 0) continue;
    cur.units.push_back({Unit::Char, cp});
  }
  flush();
  return out;
}

// Each code point is assigned to the first group that lists it. Later groups keep only code points
// not seen before, so no code point belongs to two classes. Groups beyond kMaxVariantGroups are
// ignored.
void VariantClasses::Load(const std::string& dataFolder) {
  CIndex loader;
  loader.LoadVariants(dataFolder);
  const auto& groups = loader.VariantGroups();
  m_first.clear();
  m_members.assign(std::min<size_t>(groups.size(), kMaxVariantGroups), {});
  for (uint32_t g = 0; g < m_members.size(); ++g)
    for (uint32_t cp : groups[g])
      if (m_first.emplace(cp, g).second) m_members[g].push_back(cp);
}

// Returns cp first, followed by the other members of its first group in load order. A code point
// in no group gives a one-element class.
std::vector<uint32_t> VariantClasses::Of(uint32_t cp) const {
  std::vector<uint32_t> out{cp};
  auto it = m_first.find(cp);
  if (it == m_first.end()) return out;
  for (uint32_t m : m_members[it->second])
    if (m != cp) out.push_back(m);
  return out;
}

// ---- Tenseki ------------------------------------------------------------------------

namespace {

class TensekiEngine : public Engine {
 public:
  explicit TensekiEngine(std::string data) : m_data(std::move(data)) {}
  std::string Name() const override { return "tenseki"; }
  // The texts argument is not used. Pages are read back from the data set's own store and written
  // with its variant groups and name size, and the first unreadable record fails the build.
  bool Build(const std::vector<PageText>&, const std::string& folder, std::string* error) override {
    // The store and the three indexes, rebuilt from the data set's pages.
    CFileList store;
    if (!store.Open(m_data, "Index")) {
      if (error) *error = m_data + ": no book store";
      return false;
    }
    std::vector<PageRecord> pages(store.GetRecordCount());
    for (uint32_t r = 0; r < pages.size(); ++r)
      if (!store.ReadRecordEntry(r, &pages[r].name, &pages[r].html)) {
        if (error) *error = "record " + std::to_string(r) + " cannot be read";
        return false;
      }
    CIndex loader;
    loader.LoadVariants(m_data);
    return WriteDataSet(folder, pages, loader.VariantGroups(), error, store.GetNameSize());
  }
  bool Open(const std::string& folder, std::string*) override {
    m_set = std::make_unique<IndexSet>(folder);
    return true;
  }
  // Pairs each record with its count before sorting, so the records come out ascending and each
  // count stays with its record.
  bool Run(const BenchQuery& q, PeerAnswer& a, std::string* error) override {
    CIndex* index = m_set->Get(q.kind, error);
    if (!index) return false;
    QueryAnswer qa;
    RunQuery(*index, q, &qa);
    // Records ascending with their counts (or-queries list later keywords' pages after).
    std::vector<std::pair<uint32_t, uint32_t>> rc(qa.records.size());
    for (size_t i = 0; i < rc.size(); ++i) rc[i] = {qa.records[i], qa.counts[i]};
    std::sort(rc.begin(), rc.end());
    a.records.resize(rc.size());
    a.counts.resize(rc.size());
    for (size_t i = 0; i < rc.size(); ++i) {
      a.records[i] = rc[i].first;
      a.counts[i] = rc[i].second;
    }
    a.how = "CIndex::" + std::string(q.join == Join::And ? "AndSearch" : "OrSearch");
    return true;
  }
  // The query alone: Run's sorting into record order is for the comparison.
  bool Time(const BenchQuery& q) override {
    // Runs the query without collecting an answer, which leaves out the copying and sorting that
    // Run does.
    CIndex* index = m_set->Get(q.kind, nullptr);
    if (!index) return false;
    RunQuery(*index, q, nullptr);  // the hit list stays in the index, as the panel reads it
    return true;
  }

 private:
  std::string m_data;
  std::unique_ptr<IndexSet> m_set;
};

// Produces a regex fragment: a bracket class of all variants when there is more than one,
// otherwise the bare character. A null pointer means the character alone.
std::string CharClass(uint32_t cp, const VariantClasses* variants) {
  std::vector<uint32_t> cls = variants ? variants->Of(cp) : std::vector<uint32_t>{cp};
  std::string s;
  if (cls.size() > 1) s += '[';
  for (uint32_t c : cls) AppendUtf8(s, c);
  if (cls.size() > 1) s += ']';
  return s;
}

}  // namespace

std::unique_ptr<Engine> MakeTensekiEngine(const std::string& dataFolder) {
  return std::make_unique<TensekiEngine>(dataFolder);
}

// ---- ripgrep ---------------------------------------------------------------------------

bool WriteLineFiles(const std::vector<PageText>& texts, const std::string& folder,
                    std::string* error) {
  std::filesystem::create_directories(folder);
  for (int32_t kind : {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES}) {
    const std::string path = folder + "/" + ScopeName(kind) + ".txt";
    std::ofstream f(path, std::ios::binary);
    uint32_t next = 0;
    for (const PageText& t : texts) {
      // Blank lines pad the file up to each record's number, so line n+1 holds record n. The texts
      // must be in ascending record order without duplicates; otherwise later lines shift.
      for (; next < t.record; ++next) f << '\n';  // a line for every record
      f << (kind == INDEX_MAIN ? t.main : kind == INDEX_NOTES ? t.notes : t.whole) << '\n';
      next = t.record + 1;
    }
    if (!f.flush()) {
      if (error) *error = path + ": write failed";
      return false;
    }
  }
  return true;
}

// Builds one regex per keyword. '?' matches any single character, '*' matches a gap of up to 300
// characters, and characters become variant classes only when the query asks for variants.
RipgrepCommand RipgrepFor(const BenchQuery& q, const VariantClasses& variants,
                          const std::string& folder) {
  RipgrepCommand c;
  const std::string file = folder + "/" + ScopeName(q.kind) + ".txt";
  std::vector<std::string> patterns;
  for (const Keyword& k : ParseKeywords(q.text)) {
    std::string p;
    for (const Unit& u : k.units) {
      if (u.kind == Unit::Any) p += ".";
      else if (u.kind == Unit::Star) p += ".{0,300}";
      else p += CharClass(u.cp, q.variants ? &variants : nullptr);
    }
    patterns.push_back(p);
  }
  const std::vector<std::string> base = {"rg", "--no-heading", "--color", "never", "-n"};
  // Or-queries and single keywords run as one rg with -o and one -e per pattern, so every match
  // prints as its own numbered line and can be counted.
  if (q.join == Join::Or || patterns.size() == 1) {
    c.argv = base;
    c.argv.push_back("-o");
    for (const std::string& p : patterns) {
      c.argv.push_back("-e");
      c.argv.push_back(p);
    }
    c.argv.push_back(file);
  } else {
    // and: one filter per keyword, the first with line numbers.
    std::string sh = "rg --no-heading --color never -n -e '" + patterns[0] + "' '" + file + "'";
    for (size_t i = 1; i < patterns.size(); ++i) sh += " | rg --color never -e '" + patterns[i] + "'";
    c.argv = {"/bin/sh", "-c", sh};
    // Later filters see only the lines that earlier filters kept, so the output lists pages once
    // each rather than once per match.
    c.counts = false;
  }
  return c;
}

// Reads the leading decimal number of each output line and counts the line only when ':' follows a
// number above 0. Line n becomes record n-1, and the ordered map keeps the records ascending. For
// example, "12:x\n12:y\n3:z" gives record 2 with count 1 and record 11 with count 2.
void ParseRipgrep(const std::string& out, bool counts, PeerAnswer& a) {
  std::map<uint32_t, uint32_t> hits;
  size_t i = 0;
  while (i < out.size()) {
    size_t eol = out.find('\n', i);
    if (eol == std::string::npos) eol = out.size();
    uint32_t line = 0;
    size_t j = i;
    while (j < eol && out[j] >= '0' && out[j] <= '9') line = line * 10 + uint32_t(out[j++] - '0');
    if (j < eol && out[j] == ':' && line > 0) ++hits[line - 1];
    i = eol + 1;
  }
  a.records.clear();
  a.counts.clear();
  for (auto [r, n] : hits) {
    a.records.push_back(r);
    if (counts) a.counts.push_back(n);
  }
}

}  // namespace tenseki::bench

namespace tenseki::bench {
#ifndef TENSEKI_BENCH_FTS5
// Without the build flag this factory returns null, which the driver reports as an unknown engine.
std::unique_ptr<Engine> MakeFts5Engine(const std::string&) { return nullptr; }
#endif
#ifndef TENSEKI_BENCH_XAPIAN
std::unique_ptr<Engine> MakeXapianEngine(const std::string&) { return nullptr; }
#endif
}  // namespace tenseki::bench
