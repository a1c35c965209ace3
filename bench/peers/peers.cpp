// Side-by-side run: each engine builds its indexes and answers the query set in
// a child process of its own (so build time, size and peak memory are its own);
// ripgrep and the command-line program run once per query as whole processes.
#include "bench/peers/peers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bench/common/process.h"
#include "bench/peers/engine.h"
#include "core/index.h"
#include "platform/os/message.h"

namespace tenseki::bench {

namespace {

// Returns null for ripgrep, for unknown names and for peers compiled without their library.
std::unique_ptr<Engine> MakeEngine(const std::string& name, const std::string& data) {
  if (name == "tenseki") return MakeTensekiEngine(data);
  if (name == "fts5") return MakeFts5Engine(data);
  if (name == "xapian") return MakeXapianEngine(data);
  return nullptr;
}

// An empty filter selects every query; otherwise the query id must contain the filter as a
// substring.
bool Selected(const std::string& only, const BenchQuery& q) {
  return only.empty() || q.id.find(only) != std::string::npos;
}

nlohmann::json AnswerJson(const PeerAnswer& a) {
  nlohmann::json j = {{"records", a.records}, {"exact", a.exact}, {"how", a.how}};
  // Writes counts as null when the answer has records but no counts, so Compare can tell "no
  // counts" apart from the empty list of an empty answer.
  j["counts"] = a.counts.empty() && !a.records.empty() ? nlohmann::json(nullptr) : nlohmann::json(a.counts);
  return j;
}

// Times `run` until minSeconds and minRuns are reached. `run` returns the CPU
// time it used in milliseconds, or a negative value on failure.
template <class F>
std::pair<Summary, Summary> TimeRuns(F run, double minSeconds, size_t minRuns, size_t maxRuns) {
  // Runs at least minRuns times, then goes on until the summed wall time reaches minSeconds or the
  // run count reaches maxRuns. A failed run stops the loop, and the summaries cover only the runs
  // that succeeded. For example, minRuns 5, minSeconds 1 and 30 ms per run give 34 runs.
  std::vector<double> wall, cpu;
  double total = 0;
  while (wall.size() < minRuns || (total < minSeconds * 1000 && wall.size() < maxRuns)) {
    auto t0 = Clock::now();
    const double c = run();
    if (c < 0) break;
    wall.push_back(MsSince(t0));
    cpu.push_back(c);
    total += wall.back();
  }
  return {Summarise(wall), Summarise(cpu)};
}

// An in-process run measured by this thread's CPU time.
template <class F>
double InProcess(F run) {
  const double c0 = ThreadCpuMs();
  // A failed run returns -1, which ends the TimeRuns loop.
  if (!run()) return -1;
  return ThreadCpuMs() - c0;
}

std::string Fixed(double v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Agreement of a peer's answer with Tenseki's: pages, then counts.
struct Agreement {
  bool pages = false;
  int counts = -1;  // -1 none given, 0 differ, 1 agree
  size_t missing = 0, extra = 0;
};

// Merges the two ascending record lists: records only in Tenseki's list count as missing, and
// records only in the peer's list count as extra. For example, a reference of {1,3,5} and a peer
// answer of {1,4,5} give 1 missing and 1 extra. Counts are compared only when the pages agree and
// the peer gave counts.
Agreement Compare(const nlohmann::json& ref, const nlohmann::json& peer) {
  Agreement g;
  std::vector<uint32_t> a = ref["records"], b = peer["records"];
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i] < b[j])) {
      ++g.missing;
      ++i;
    } else if (i == a.size() || b[j] < a[i]) {
      ++g.extra;
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  g.pages = g.missing == 0 && g.extra == 0;
  if (!peer["counts"].is_null() && g.pages) g.counts = peer["counts"] == ref["counts"] ? 1 : 0;
  return g;
}

std::string AgreementText(const Agreement& g, bool exact) {
  std::string s;
  if (g.pages)
    s = "pages ok";
  else
    s = "pages differ (" + std::to_string(g.missing) + " missing, " + std::to_string(g.extra) + " extra)";
  s += g.counts < 0 ? ", no counts" : g.counts ? ", counts ok" : ", counts differ";
  if (!exact) s += ", not expressible";
  return s;
}

std::string Mb(uint64_t bytes) { return Fixed(double(bytes) / 1e6, 1); }

}  // namespace

// ---- Children ---------------------------------------------------------------------------

int PeerBuild(const PeerOptions& o) {
  // Messages are silenced so that stdout carries only the build time, which the driver reads back
  // with stod.
  platform::SetMessageHandler([](std::string_view) {});
  std::vector<PageText> texts;
  std::string error;
  // Tenseki rebuilds from its own data set, so only the peers read the extracted texts.
  if (o.engine != "tenseki" && !ReadTexts(o.texts, texts, &error)) {
    std::fprintf(stderr, "tenseki-bench: %s\n", error.c_str());
    return 1;
  }
  // Wiping the folder first means an old .built marker cannot survive a new build.
  std::filesystem::remove_all(o.index);
  std::filesystem::create_directories(o.index);
  auto t0 = Clock::now();
  bool ok;
  if (o.engine == "ripgrep") {
    ok = WriteLineFiles(texts, o.index, &error);
  } else {
    auto engine = MakeEngine(o.engine, o.data);
    ok = engine && engine->Build(texts, o.index, &error);
    if (!engine) error = "unknown engine " + o.engine;
  }
  double ms = MsSince(t0);
  if (!ok) {
    std::fprintf(stderr, "tenseki-bench: %s build: %s\n", o.engine.c_str(), error.c_str());
    return 1;
  }
  // Prints the build time in milliseconds; RunPeers parses this value from the child's output.
  std::printf("%.1f\n", ms);
  return 0;
}

int PeerQuery(const PeerOptions& o) {
  platform::SetMessageHandler([](std::string_view) {});
  auto engine = MakeEngine(o.engine, o.data);
  std::string error;
  if (!engine || !engine->Open(o.index, &error)) {
    std::fprintf(stderr, "tenseki-bench: %s: %s\n", o.engine.c_str(), error.c_str());
    return 1;
  }
  nlohmann::json out;
  for (const BenchQuery& q : QuerySet()) {
    if (!Selected(o.only, q)) continue;
    PeerAnswer a;
    if (!engine->Run(q, a, &error)) {  // warm-up, and the answer compared
      std::fprintf(stderr, "tenseki-bench: %s %s: %s\n", o.engine.c_str(), q.id.c_str(), error.c_str());
      return 1;
    }
    nlohmann::json j = AnswerJson(a);
    // Timed runs go through Time, while the recorded answer comes from the warm-up Run above, so
    // any reshaping Run does is left out of the timing.
    auto [s, c] = TimeRuns([&] { return InProcess([&] { return engine->Time(q); }); },
                           o.minSeconds, o.minRuns, o.maxRuns);
    j["id"] = q.id;
    j["wall_median_ms"] = s.median;
    j["median_ms"] = c.median;  // compared: CPU time
    j["p99_ms"] = c.p99;
    j["wall_p99_ms"] = s.p99;
    j["runs"] = s.runs;
    out["queries"].push_back(j);
  }
  std::ofstream(o.out) << out.dump() << '\n';
  return 0;
}

// ---- Driver ---------------------------------------------------------------------------------

int RunPeers(const PeerOptions& o) {
  // The driver re-runs its own executable with the peer-build and peer-query subcommands, one
  // child process per engine.
  const std::string self = SelfPath();
  std::filesystem::create_directories(o.work);
  std::vector<std::string> engines;
  {
    std::stringstream ss(o.engines);
    for (std::string e; std::getline(ss, e, ',');)
      if (!e.empty()) engines.push_back(e);
  }
  // Tenseki's answers are the reference for every peer. When Tenseki was not listed, it is added
  // at the front.
  if (std::find(engines.begin(), engines.end(), "tenseki") == engines.end())
    engines.insert(engines.begin(), "tenseki");
  // ripgrep gets its line files built in the loop below but is queried separately, with one
  // process per run.
  const bool rg = std::find(engines.begin(), engines.end(), "ripgrep") != engines.end();
  auto minSeconds = Fixed(o.minSeconds, 3);

  struct EngineFigures {
    double buildMs = 0, buildCpuMs = 0;
    uint64_t bytes = 0;
    long buildRss = 0, queryRss = 0;
    nlohmann::json results;  // id -> answer
  };
  std::map<std::string, EngineFigures> fig;
  for (const std::string& e : engines) {
    const std::string index = o.work + "/" + e;
    EngineFigures& f = fig[e];
    // With reuse, an index that has a .built marker keeps the figures stored in that marker.
    // Otherwise the index is rebuilt, and the marker is written only after a successful build.
    const bool built = std::filesystem::exists(index + "/.built");
    if (!(o.reuse && built)) {
      std::fprintf(stderr, "building %s ...\n", e.c_str());
      ProcessResult b = RunProcess({self, "peer-build", "--engine", e, "--data", o.data, "--texts",
                                    o.texts, "--index", index},
                                   true);
      if (b.exitCode != 0) {
        std::fprintf(stderr, "tenseki-bench: %s build failed\n", e.c_str());
        return 1;
      }
      f.buildMs = std::stod(b.out);
      f.buildCpuMs = b.cpuMs;
      f.buildRss = b.peakRssKiB;
      nlohmann::json meta = {{"build_ms", f.buildMs}, {"build_cpu_ms", f.buildCpuMs},
                             {"build_rss_kib", f.buildRss}};
      std::ofstream(index + "/.built") << meta.dump();
    } else {
      nlohmann::json meta = nlohmann::json::parse(std::ifstream(index + "/.built"));
      f.buildMs = meta["build_ms"];
      // build_cpu_ms falls back to 0 when the marker has no such field.
      f.buildCpuMs = meta.value("build_cpu_ms", 0.0);
      f.buildRss = meta["build_rss_kib"];
    }
    // Tenseki's size counts only its index files for the three scopes. Other engines count their
    // whole folder minus the marker.
    if (e == "tenseki") {
      for (int32_t k : {INDEX_WHOLE, INDEX_MAIN, INDEX_NOTES})
        f.bytes += FileBytes(index, IndexFileNames(k));
    } else {
      f.bytes = FolderBytes(index) - FileBytes(index, {".built"});
    }
    if (e == "ripgrep") continue;
    std::fprintf(stderr, "querying %s ...\n", e.c_str());
    const std::string out = o.work + "/" + e + "-results.json";
    std::vector<std::string> argv = {self, "peer-query", "--engine", e, "--data", o.data,
                                     "--index", e == "tenseki" ? index : index, "--out", out,
                                     "--min-seconds", minSeconds};
    if (!o.only.empty()) argv.insert(argv.end(), {"--only", o.only});
    ProcessResult r = RunProcess(argv, false);
    if (r.exitCode != 0) {
      std::fprintf(stderr, "tenseki-bench: %s queries failed\n", e.c_str());
      return 1;
    }
    f.queryRss = r.peakRssKiB;
    const nlohmann::json parsed = nlohmann::json::parse(std::ifstream(out));
    // Results are keyed by query id so the report can look up each query for each engine.
    for (const auto& j : parsed["queries"]) f.results[j["id"].get<std::string>()] = j;
  }

  // ripgrep: one whole process per run.
  if (rg) {
    std::fprintf(stderr, "querying ripgrep ...\n");
    VariantClasses variants;
    variants.Load(o.data);
    EngineFigures& f = fig["ripgrep"];
    for (const BenchQuery& q : QuerySet()) {
      if (!Selected(o.only, q)) continue;
      RipgrepCommand c = RipgrepFor(q, variants, o.work + "/ripgrep");
      // rg exits with 1 when nothing matched, so only exit codes above 1 count as failures. The
      // first run supplies the answer, and the timed runs follow, capped at 200.
      ProcessResult first = RunProcess(c.argv, true);
      if (first.exitCode > 1) {
        std::fprintf(stderr, "tenseki-bench: rg failed on %s\n", q.id.c_str());
        return 1;
      }
      PeerAnswer a;
      ParseRipgrep(first.out, c.counts, a);
      a.exact = c.exact;
      for (const std::string& s : c.argv) a.how += (a.how.empty() ? "" : " ") + s;
      nlohmann::json j = AnswerJson(a);
      long rss = 0;
      // Each timed run is a whole process; its CPU time and peak memory come from RunProcess, and
      // the largest peak across the runs is kept.
      auto [s, cpu] = TimeRuns([&] {
        ProcessResult p = RunProcess(c.argv, true);
        rss = std::max(rss, p.peakRssKiB);
        return p.exitCode <= 1 ? p.cpuMs : -1.0;
      }, o.minSeconds, o.minRuns, 200);
      f.queryRss = std::max(f.queryRss, rss);
      j["wall_median_ms"] = s.median;
      j["median_ms"] = cpu.median;  // whole process: user + system time
      j["p99_ms"] = cpu.p99;
      j["runs"] = s.runs;
      f.results[q.id] = j;
    }
  }

  // The command-line program, whole process: open, query, print.
  EngineFigures cli;
  if (!o.cli.empty()) {
    std::fprintf(stderr, "querying %s ...\n", o.cli.c_str());
    for (const BenchQuery& q : QuerySet()) {
      if (!Selected(o.only, q)) continue;
      std::vector<std::string> argv = {o.cli, "search", "--data", o.data, "--scope", ScopeName(q.kind)};
      if (q.join == Join::Or) argv.push_back("--or");
      argv.push_back(q.variants ? "--variants" : "--no-variants");
      argv.push_back(q.text);
      ProcessResult first = RunProcess(argv, true);
      // The first run only checks that the command succeeds; its output is not compared with
      // Tenseki's answer.
      if (first.exitCode != 0) {
        std::fprintf(stderr, "tenseki-bench: %s failed on %s\n", o.cli.c_str(), q.id.c_str());
        return 1;
      }
      long rss = 0;
      auto [s, cpu] = TimeRuns([&] {
        ProcessResult p = RunProcess(argv, false);
        rss = std::max(rss, p.peakRssKiB);
        return p.exitCode == 0 ? p.cpuMs : -1.0;
      }, o.minSeconds, o.minRuns, 200);
      cli.queryRss = std::max(cli.queryRss, rss);
      // Only timings are kept for the command-line program.
      cli.results[q.id] = {{"median_ms", cpu.median}, {"p99_ms", cpu.p99}, {"wall_median_ms", s.median}};
    }
  }

  // ---- Report ----
  std::ostringstream md;
  std::vector<std::string> peers;
  for (const std::string& e : engines)
    if (e != "tenseki") peers.push_back(e);
  md << "| query | class | Tenseki CPU ms (p99) | pages | occurrences |";
  for (const std::string& p : peers) md << " " << p << " CPU ms | ×Tenseki | " << p << " agreement |";
  if (!o.cli.empty()) md << " tenseki-cli CPU ms | rg ÷ cli |";
  md << "\n|---|---|---|---|---|";
  for (size_t i = 0; i < peers.size(); ++i) md << "---|---|---|";
  if (!o.cli.empty()) md << "---|---|";
  md << "\n";
  // Class summary: the smallest ratio (the peer's best showing) per class.
  std::map<std::string, std::map<std::string, double>> classRatio;
  std::map<std::string, std::map<std::string, bool>> classExact;
  std::map<std::string, double> classTenseki;
  std::vector<std::string> classOrder;
  for (const BenchQuery& q : QuerySet()) {
    if (!Selected(o.only, q)) continue;
    const nlohmann::json& ref = fig["tenseki"].results[q.id];
    const double t = ref["median_ms"];
    uint64_t occ = 0;
    // Occurrences are the sum of Tenseki's per-page counts for the query.
    for (uint32_t c : ref["counts"]) occ += c;
    // classOrder lists the groups in the order their first query appears. classTenseki keeps the
    // slowest Tenseki median in each group.
    if (!classTenseki.count(q.group)) classOrder.push_back(q.group);
    classTenseki[q.group] = std::max(classTenseki[q.group], t);
    md << "| " << q.text << " (" << q.id << ") | " << q.group << " | " << Fixed(t, 3) << " ("
       << Fixed(ref["p99_ms"].get<double>(), 3) << ") | " << ref["records"].size() << " | " << occ << " |";
    for (const std::string& p : peers) {
      const nlohmann::json& r = fig[p].results[q.id];
      const double pm = r["median_ms"];
      Agreement g = Compare(ref, r);
      const bool exact = r["exact"];
      // Dividing by at least 1e-6 ms keeps a zero Tenseki time from causing a division by zero.
      md << " " << Fixed(pm, 3) << " | " << Fixed(pm / std::max(t, 1e-6), 1) << " | "
         << AgreementText(g, exact) << " |";
      double ratio = pm / std::max(t, 1e-6);
      auto& cr = classRatio[q.group];
      // Keeps the smallest ratio for each class and peer.
      cr[p] = cr.count(p) ? std::min(cr[p], ratio) : ratio;
      auto& ce = classExact[q.group];
      // A class counts as exact only while every query in it was expressible and found Tenseki's
      // pages.
      ce[p] = (ce.count(p) ? ce[p] : true) && exact && g.pages;
    }
    if (!o.cli.empty()) {
      const double cm = cli.results[q.id]["median_ms"];
      const double rm = fig.count("ripgrep") ? fig["ripgrep"].results[q.id]["median_ms"].get<double>() : 0;
      // Shows '-' when ripgrep was not run or its median came out as 0.
      md << " " << Fixed(cm, 2) << " | " << (rm > 0 ? Fixed(rm / cm, 1) : "-") << " |";
    }
    md << "\n";
  }
  md << "\n| class | Tenseki CPU ms (slowest query) |";
  for (const std::string& p : peers) md << " " << p << " ×Tenseki (best query) | " << p << " exact pages |";
  md << "\n|---|---|";
  for (size_t i = 0; i < peers.size(); ++i) md << "---|---|";
  md << "\n";
  for (const std::string& c : classOrder) {
    md << "| " << c << " | " << Fixed(classTenseki[c], 3) << " |";
    for (const std::string& p : peers)
      md << " " << Fixed(classRatio[c][p], 1) << " | " << (classExact[c][p] ? "yes" : "no") << " |";
    md << "\n";
  }
  md << "\n| engine | build s (CPU s) | index MB | build peak MB | query peak MB |\n|---|---|---|---|---|\n";
  for (const std::string& e : engines) {
    const EngineFigures& f = fig[e];
    // Converts milliseconds to seconds, bytes to MB (divided by 1e6) and KiB to MiB (divided by
    // 1024).
    md << "| " << e << " | " << Fixed(f.buildMs / 1000, 1) << " (" << Fixed(f.buildCpuMs / 1000, 1)
       << ") | " << Mb(f.bytes) << " | "
       << Fixed(double(f.buildRss) / 1024, 0) << " | " << Fixed(double(f.queryRss) / 1024, 0) << " |\n";
  }
  if (!o.cli.empty())
    md << "| tenseki-cli (per query) | | | | " << Fixed(double(cli.queryRss) / 1024, 0) << " |\n";
  std::fputs(md.str().c_str(), stdout);
  // The same report goes to stdout and to peers.md in the work folder.
  std::ofstream(o.work + "/peers.md") << md.str();

  nlohmann::json all;
  // Writes the build and memory figures for every engine in fig, without the per-query results.
  for (auto& [e, f] : fig)
    all[e] = {{"build_ms", f.buildMs}, {"build_cpu_ms", f.buildCpuMs}, {"bytes", f.bytes},
              {"build_rss_kib", f.buildRss},
              {"query_rss_kib", f.queryRss}};
  std::ofstream(o.work + "/peers-summary.json") << all.dump(1) << '\n';
  return 0;
}

}  // namespace tenseki::bench
