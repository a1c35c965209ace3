// The side-by-side run against ripgrep, SQLite FTS5 and Xapian, and the child
// modes it starts for each engine. Writes its tables to stdout and to
// <work>/peers.md; indexes and answers live under <work>.
#pragma once

#include <cstddef>
#include <string>

namespace tenseki::bench {

struct PeerOptions {
  std::string data;    // the Tenseki data set (its variant file serves every engine)
  std::string texts;   // JSON lines of the pages' indexed texts
  std::string work;    // indexes and results
  std::string engines = "tenseki,fts5,xapian,ripgrep";
  std::string cli;     // the command-line program for whole-process runs (optional)
  std::string only;    // only queries whose id contains this
  bool reuse = false;  // keep indexes built by an earlier run
  double minSeconds = 0.3;
  size_t minRuns = 5;
  size_t maxRuns = 1000;
  // Child modes.
  std::string engine, index, out;
};

int RunPeers(const PeerOptions& options);
int PeerBuild(const PeerOptions& options);
int PeerQuery(const PeerOptions& options);

}  // namespace tenseki::bench
