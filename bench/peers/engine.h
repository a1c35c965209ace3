// The search engines compared side by side: Tenseki itself, SQLite FTS5
// (trigram), Xapian (CJK n-grams) and ripgrep. Each builds its own index from
// the pages' indexed texts and answers the query set; answers are owned by the
// caller. Queries are parsed once into keywords of characters and wildcards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/common/benchdata.h"

namespace tenseki::bench {

struct Unit {
  enum Kind { Char, Any, Star } kind = Char;
  uint32_t cp = 0;
};
struct Keyword {
  std::vector<Unit> units;  // no leading, trailing or repeated Star
  bool HasWildcard() const;
  size_t CharCount() const;
};
// Keywords of a query, normalised as the evaluation does it.
std::vector<Keyword> ParseKeywords(const std::string& utf8);

// Variant classes: a character stands for every character whose first variant
// group is its own (what the group's posting list holds).
class VariantClasses {
 public:
  void Load(const std::string& dataFolder);
  // The class of cp (cp alone when it is in no group), cp first.
  std::vector<uint32_t> Of(uint32_t cp) const;

 private:
  std::unordered_map<uint32_t, uint32_t> m_first;
  std::vector<std::vector<uint32_t>> m_members;
};

struct PeerAnswer {
  std::vector<uint32_t> records;  // ascending
  std::vector<uint32_t> counts;   // per record; empty when the engine gives none
  bool exact = true;              // false: the engine cannot express the query exactly
  std::string how;                // what was run, in the engine's own terms
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual std::string Name() const = 0;
  // Builds the engine's indexes for the three scopes into `folder`.
  virtual bool Build(const std::vector<PageText>& texts, const std::string& folder,
                     std::string* error) = 0;
  virtual bool Open(const std::string& folder, std::string* error) = 0;
  virtual bool Run(const BenchQuery& q, PeerAnswer& answer, std::string* error) = 0;
  // What is timed: the query as the engine answers it. By default Run; an
  // engine whose Run also reshapes its answer for the comparison leaves that out.
  virtual bool Time(const BenchQuery& q) {
    PeerAnswer scratch;
    return Run(q, scratch, nullptr);
  }
};

// dataFolder: the Tenseki data set (its variant file serves every engine).
std::unique_ptr<Engine> MakeTensekiEngine(const std::string& dataFolder);
std::unique_ptr<Engine> MakeFts5Engine(const std::string& dataFolder);    // null without SQLite
std::unique_ptr<Engine> MakeXapianEngine(const std::string& dataFolder);  // null without Xapian

// ripgrep: one line per page, a file per scope; whole-process runs.
struct RipgrepCommand {
  std::vector<std::string> argv;  // a shell pipeline for "and" queries
  bool exact = true;
  bool counts = true;  // output is "line:match" per match
};
bool WriteLineFiles(const std::vector<PageText>& texts, const std::string& folder,
                    std::string* error);
RipgrepCommand RipgrepFor(const BenchQuery& q, const VariantClasses& variants,
                          const std::string& folder);
// Pages (and counts, when the command gives matches) from ripgrep's output.
void ParseRipgrep(const std::string& out, bool counts, PeerAnswer& answer);

// "whole", "main" or "notes" for an index kind.
const char* ScopeName(int32_t kind);

}  // namespace tenseki::bench
