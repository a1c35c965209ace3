#include "builder/variants.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <queue>
#include <set>
#include <unordered_map>

#include "builder/external.h"
#include "core/slots.h"

namespace fs = std::filesystem;

namespace tenseki::builder {

bool VariantInputs::Empty() const {
  return unihan.empty() && st.empty() && jpVariants.empty() && jpShinjitai.empty() && tw.empty() &&
         hk.empty();
}

namespace {

using Set = std::set<uint32_t>;

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return uint64_t{a} << 32 | b;
}

// Simplified and Japanese forms: what each stands for, and whether it is a
// character of its own as well.
struct Forms {
  std::map<uint32_t, Set> standsFor;  // form -> the characters it stands for (not itself)
  Set tableSelf;  // OpenCC's simplification table names the form among its own candidates (云: 雲 云)
  Set otherSelf;  // other evidence that a form outside that table is a character of its own
};

Forms ReadForms(const VariantInputs& in) {
  Forms forms;
  Set named;  // forms named among the characters they stand for, outside OpenCC's table
  auto add = [&](uint32_t form, uint32_t t) {
    if (CharSlot(form) < 0 || CharSlot(t) < 0) return;
    if (form == t) {
      if (!in.st.count(form)) named.insert(form);
    } else {
      forms.standsFor[form].insert(t);
    }
  };
  for (const auto& [s, candidates] : in.st) {
    for (uint32_t t : candidates) add(s, t);
    if (std::find(candidates.begin(), candidates.end(), s) != candidates.end()) forms.tableSelf.insert(s);
  }
  for (const UnihanVariant& u : in.unihan) {
    if (u.field == UnihanField::Traditional)
      add(u.from, u.to);
    else if (u.field == UnihanField::Simplified && u.to != u.from)
      add(u.to, u.from);  // `to` is a simplified form of `from`
  }
  for (const auto& [t, japanese] : in.jpVariants)
    for (uint32_t j : japanese)
      if (j != t) add(j, t);
  for (const auto& [j, candidates] : in.jpShinjitai)
    for (uint32_t t : candidates) add(j, t);
  // Outside OpenCC's simplification table, a form is a character of its own
  // when a table names it so (Unihan's 云: 云 雲, OpenCC's Japanese 芸: 藝 芸), or
  // when a Chinese character set holds it (the Japanese forms 予, 欠, 証).
  for (const auto& [f, targets] : forms.standsFor)
    if (!in.st.count(f) && (named.count(f) || in.gb0.count(f) || in.big5.count(f) || in.ts.count(f)))
      forms.otherSelf.insert(f);
  return forms;
}

// Union-find over characters; each class keeps its members and what its
// one-way forms stand for.
class Classes {
 public:
  uint32_t Node(uint32_t cp) {
    auto [it, fresh] = m_id.emplace(cp, static_cast<uint32_t>(m_parent.size()));
    if (fresh) {
      m_parent.push_back(it->second);
      m_members.push_back({cp});
      m_targets.emplace_back();
    }
    return it->second;
  }
  uint32_t Find(uint32_t x) {
    while (m_parent[x] != x) x = m_parent[x] = m_parent[m_parent[x]];
    return x;
  }
  uint32_t Root(uint32_t cp) { return Find(Node(cp)); }
  Set& Targets(uint32_t root) { return m_targets[root]; }
  const std::vector<uint32_t>& Members(uint32_t root) const { return m_members[root]; }
  size_t Size() const { return m_parent.size(); }

  enum class Join { Joined, Same, Cap, Distinct };
  // `spelling`: a is a form that stands for b alone, so typing a is typing b.
  Join Merge(uint32_t a, uint32_t b, size_t cap, const std::unordered_set<uint64_t>& distinct,
             bool spelling = false) {
    uint32_t ra = Root(a), rb = Root(b);
    if (ra == rb) return Join::Same;
    if (m_members[ra].size() + m_members[rb].size() > cap) return Join::Cap;
    for (uint32_t x : m_members[ra])
      for (uint32_t y : m_members[rb])
        if (distinct.count(PairKey(x, y)) || m_targets[ra].count(y) || m_targets[rb].count(x))
          return Join::Distinct;
    // A one-way form joins only forms that stand for the same characters: in
    // one class, every member would find what the form stands for (亏, an old
    // form of 于 that also stands for 虧, would make 於 find 虧). Another
    // spelling of it joins it all the same (仏 for 佛, which also stands for 彿).
    const bool differ = m_targets[ra] != m_targets[rb];
    if (differ && (!spelling || (!m_targets[ra].empty() && !m_targets[rb].empty()))) return Join::Distinct;
    if (m_members[ra].size() < m_members[rb].size()) std::swap(ra, rb);
    m_parent[rb] = ra;
    m_members[ra].insert(m_members[ra].end(), m_members[rb].begin(), m_members[rb].end());
    m_members[rb].clear();
    m_targets[ra].insert(m_targets[rb].begin(), m_targets[rb].end());
    m_targets[rb].clear();
    return Join::Joined;
  }

 private:
  std::unordered_map<uint32_t, uint32_t> m_id;
  std::vector<uint32_t> m_parent;
  std::vector<std::vector<uint32_t>> m_members;
  std::vector<Set> m_targets;
};

// Strongly connected components of a graph given as adjacency lists (Tarjan,
// iterative): component number per node.
std::vector<uint32_t> Components(const std::vector<std::vector<uint32_t>>& next) {
  const uint32_t n = static_cast<uint32_t>(next.size());
  constexpr uint32_t kUnseen = UINT32_MAX;
  std::vector<uint32_t> index(n, kUnseen), low(n, 0), comp(n, kUnseen), stack;
  std::vector<bool> onStack(n, false);
  uint32_t counter = 0, comps = 0;
  std::vector<std::pair<uint32_t, size_t>> work;
  for (uint32_t s = 0; s < n; ++s) {
    if (index[s] != kUnseen) continue;
    work.push_back({s, 0});
    while (!work.empty()) {
      auto& [v, i] = work.back();
      if (i == 0) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack[v] = true;
      }
      if (i < next[v].size()) {
        const uint32_t w = next[v][i++];
        if (index[w] == kUnseen)
          work.push_back({w, 0});
        else if (onStack[w])
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      if (low[v] == index[v]) {
        uint32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          onStack[w] = false;
          comp[w] = comps;
        } while (w != v);
        ++comps;
      }
      const uint32_t done = v;
      work.pop_back();
      if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
    }
  }
  return comp;
}

}  // namespace

std::vector<std::vector<uint32_t>> MakeVariantGroups(const VariantInputs& in, size_t cap,
                                                     VariantGroupStats* stats) {
  VariantGroupStats st;
  const Forms forms = ReadForms(in);

  // Relations between characters that are one word written two ways: glyph
  // variants (kZVariant, regional standard forms) and semantic variants. None
  // joins a form to what OpenCC's table says it stands for besides itself
  // (于 is 於 and also a word of its own).
  std::vector<std::pair<uint32_t, uint32_t>> same, semantic;
  for (const UnihanVariant& u : in.unihan) {
    if (u.from == u.to) continue;
    if (u.field == UnihanField::Z) same.emplace_back(u.from, u.to);
    if (u.field == UnihanField::Semantic) semantic.emplace_back(u.from, u.to);
  }
  for (const CharTable* table : {&in.tw, &in.hk})
    for (const auto& [a, values] : *table)
      for (uint32_t b : values)
        if (a != b && CharSlot(a) >= 0 && CharSlot(b) >= 0) same.emplace_back(a, b);
  auto tableTarget = [&](uint32_t f, uint32_t t) {
    if (!forms.tableSelf.count(f)) return false;
    const auto& c = in.st.at(f);
    return std::find(c.begin(), c.end(), t) != c.end();
  };
  auto normalise = [&](std::vector<std::pair<uint32_t, uint32_t>>& edges) {
    for (auto& e : edges)
      if (e.first > e.second) std::swap(e.first, e.second);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    st.skippedDistinct += std::erase_if(
        edges, [&](const auto& e) { return tableTarget(e.first, e.second) || tableTarget(e.second, e.first); });
  };
  normalise(same);
  normalise(semantic);

  // The words: characters joined by those relations alone. A form stands for
  // several words when its characters fall into two or more of them, its own
  // word counted when it is a character of its own or a variant of others (亏
  // stands for 虧 and is an old form of 于), unless that is the word it stands
  // for (為 is a variant of 爲: one word). A form that OpenCC's table names
  // among its own characters always does.
  // Two forms that stand for each other (遥 for 遙 in the simplification
  // table, 遙 for 遥 in the Japanese one) are one word too.
  std::vector<std::pair<uint32_t, uint32_t>> mutual;
  for (const auto& [f, targets] : forms.standsFor)
    for (uint32_t t : targets) {
      auto back = forms.standsFor.find(t);
      if (f < t && back != forms.standsFor.end() && back->second.count(f) && !tableTarget(f, t) &&
          !tableTarget(t, f))
        mutual.emplace_back(f, t);
    }
  Classes words;
  const std::unordered_set<uint64_t> none;
  for (const auto* edges : {&mutual, &same, &semantic})
    for (const auto& [a, b] : *edges) words.Merge(a, b, cap, none);
  auto oneWay = [&](uint32_t f, const Set& targets) {
    if (forms.tableSelf.count(f)) return true;  // OpenCC names it a word of its own: always
    Set w;
    for (uint32_t t : targets) w.insert(words.Root(t));
    const uint32_t own = words.Root(f);
    if (forms.otherSelf.count(f) || words.Members(own).size() >= 2) w.insert(own);
    return w.size() >= 2;
  };

  Classes classes;
  std::unordered_set<uint64_t> distinct;  // a one-way form and what it stands for
  std::vector<std::pair<uint32_t, uint32_t>> alone;
  for (const auto& [f, targets] : forms.standsFor) {
    ++st.forms;
    classes.Node(f);
    for (uint32_t t : targets) classes.Node(t);
    if (oneWay(f, targets)) {
      ++st.oneWay;
      classes.Targets(classes.Root(f)) = targets;
      for (uint32_t t : targets) distinct.insert(PairKey(f, t));
    } else {
      for (uint32_t t : targets) alone.emplace_back(f, t);
    }
  }

  // Joined in order of strength: forms and the one word they stand for, then
  // glyph variants, then semantic variants.
  for (const auto* edges : {&alone, &same, &semantic}) {
    for (const auto& [a, b] : *edges) {
      switch (classes.Merge(a, b, cap, distinct, edges == &alone)) {
        case Classes::Join::Joined:
          if (edges == &alone) ++st.alone;
          break;
        case Classes::Join::Cap: ++st.skippedByCap; break;
        case Classes::Join::Distinct: ++st.skippedDistinct; break;
        case Classes::Join::Same: break;
      }
    }
  }

  // Classes that take part: two or more members, or something to stand for,
  // or something stands for them. Each class's search set is its members and
  // the classes it stands for.
  std::vector<uint32_t> roots;
  std::unordered_map<uint32_t, uint32_t> order;  // root -> index in roots
  for (uint32_t x = 0; x < classes.Size(); ++x) {
    if (classes.Find(x) != x) continue;
    order[x] = static_cast<uint32_t>(roots.size());
    roots.push_back(x);
  }
  const uint32_t n = static_cast<uint32_t>(roots.size());
  std::vector<std::vector<uint32_t>> members(n), standsFor(n);  // standsFor: class indexes
  std::vector<bool> isTarget(n, false);
  for (uint32_t i = 0; i < n; ++i) {
    members[i] = classes.Members(roots[i]);
    std::sort(members[i].begin(), members[i].end());
    if (members[i].size() >= 2) ++st.classes;
    Set seen;
    for (uint32_t t : classes.Targets(roots[i])) {
      const uint32_t j = order[classes.Root(t)];
      if (j != i && seen.insert(j).second) standsFor[i].push_back(j);
    }
  }
  // A class must come after every class it stands for (their members' own
  // groups come first); classes standing for each other share one group.
  const std::vector<uint32_t> comp = Components(standsFor);
  uint32_t comps = 0;
  for (uint32_t c : comp) comps = std::max(comps, c + 1);
  std::vector<std::vector<uint32_t>> compClasses(comps);
  for (uint32_t i = 0; i < n; ++i) compClasses[comp[i]].push_back(i);
  std::vector<std::vector<uint32_t>> groupOf(comps);  // the component's search set
  std::vector<Set> after(comps);                       // components that must come first
  for (uint32_t c = 0; c < comps; ++c) {
    if (compClasses[c].size() > 1) ++st.cycles;
    std::vector<uint32_t>& g = groupOf[c];
    Set in;
    auto add = [&](uint32_t cls) {
      for (uint32_t m : members[cls])
        if (in.insert(m).second) g.push_back(m);
    };
    for (uint32_t i : compClasses[c]) add(i);
    std::vector<uint32_t> targets;
    for (uint32_t i : compClasses[c])
      for (uint32_t j : standsFor[i])
        if (comp[j] != c) targets.push_back(j);
    std::sort(targets.begin(), targets.end(),
              [&](uint32_t a, uint32_t b) { return members[a].front() < members[b].front(); });
    for (uint32_t j : targets) {
      add(j);
      after[c].insert(comp[j]);
      isTarget[j] = true;
    }
  }
  // Kahn's order, smallest first member first among the ready.
  std::vector<uint32_t> waiting(comps, 0);
  std::vector<std::vector<uint32_t>> unblocks(comps);
  for (uint32_t c = 0; c < comps; ++c)
    for (uint32_t d : after[c]) {
      ++waiting[c];
      unblocks[d].push_back(c);
    }
  auto key = [&](uint32_t c) { return groupOf[c].front(); };
  auto later = [&](uint32_t a, uint32_t b) { return key(a) > key(b); };
  std::priority_queue<uint32_t, std::vector<uint32_t>, decltype(later)> ready(later);
  for (uint32_t c = 0; c < comps; ++c)
    if (!waiting[c]) ready.push(c);
  std::vector<std::vector<uint32_t>> groups;
  while (!ready.empty()) {
    const uint32_t c = ready.top();
    ready.pop();
    bool needed = groupOf[c].size() >= 2;
    if (!needed)
      for (uint32_t i : compClasses[c]) needed = needed || isTarget[i];
    if (needed) {
      if (groupOf[c].size() == 1) ++st.singletons;
      groups.push_back(groupOf[c]);
    }
    for (uint32_t d : unblocks[c])
      if (--waiting[d] == 0) ready.push(d);
  }
  st.groups = groups.size();
  if (stats) *stats = st;
  return groups;
}

std::vector<uint32_t> SearchSet(const std::vector<std::vector<uint32_t>>& groups, uint32_t cp) {
  for (const auto& g : groups)
    if (std::find(g.begin(), g.end(), cp) != g.end()) return g;
  return {cp};
}

VariantSources FindInstalledVariantData() {
  VariantSources s;
  UnihanFromPath("/usr/share/unicode", s);
  std::error_code ec;
  for (const char* dir : {"/usr/share/opencc", "/usr/local/share/opencc"}) {
    const std::string d = dir;
    if (fs::is_regular_file(d + "/STCharacters.txt", ec) ||
        (fs::is_regular_file(d + "/STCharacters.ocd2", ec) && HaveLibOpencc())) {
      s.openccDir = d;
      break;
    }
  }
  return s;
}

void UnihanFromPath(const std::string& path, VariantSources& sources) {
  std::error_code ec;
  auto pick = [&](const std::string& dir, const std::string& name) -> std::string {
    for (const char* ext : {".txt", ".txt.bz2"}) {
      const std::string p = dir + "/" + name + ext;
      if (fs::is_regular_file(p, ec)) return p;
    }
    return {};
  };
  if (fs::is_directory(path, ec)) {
    sources.unihanVariants = pick(path, "Unihan_Variants");
    sources.unihanOtherMappings = pick(path, "Unihan_OtherMappings");
    return;
  }
  sources.unihanVariants = path;
  sources.unihanOtherMappings = pick(fs::path(path).parent_path().string(), "Unihan_OtherMappings");
}

bool LoadVariantInputs(const VariantSources& sources, const std::string& work, VariantInputs& in,
                       std::string* used, std::string* error) {
  in = VariantInputs{};
  std::vector<std::string> parts;
  // A .bz2 file is read through bzcat into the work folder.
  auto plain = [&](const std::string& path, std::string& out) {
    if (!path.ends_with(".bz2")) {
      out = path;
      return true;
    }
    if (work.empty()) {
      if (error) *error = "no temporary folder to decompress " + path;
      return false;
    }
    out = work + "/" + fs::path(path).stem().string();
    std::string why;
    if (!RunProgram({"bzcat", path}, "", out, &why)) {
      if (error) *error = path + ": cannot be decompressed (" + why + ")";
      return false;
    }
    return true;
  };
  std::string file;
  if (!sources.unihanVariants.empty()) {
    if (!plain(sources.unihanVariants, file) || !ReadUnihanVariants(file, in.unihan, error)) return false;
    std::string unihan = "Unihan " + sources.unihanVariants;
    if (!sources.unihanOtherMappings.empty()) {
      if (!plain(sources.unihanOtherMappings, file) || !ReadUnihanCharsets(file, in.gb0, in.big5, error))
        return false;
      unihan += " and " + fs::path(sources.unihanOtherMappings).filename().string();
    }
    parts.push_back(unihan);
  }
  if (!sources.openccDir.empty()) {
    const std::string& d = sources.openccDir;
    struct Table {
      const char* name;
      CharTable* into;
      bool required;
    } tables[] = {{"STCharacters", &in.st, true},           {"TSCharacters", &in.ts, true},
                  {"JPVariants", &in.jpVariants, true},     {"JPShinjitaiCharacters", &in.jpShinjitai, false},
                  {"TWVariants", &in.tw, false},            {"HKVariants", &in.hk, false}};
    for (const Table& t : tables) {
      std::string why;
      if (!LoadOpenccTable(d, t.name, *t.into, &why) && t.required) {
        if (error) *error = why;
        return false;
      }
    }
    parts.push_back("OpenCC " + d);
  }
  if (used) {
    used->clear();
    for (const std::string& p : parts) *used += (used->empty() ? "" : "; ") + p;
  }
  return true;
}

}  // namespace tenseki::builder
