/*
 * Times each query of the set in process against lazily opened indexes and reports wall and thread
 * CPU medians, p99s, pages and occurrences to stdout and, optionally, to JSON. For plain character
 * queries it also copies out the posting lists those characters read and times a bare decoding
 * loop over them beside every run, so the report can set the query's CPU time against the cost of
 * just decoding its bytes. RunQuery is the shared entry; PlainSlots, ListBytes and DecodeAll
 * follow the same per-entry list layout: record delta, two-byte position length, position numbers.
 */
#include "bench/search/search.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/codeconverter.h"
#include "core/postings.h"
#include "core/slots.h"
#include "platform/os/message.h"

namespace tenseki::bench {

CIndex* IndexSet::Get(int32_t kind, std::string* error) {
  auto& slot = m_index[size_t(kind)];
  // A failed open leaves the slot empty, so a later Get for the same kind tries again rather than
  // returning a stale null.
  if (!slot) {
    auto index = std::make_unique<CIndex>();
    if (!index->Open(m_folder, "Index", kind)) {
      if (error) *error = index->LastError();
      return nullptr;
    }
    index->SetNoCrossBreaks(m_noCross);
    slot = std::move(index);
  }
  return slot.get();
}

uint64_t QueryAnswer::Occurrences() const {
  uint64_t n = 0;
  for (uint32_t c : counts) n += c;
  return n;
}

void RunQuery(CIndex& index, const BenchQuery& q, QueryAnswer* answer) {
  std::u16string text = Utf8ToUtf16(q.text);
  // A near-by distance wins over the keyword join; the exclusion is applied afterwards, narrowing
  // whichever hits the search left.
  if (q.near)
    index.NearSearch(text, q.near, true, q.variants);
  else if (q.join == Join::And)
    index.AndSearch(text, true, q.variants);
  else
    index.OrSearch(text, true, q.variants);
  if (!q.exclude.empty()) index.ExcludeSearch(Utf8ToUtf16(q.exclude), q.variants);
  if (answer) {
    answer->records = index.GetHitRecords();
    answer->counts = index.GetHitCounts();
  }
}

namespace {

// Slots of the characters of a query whose keywords are runs of indexed
// characters, perhaps joined by "*" (which reads the same lists); false when a
// keyword holds "?" or a character has no list.
bool PlainSlots(CIndex& index, const BenchQuery& q, std::vector<uint32_t>& slots) {
  std::u16string text = Utf8ToUtf16(q.text);
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // Spaces and "*" read no list of their own, so they are skipped; a query of nothing but these
    // gives no slots and is refused below.
    if (u == u' ' || u == u'\u3000' || u == u'*') continue;
    if (u == u'?' || u == u'\uFF1F') return false;
    size_t units = 1;
    // CodePointAt sets units to 2 for a surrogate pair, and the loop's own increment then steps
    // past the second half.
    const uint32_t cp = CodePointAt(text, i, units);
    i += units - 1;
    int32_t own = CharSlot(cp);
    if (own < 0) return false;
    uint32_t slot = uint32_t(own);
    // With variants the variant slot replaces the character's own one; a repeated character pushes
    // its slot again, so its list is copied and decoded once per appearance.
    if (q.variants) index.FindVariantSlot(cp, slot);
    if (index.FirstBlock(slot) == kNoList) return false;
    slots.push_back(slot);
  }
  return !slots.empty();
}

}  // namespace

bool ListBytes(CIndex& index, uint32_t slot, std::vector<uint8_t>& out) {
  PostingCursor c;
  if (!c.Start(&index.Postings(), index.FirstBlock(slot), index.LastRecord(slot))) return false;
  for (;;) {
    uint32_t b = c.ReadByte();
    out.push_back(uint8_t(b));
    uint32_t len = NumberLength(b);
    // A one-byte number keeps 7 bits; longer ones keep 6 bits of the first byte and append each
    // following byte big-endian, e.g. 0x3F-masked first byte 0x02 then 0x10 gives 0x0210 = 528.
    uint32_t delta = b & (len == 1 ? 0x7F : 0x3F);
    for (uint32_t k = 1; k < len; ++k) {
      uint32_t x = c.ReadByte();
      out.push_back(uint8_t(x));
      delta = delta << 8 | x;
    }
    // The little-endian count of position bytes that follow, e.g. lo 0x04, hi 0x01 gives 260 bytes
    // copied as they stand.
    uint32_t lo = c.ReadByte(), hi = c.ReadByte();
    out.push_back(uint8_t(lo));
    out.push_back(uint8_t(hi));
    c.record += delta;
    for (uint32_t n = lo | hi << 8; n; --n) out.push_back(uint8_t(c.ReadByte()));
    if (c.bad) return false;
    // The list's last record bounds the walk, since the blocks carry no end mark this loop reads;
    // bad is checked first so a broken read never counts as a finished list.
    if (c.record >= c.last) return true;
  }
}

uint64_t DecodeAll(const uint8_t* p, const uint8_t* end) {
  uint64_t sum = 0;
  while (p < end) {
    uint32_t n = NumberLength(*p);
    sum += NumberValue(p, n);
    p += n;
    // Same layout ListBytes copied: after each record delta a two-byte length, then that many
    // bytes of numbers, all summed.
    uint32_t len = p[0] | p[1] << 8;
    p += 2;
    const uint8_t* stop = p + len;
    while (p < stop) {
      uint32_t m = NumberLength(*p);
      sum += NumberValue(p, m);
      p += m;
    }
  }
  return sum;
}

namespace {

std::string Fixed(double v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

}  // namespace

bool DecodeLists(CIndex& index, const BenchQuery& q, std::vector<std::vector<uint8_t>>& lists,
                 uint64_t& bytes) {
  std::vector<uint32_t> slots;
  // When PlainSlots refuses, lists and bytes are left as passed in; the caller starts them empty
  // and zero.
  if (!PlainSlots(index, q, slots)) return false;
  lists.clear();
  bytes = 0;
  for (uint32_t s : slots) {
    lists.emplace_back();
    if (!ListBytes(index, s, lists.back())) {
      // A failed list clears everything, so the query reports no decode figures rather than a
      // partial byte count.
      lists.clear();
      bytes = 0;
      return false;
    }
    bytes += lists.back().size();
  }
  return true;
}

double DecodeOnce(const std::vector<std::vector<uint8_t>>& lists) {
  // Writing the sum to a volatile keeps the decoding loop from being optimised away.
  static volatile uint64_t sink = 0;
  const double c0 = ThreadCpuMs();
  uint64_t sum = 0;
  for (const auto& l : lists) sum += DecodeAll(l.data(), l.data() + l.size());
  sink = sink + sum;
  return ThreadCpuMs() - c0;
}

int RunSearchBench(const SearchOptions& o) {
  platform::SetMessageHandler([](std::string_view) {});
  IndexSet indexes(o.data, o.noCross);
  std::vector<QueryFigures> figures;
  std::vector<std::vector<double>> samples, cpuSamples;
  std::vector<BenchQuery> set = o.near ? NearQuerySet(o.near) : QuerySet();
  if (!o.queries.empty()) {
    std::ifstream in(o.queries);
    if (!in) {
      std::fprintf(stderr, "tenseki-bench: %s: cannot be read\n", o.queries.c_str());
      return 1;
    }
    set.clear();
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      // Ids count only the queries kept, so skipped empty lines leave no gaps: f1-, f2-, ...
      set.push_back(MakeQuery("f" + std::to_string(set.size() + 1) + "-" + line, "file", line));
    }
  }
  for (const BenchQuery& q : set) {
    if (!o.only.empty() && q.id.find(o.only) == std::string::npos) continue;
    QueryFigures f;
    f.query = q;
    if (o.variants >= 0) f.query.variants = o.variants == 1;
    // The option's exclusion replaces the set's own, even when it is empty.
    f.query.exclude = o.exclude;
    figures.push_back(f);
  }
  samples.resize(figures.size());
  cpuSamples.resize(figures.size());
  std::vector<std::vector<std::vector<uint8_t>>> decodeLists(figures.size());
  std::vector<std::vector<double>> decodeSamples(figures.size());
  // Rounds over the whole set spread the runs of each query over time, so a
  // burst of load elsewhere does not fall on one query alone.
  for (size_t round = 0; round < std::max<size_t>(o.rounds, 1); ++round) {
    for (size_t i = 0; i < figures.size(); ++i) {
      QueryFigures& f = figures[i];
      const BenchQuery& q = f.query;
      std::string error;
      CIndex* index = indexes.Get(q.kind, &error);
      if (!index) {
        std::fprintf(stderr, "tenseki-bench: %s: %s\n", o.data.c_str(), error.c_str());
        return 1;
      }
      QueryAnswer answer;
      RunQuery(*index, q, &answer);  // warm-up: pages in the lists, builds skip points
      f.pages = uint32_t(answer.records.size());
      f.occurrences = answer.Occurrences();
      // Lists are copied once; queries with a near-by distance or an exclusion read other lists,
      // so they get no decode figures.
      if (round == 0 && !q.near && q.exclude.empty()) DecodeLists(*index, q, decodeLists[i], f.postingBytes);
      std::vector<double>& s = samples[i];
      const size_t before = s.size();
      double total = 0;
      // Counts only this round's runs. With 11 runs minimum, 0.3 s and 2000 at most, a 50 ms query
      // stops after 11 runs (550 ms), while a 0.01 ms one reaches the 2000-run cap at about 20 ms.
      while (s.size() - before < o.minRuns ||
             (total < o.minSeconds * 1000 && s.size() - before < o.maxRuns)) {
        const double c0 = ThreadCpuMs();
        auto t0 = Clock::now();
        RunQuery(*index, q, nullptr);
        s.push_back(MsSince(t0));
        cpuSamples[i].push_back(ThreadCpuMs() - c0);
        total += s.back();
        if (!decodeLists[i].empty()) decodeSamples[i].push_back(DecodeOnce(decodeLists[i]));
      }
    }
  }
  std::vector<double> all;
  for (size_t i = 0; i < figures.size(); ++i) {
    figures[i].time = Summarise(samples[i]);
    figures[i].cpu = Summarise(cpuSamples[i]);
    if (!decodeSamples[i].empty()) figures[i].decodeMs = Summarise(decodeSamples[i]).median;
    // Every wall sample of every query is pooled for the whole-set line, so queries that ran more
    // often weigh more.
    all.insert(all.end(), samples[i].begin(), samples[i].end());
  }

  std::printf("%-22s %-18s %9s %10s %9s %9s %9s %11s %9s %7s\n", "query", "class", "pages", "occurr.",
              "median ms", "p99 ms", "cpu ms", "post. bytes", "decode ms", "dec/ts");
  for (const QueryFigures& f : figures) {
    std::printf("%-22s %-18s %9u %10llu %9s %9s %9s", f.query.id.c_str(), f.query.group.c_str(), f.pages,
                (unsigned long long)f.occurrences, Fixed(f.time.median, 3).c_str(),
                Fixed(f.time.p99, 3).c_str(), Fixed(f.cpu.median, 3).c_str());
    if (f.postingBytes)
      std::printf(" %11llu %9s %7s\n", (unsigned long long)f.postingBytes, Fixed(f.decodeMs, 3).c_str(),
                  Fixed(f.decodeMs / std::max(f.cpu.median, 1e-6), 2).c_str());
    else
      std::printf(" %11s %9s %7s\n", "-", "-", "-");
  }
  Summary overall = Summarise(all);
  std::printf("whole query set: %zu runs, median %.3f ms, p99 %.3f ms, max %.3f ms\n", overall.runs,
              overall.median, overall.p99, overall.max);

  if (!o.json.empty()) {
    nlohmann::json j;
    j["data"] = o.data;
    if (o.near) j["near"] = o.near;
    j["punctuation"] = o.noCross ? "on" : "off";
    if (!o.exclude.empty()) j["exclude"] = o.exclude;
    j["overall"] = {{"median_ms", overall.median}, {"p99_ms", overall.p99}, {"max_ms", overall.max}};
    for (const QueryFigures& f : figures) {
      nlohmann::json e = {{"id", f.query.id},          {"class", f.query.group},
                          {"query", f.query.text},     {"pages", f.pages},
                          {"occurrences", f.occurrences}, {"median_ms", f.time.median},
                          {"p99_ms", f.time.p99},      {"runs", f.time.runs},
                          {"cpu_median_ms", f.cpu.median}};
      if (f.postingBytes) {
        e["posting_bytes"] = f.postingBytes;
        e["decode_ms"] = f.decodeMs;
      }
      j["queries"].push_back(e);
    }
    std::ofstream(o.json) << j.dump(1) << '\n';
  }
  return 0;
}

}  // namespace tenseki::bench
