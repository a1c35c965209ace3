#include "builder/unihan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <numeric>
#include <unordered_map>

#include "core/slots.h"

namespace tenseki::builder {

namespace {

bool ParseCodePoint(const std::string& s, size_t& i, uint32_t& cp) {
  if (s.compare(i, 2, "U+") != 0) return false;
  i += 2;
  size_t start = i;
  uint64_t v = 0;
  while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) && i - start < 8) {
    char c = s[i++];
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  if (i == start || v > 0x10FFFF) return false;
  cp = static_cast<uint32_t>(v);
  return true;
}

int RankOf(const std::string& field) {
  if (field == "kTraditionalVariant" || field == "kSimplifiedVariant") return 0;
  if (field == "kZVariant") return 1;
  if (field == "kSemanticVariant") return 2;
  return -1;
}

}  // namespace

bool ReadUnihanVariants(const std::string& path, std::vector<VariantEdge>& edges,
                        std::string* error) {
  edges.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  std::string line;
  size_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (lineNo == 1 && line.compare(0, 3, "BZh") == 0) {
      if (error) *error = path + ": bzip2-compressed; decompress it first (bzcat)";
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    uint32_t a = 0;
    size_t i = 0;
    if (t2 == std::string::npos || !ParseCodePoint(line, i, a) || i != t1) {
      if (error) *error = path + ":" + std::to_string(lineNo) + ": not a Unihan variant line";
      return false;
    }
    int rank = RankOf(line.substr(t1 + 1, t2 - t1 - 1));
    if (rank < 0) continue;
    // Values: "U+XXXX" or "U+XXXX<source,source", separated by spaces.
    i = t2 + 1;
    while (i < line.size()) {
      uint32_t b = 0;
      if (!ParseCodePoint(line, i, b)) {
        if (error) *error = path + ":" + std::to_string(lineNo) + ": bad code point";
        return false;
      }
      while (i < line.size() && line[i] != ' ') ++i;
      while (i < line.size() && line[i] == ' ') ++i;
      if (a != b && CharSlot(a) >= 0 && CharSlot(b) >= 0) edges.push_back({a, b, rank});
    }
  }
  return true;
}

std::vector<std::vector<uint32_t>> MakeVariantGroups(const std::vector<VariantEdge>& edges,
                                                     size_t cap, VariantStats* stats) {
  std::unordered_map<uint32_t, uint32_t> id;  // code point -> node
  std::vector<uint32_t> parent, size;
  std::vector<uint32_t> codepoint;
  auto node = [&](uint32_t cp) {
    auto [it, fresh] = id.emplace(cp, static_cast<uint32_t>(parent.size()));
    if (fresh) {
      parent.push_back(it->second);
      size.push_back(1);
      codepoint.push_back(cp);
    }
    return it->second;
  };
  auto find = [&](uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::vector<VariantEdge> ordered(edges);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const VariantEdge& l, const VariantEdge& r) { return l.rank < r.rank; });
  VariantStats st;
  st.edges = ordered.size();
  for (const VariantEdge& e : ordered) {
    uint32_t ra = find(node(e.a)), rb = find(node(e.b));
    if (ra == rb) continue;
    if (size[ra] + size[rb] > cap) {
      ++st.skippedByCap;
      continue;
    }
    if (size[ra] < size[rb]) std::swap(ra, rb);
    parent[rb] = ra;
    size[ra] += size[rb];
  }
  std::map<uint32_t, std::vector<uint32_t>> byRoot;
  for (uint32_t x = 0; x < parent.size(); ++x) byRoot[find(x)].push_back(codepoint[x]);
  std::vector<std::vector<uint32_t>> groups;
  for (auto& [root, members] : byRoot) {
    if (members.size() < 2) continue;
    std::sort(members.begin(), members.end());
    groups.push_back(std::move(members));
  }
  std::sort(groups.begin(), groups.end(),
            [](const auto& l, const auto& r) { return l.front() < r.front(); });
  if (stats) *stats = st;
  return groups;
}

}  // namespace tenseki::builder
