// tenseki-bench: data sets for the benchmarks, the in-process latency run, the
// side-by-side run against the peers and the scale run. See docs/performance.md.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/benchdata.h"
#include "bench/peers/peers.h"
#include "bench/search/scale.h"
#include "bench/search/search.h"

using namespace tenseki::bench;

namespace {

// Printed when the command is missing or unknown, and after an unknown option; each of those ends
// with exit status 2.
const char kUsage[] =
    "usage: tenseki-bench COMMAND [options]\n"
    "  make-data --out DIR [--pages N] [--seed S]   synthetic data set\n"
    "  texts --data DIR --out FILE                  indexed texts, one JSON line per page\n"
    "  search --data DIR [--min-seconds S] [--runs N] [--rounds N] [--json FILE] [--only ID]\n"
    "        [--queries FILE]      the keywords of FILE, one query a line, instead of the set\n"
    "        [--variants on|off]   every query with variants on or off (default: as the set says)\n"
    "        [--exclude KEYWORD]   every query leaving out the pages of KEYWORD\n"
    "        [--punctuation on|off] on: matches span no punctuation, line end or piece,\n"
    "                              as the reader counts by default (off: as before)\n"
    "        [--near N]            pairs of the set's keywords as near-by queries within N\n"
    "  peers --data DIR --texts FILE --work DIR [--engines LIST] [--cli PATH]\n"
    "        [--min-seconds S] [--reuse] [--only ID]\n"
    "  scale --data DIR --out DIR [--factor N]      a data set N times as large\n"
    "  smoke                                        all of it on a small synthetic data set\n";

// A cursor over the arguments after the command: Next hands out each token in turn, and Value
// takes the token after an option as its value. A missing value clears ok, which ends the parse
// loop in main and makes it return 2.
struct Args {
  std::vector<std::string> v;
  size_t i = 0;
  bool ok = true;
  bool Next(std::string& key) {
    if (i >= v.size()) return false;
    key = v[i++];
    return true;
  }
  std::string Value(const std::string& key) {
    if (i >= v.size()) {
      std::fprintf(stderr, "tenseki-bench: %s needs a value\n", key.c_str());
      ok = false;
      return {};
    }
    return v[i++];
  }
};

// strtod must consume the whole string: "1e3" gives 1000, while "" and "12x" fail. The false
// result is stored into Args::ok by main, so parsing stops at the first bad number.
bool ToNumber(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  if (s.empty() || *end) {
    std::fprintf(stderr, "tenseki-bench: not a number: %s\n", s.c_str());
    return false;
  }
  return true;
}

// Exit status 1 marks a failure at run time; usage errors return 2 instead.
int Fail(const std::string& msg) {
  std::fprintf(stderr, "tenseki-bench: %s\n", msg.c_str());
  return 1;
}

int Smoke() {
  // A small data set through every mode, each peer that is installed included.
  namespace fs = std::filesystem;
  // The process id in the name keeps two smoke runs at once from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("tenseki-bench-smoke-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The destructor runs on every return below, Fail included. The error_code overload keeps a
  // failed removal from throwing out of it.
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{dir};
  std::string error;
  const std::string data = (dir / "data").string();
  fs::create_directories(data);
  // 600 pages from seed 7, small enough for every mode to finish quickly.
  if (!WriteSyntheticDataSet(data, 600, 7, &error)) return Fail(error);
  SearchOptions so;
  so.data = data;
  // Zero minimum seconds with 3 runs makes each query time a fixed, short number of times.
  so.minSeconds = 0;
  so.minRuns = 3;
  if (RunSearchBench(so) != 0) return 1;
  std::vector<PageText> texts;
  if (!ExtractTexts(data, texts, &error) || !WriteTexts((dir / "texts.jsonl").string(), texts, &error))
    return Fail(error);
  PeerOptions po;
  po.data = data;
  po.texts = (dir / "texts.jsonl").string();
  po.work = (dir / "work").string();
  po.minSeconds = 0;
  po.minRuns = 1;
  po.engines = "tenseki";
#ifdef TENSEKI_BENCH_FTS5
  po.engines += ",fts5";
#endif
#ifdef TENSEKI_BENCH_XAPIAN
  po.engines += ",xapian";
#endif
  // ripgrep joins the engines only when the shell finds an rg that exits 0; the other peers depend
  // on the build flags above.
  if (std::system("rg --version >/dev/null 2>&1") == 0) po.engines += ",ripgrep";
  if (RunPeers(po) != 0) return 1;
  ScaleReport sr;
  if (!ScaleDataSet(data, (dir / "scaled").string(), 3, sr, &error)) return Fail(error);
  // 600 pages scaled by 3 must give exactly 1800 records; any other count means the scale run went
  // wrong.
  if (sr.records != 1800) return Fail("scaled data set has " + std::to_string(sr.records) + " records");
  so.data = (dir / "scaled").string();
  // The search over the scaled set is the last step, and its result is the smoke run's exit
  // status.
  return RunSearchBench(so);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string cmd = argv[1];
  // The command must be argv[1]; only the tokens after it are options.
  Args a{std::vector<std::string>(argv + 2, argv + argc)};
  std::string data, out, texts, work, json, only, engines, cli, index, engine, variants, exclude, queries,
      punctuation;
  // Every number is parsed as a double and checked or cast per command. minSeconds and runs start
  // at -1 so that, left unset, the runners keep their own defaults (see the checks at 184 and
  // 185).
  double pages = 20000, seed = 1, minSeconds = -1, runs = -1, factor = 10, rounds = 1, near = 0;
  bool reuse = false;
  // Options are read for every command; a command ignores those it does not use.
  for (std::string key; a.ok && a.Next(key);) {
    if (key == "--data") data = a.Value(key);
    else if (key == "--out") out = a.Value(key);
    else if (key == "--texts") texts = a.Value(key);
    else if (key == "--work") work = a.Value(key);
    else if (key == "--json") json = a.Value(key);
    else if (key == "--only") only = a.Value(key);
    else if (key == "--queries") queries = a.Value(key);
    else if (key == "--variants") variants = a.Value(key);
    else if (key == "--exclude") exclude = a.Value(key);
    else if (key == "--punctuation") punctuation = a.Value(key);
    else if (key == "--near") a.ok = ToNumber(a.Value(key), near);
    else if (key == "--engines") engines = a.Value(key);
    else if (key == "--engine") engine = a.Value(key);
    else if (key == "--index") index = a.Value(key);
    else if (key == "--cli") cli = a.Value(key);
    else if (key == "--reuse") reuse = true;
    else if (key == "--pages") a.ok = ToNumber(a.Value(key), pages);
    else if (key == "--seed") a.ok = ToNumber(a.Value(key), seed);
    else if (key == "--min-seconds") a.ok = ToNumber(a.Value(key), minSeconds);
    else if (key == "--runs") a.ok = ToNumber(a.Value(key), runs);
    else if (key == "--factor") a.ok = ToNumber(a.Value(key), factor);
    else if (key == "--rounds") a.ok = ToNumber(a.Value(key), rounds);
    else {
      std::fprintf(stderr, "tenseki-bench: unknown option %s\n%s", key.c_str(), kUsage);
      return 2;
    }
  }
  if (!a.ok) return 2;
  // Prints which option the current command lacks and returns whether the value was given.
  auto need = [&](const std::string& v, const char* what) {
    if (v.empty()) std::fprintf(stderr, "tenseki-bench: %s needs %s\n", cmd.c_str(), what);
    return !v.empty();
  };
  std::string error;

  if (cmd == "make-data") {
    if (!need(out, "--out")) return 2;
    // A fractional count passes the check and is truncated by size_t, so 2.7 pages makes 2.
    if (pages < 1 || pages > 4194304) return Fail("--pages must be 1 .. 4194304");
    std::filesystem::create_directories(out);
    if (!WriteSyntheticDataSet(out, size_t(pages), uint32_t(seed), &error)) return Fail(error);
    return 0;
  }
  if (cmd == "texts") {
    if (!need(data, "--data") || !need(out, "--out")) return 2;
    std::vector<PageText> t;
    if (!ExtractTexts(data, t, &error) || !WriteTexts(out, t, &error)) return Fail(error);
    return 0;
  }
  if (cmd == "search") {
    if (!need(data, "--data")) return 2;
    SearchOptions o;
    o.data = data;
    o.json = json;
    o.only = only;
    // Zero is accepted (the smoke run uses it); only a negative value keeps the runner's default.
    if (minSeconds >= 0) o.minSeconds = minSeconds;
    if (runs > 0) o.minRuns = size_t(runs);
    // Below 1 the runner's own number of rounds stays; 2.5 becomes 2.
    if (rounds >= 1) o.rounds = size_t(rounds);
    // 0 means no near-by queries. Otherwise the value must be a whole number from 1 to 300: 2.5
    // fails because uint32_t(2.5) is 2, which is not 2.5.
    if (near != 0 && !(near >= 1 && near <= 300 && near == double(uint32_t(near))))
      return Fail("--near takes 1 .. 300");
    o.near = uint32_t(near);
    o.exclude = exclude;
    o.queries = queries;
    if (!punctuation.empty() && punctuation != "on" && punctuation != "off")
      return Fail("--punctuation takes on or off");
    // Both "off" and an absent option leave noCross false.
    o.noCross = punctuation == "on";
    // Left unset, o.variants keeps the value SearchOptions starts with.
    if (!variants.empty()) {
      if (variants != "on" && variants != "off") return Fail("--variants takes on or off");
      o.variants = variants == "on" ? 1 : 0;
    }
    return RunSearchBench(o);
  }
  // peer-build and peer-query go straight to their runners with whatever options were given. Only
  // the full peers run demands --data, --texts and --work.
  if (cmd == "peers" || cmd == "peer-build" || cmd == "peer-query") {
    PeerOptions o;
    o.data = data;
    o.texts = texts;
    o.work = work;
    o.only = only;
    o.cli = cli;
    o.reuse = reuse;
    o.engine = engine;
    o.index = index;
    o.out = out;
    if (!engines.empty()) o.engines = engines;
    if (minSeconds >= 0) o.minSeconds = minSeconds;
    if (runs > 0) o.minRuns = size_t(runs);
    if (cmd == "peer-build") return PeerBuild(o);
    if (cmd == "peer-query") return PeerQuery(o);
    if (!need(data, "--data") || !need(texts, "--texts") || !need(work, "--work")) return 2;
    return RunPeers(o);
  }
  if (cmd == "scale") {
    if (!need(data, "--data") || !need(out, "--out")) return 2;
    // The factor is truncated by unsigned, so 2.9 scales by 2.
    if (factor < 1) return Fail("--factor must be at least 1");
    ScaleReport r;
    if (!ScaleDataSet(data, out, unsigned(factor), r, &error)) return Fail(error);
    // bytes divided by 1e6 gives decimal megabytes.
    std::printf("scaled data set: %u records, built in %.1f s, indexes %.1f MB\n", r.records,
                r.seconds, double(r.bytes) / 1e6);
    return 0;
  }
  if (cmd == "smoke") return Smoke();
  std::fputs(kUsage, stderr);
  return 2;
}
