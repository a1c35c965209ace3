// The chinese-poetry package: Tang, Song and Yuan poetry and the overall
// arrangement of categories and books.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "builder/corpus.h"
#include "builder/interrupt.h"
#include "builder/progress.h"
#include "builder/quick_json.h"
#include "builder/poetry_json.h"
#include "builder/script.h"
#include "core/codeconverter.h"

namespace fs = std::filesystem;

namespace tenseki::builder {

// Hands out the indexes through one shared atomic counter, so each index runs exactly once and on
// whichever thread is free. fn runs concurrently and should touch only what belongs to its own
// index, as the callers here do with per-index vectors. The interruption check comes before each
// index is taken, so work already started finishes but no new index begins.
void ParallelFor(size_t n, size_t threads, const std::function<void(size_t)>& fn) {
  // hardware_concurrency may report 0, so the floor of one thread keeps the pool from being empty.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // Never more threads than items. With n == 0 this gives 0, and the serial branch then runs
  // nothing.
  threads = std::min(threads, n);
  if (threads <= 1) {
    for (size_t i = 0; i < n && !Interrupted(); ++i) fn(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      // next++ is an atomic fetch-and-add, so two threads never get the same i. A thread leaves
      // once the counter passes n.
      for (size_t i; !Interrupted() && (i = next++) < n;) fn(i);
    });
  // Joining before return is required: the threads refer to next and fn, which live in this frame.
  for (auto& th : pool) th.join();
}

namespace poetry {

namespace {
// Set by ReadChinesePoetry for the length of its run and reset on every return. ReadJson and
// ForEachPoem call Add once per file read to its end, so loaders run after the build has been read
// count nothing.
Progress* g_progress = nullptr;
// While ReadChinesePoetry runs with a set: volumes read later get their script count.
const ScriptCounter* g_script = nullptr;
}

namespace {

// The bytes of a file ("" when it cannot be read to the end).
std::string FileText(const std::string& path) {
  // Opening failure throws, but a read error part way only empties the text. The caller's JSON
  // parse then fails and reports "not valid JSON" for that file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CorpusError{path + ": cannot be opened"};
  std::string text;
  std::error_code ec;
  if (const auto size = fs::file_size(path, ec); !ec) text.reserve(size);
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<size_t>(in.gcount()));
  if (in.bad()) text.clear();
  return text;
}

}  // namespace

Json ReadJson(const std::string& path) {
  // With exceptions off, nlohmann returns a discarded value instead of throwing on malformed text;
  // that value is turned into a CorpusError naming the file.
  Json j = Json::parse(FileText(path), nullptr, false);
  if (j.is_discarded()) throw CorpusError{path + ": not valid JSON"};
  if (g_progress) g_progress->Add();
  return j;
}

// Gives "" when j is not an object, the key is missing, or the value is not a string (a numeric
// title, say).
std::string Text(const Json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// A lone string becomes a one-element list. In an array only string elements are kept, so ["a", 1,
// "b"] gives {"a", "b"}. Any other value gives an empty list.
std::vector<std::string> TextList(const Json& j) {
  std::vector<std::string> out;
  if (j.is_string()) {
    out.push_back(j.get<std::string>());
  } else if (j.is_array()) {
    for (const Json& x : j)
      if (x.is_string()) out.push_back(x.get<std::string>());
  }
  return out;
}

std::vector<std::string> Texts(const Json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  return it == j.end() ? std::vector<std::string>{} : TextList(*it);
}

namespace {

// Unlike the folder reader's Blank, this one treats CR and LF as blank and not the ideographic
// space.
bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// One element of a list-of-poems file as the readers use it: its members that
// are texts or lists of texts (an array's text elements), by name. A parsed
// document gives the same: a member named again replaces the earlier one, and
// an element that is no object has no members.
class PoemObject {
 public:
  enum class Kind { Text, List, Other };
  struct Member {
    std::string key;
    bool present = false;
    Kind kind = Kind::Other;
    std::string text;
    // Slots past `items` are leftovers from earlier poems, kept only for their capacity; readers
    // must stop at `items`.
    std::vector<std::string> list;  // the first `items` are this poem's
    size_t items = 0;
  };
  // Members stay from poem to poem (absent), so their texts keep their room.
  void Clear() {
    // Only marks members absent. Their strings and list slots stay allocated and are reused by the
    // next poem with the same keys.
    for (Member& m : m_members) m.present = false;
  }
  // Looks up the key among all members, absent ones included, so a key seen in an earlier poem
  // reuses its slot. A key repeated within one object resets that member, so its later value
  // replaces the first, as in a parsed document.
  Member& Add(const std::string& key) {
    Member* m = nullptr;
    for (Member& x : m_members)
      if (x.key == key) m = &x;
    if (!m) {
      m = &m_members.emplace_back();
      m->key = key;
    }
    m->present = true;
    m->kind = Kind::Other;
    m->items = 0;
    return *m;
  }
  // Absent members are skipped, so a key only earlier poems had is not found.
  const Member* Find(const char* key) const {
    for (const Member& m : m_members)
      if (m.present && m.key == key) return &m;
    return nullptr;
  }

 private:
  std::vector<Member> m_members;
};

// Beside the document's Text and Texts, for PoemFrom to take either.
using poetry::Text;
using poetry::Texts;

// A list member gives "" here, as the Json overload does for an array.
std::string Text(const PoemObject& j, const char* key) {
  const PoemObject::Member* m = j.Find(key);
  return m && m->kind == PoemObject::Kind::Text ? m->text : std::string();
}

std::vector<std::string> Texts(const PoemObject& j, const char* key) {
  const PoemObject::Member* m = j.Find(key);
  if (!m || m->kind == PoemObject::Kind::Other) return {};
  if (m->kind == PoemObject::Kind::Text) return {m->text};
  // Only the first `items` strings are this poem's; the rest are stale slots.
  return std::vector<std::string>(m->list.begin(), m->list.begin() + static_cast<std::ptrdiff_t>(m->items));
}

// Parse events of a list-of-poems file (nlohmann's SAX interface): each
// element of the outer array goes to `fn` as a PoemObject once it ends,
// without the document being built.
class PoemListEvents {
 public:
  using Fn = std::function<void(const PoemObject&, size_t)>;
  // Keeps a reference to fn, so fn must outlive these events; ForEachPoem holds both for the whole
  // parse.
  explicit PoemListEvents(const Fn& fn) : m_fn(fn) {}
  bool IsList() const { return m_list; }

  bool null() { return Scalar(); }
  bool boolean(bool) { return Scalar(); }
  bool number_integer(Json::number_integer_t) { return Scalar(); }
  bool number_unsigned(Json::number_unsigned_t) { return Scalar(); }
  bool number_float(Json::number_float_t, const std::string&) { return Scalar(); }
  bool binary(Json::binary_t&) { return Scalar(); }
  // Depth counts open containers: 1 is inside the outer array, 2 inside a poem object, 3 inside a
  // member's array. A string at depth 2 is the member's text. At depth 3 it is appended to the
  // member's list, reusing an old slot when one is free. Strings nested deeper are ignored.
  bool string(std::string& value) {
    if (m_depth == 2 && m_member) {
      m_member->kind = PoemObject::Kind::Text;
      m_member->text.assign(value);
    } else if (m_depth == 3 && m_member && m_member->kind == PoemObject::Kind::List) {
      if (m_member->items == m_member->list.size()) m_member->list.emplace_back();
      m_member->list[m_member->items++].assign(value);
    }
    return Scalar();
  }
  // Only keys of a poem's own object make members; keys of objects nested in a member's value are
  // ignored.
  bool key(std::string& name) {
    if (m_depth == 2 && m_poem) m_member = &m_object.Add(name);
    return true;
  }
  bool start_object(std::size_t) {
    // An object directly in the outer array starts a poem, with every member marked absent.
    if (m_depth == 1 && m_list) {
      m_object.Clear();
      m_poem = true;
    }
    ++m_depth;
    return true;
  }
  bool end_object() {
    // Closing the poem object returns to depth 1. The poem is handed to fn with its position in
    // the array, then that position is advanced.
    if (--m_depth == 1 && m_poem) {
      m_poem = false;
      m_member = nullptr;
      m_fn(m_object, m_count++);
    }
    return true;
  }
  bool start_array(std::size_t) {
    // An array at depth 0 marks the file as a list. An array element of the list is delivered as
    // an empty poem, so numbering still follows array positions. An array as a member's value
    // makes that member a list.
    if (m_depth == 0) m_list = true;
    else if (m_depth == 1 && m_list) Element();
    else if (m_depth == 2 && m_member) m_member->kind = PoemObject::Kind::List;
    ++m_depth;
    return true;
  }
  bool end_array() {
    // Returning to depth 2 ends the member's array value, so later strings at depth 2 cannot land
    // in it.
    if (--m_depth == 2) m_member = nullptr;
    return true;
  }
  // Returning false stops the parse; the parse call then reports failure.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // A value that opens nothing: an element of the list that is no object, or a member's value.
  bool Scalar() {
    // A scalar element of the list is delivered as an empty poem, keeping later poems' numbers
    // equal to their array positions. A scalar at depth 2 completes the current member's value.
    if (m_depth == 1 && m_list) Element();
    if (m_depth == 2) m_member = nullptr;
    return true;
  }
  void Element() {
    m_object.Clear();
    m_fn(m_object, m_count++);
  }

  const Fn& m_fn;
  PoemObject m_object;
  PoemObject::Member* m_member = nullptr;  // the member whose value is being read
  size_t m_depth = 0, m_count = 0;
  bool m_list = false, m_poem = false;
};

// Works on both a parsed Json and a PoemObject through the overloaded Text and Texts, so the same
// book code serves eager and streamed reading. Blank notes are dropped here.
template <class Object>
Poem PoemFrom(const Object& j, const char* titleKey = "title", const char* bodyKey = "paragraphs") {
  Poem p;
  p.title = Text(j, titleKey);
  p.author = Text(j, "author");
  p.body = Texts(j, bodyKey);
  for (std::string& n : Texts(j, "notes"))
    if (!Blank(n)) p.notes.push_back(std::move(n));
  return p;
}

// The script count of the poem's item (PoemItem): its blank texts hold no ideograph.
ScriptCount PoemScript(const Poem& p) {
  // Only called while g_script is set. Title, author, biography, body and notes are all counted,
  // matching what PoemItem puts on the item.
  ScriptCount count;
  for (const std::string* t : {&p.title, &p.author, &p.bio}) g_script->Count(*t, count);
  for (const std::vector<std::string>* list : {&p.body, &p.notes})
    for (const std::string& t : *list) g_script->Count(t, count);
  return count;
}

// Files "<prefix>.<number>.json" in a folder, in numeric order.
std::vector<std::string> NumberedFiles(const std::string& folder, const std::string& prefix) {
  // Accepts only "<prefix>.<digits>.json". For prefix "poet.tang", "poet.tang.52000.json" yields
  // 52000. The length test requires at least one digit. Sorting by number puts 1000 after 999,
  // where a name sort would put it after 1. A digit run too long for long makes stol throw
  // out_of_range, which the callers' catch blocks report.
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (name.size() <= prefix.size() + 6 || name.compare(0, prefix.size() + 1, prefix + ".") != 0 ||
        name.substr(name.size() - 5) != ".json")
      continue;
    std::string digits = name.substr(prefix.size() + 1, name.size() - prefix.size() - 6);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    found.emplace_back(std::stol(digits), e.path().string());
  }
  // ec is set by a failure either in opening the folder or in stepping through it.
  if (ec) throw CorpusError{folder + ": cannot be read"};
  if (found.empty()) throw CorpusError{folder + ": no " + prefix + ".*.json files"};
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// A book's poems, read on demand: its files, where each file's poems start in
// the book, and the biographies by poem. Shared read-only by its volumes.
struct PoemFiles {
  std::vector<std::string> files;
  // Holds files.size() + 1 entries. File f's poems are numbered first[f] up to first[f + 1] in the
  // book. The last entry is the number of poems kept after a limit.
  std::vector<size_t> first;  // each file's first poem, then the number kept
  std::function<Poem(const PoemObject&)> make;
  bool inlineNotes = false;
  // Keyed by the poem's number in the book, as AttachBiographies fills it.
  std::unordered_map<size_t, std::string> bios;
};

// Runs fn, which reads `file`; false with the reason (naming the file) when it fails.
bool Reading(const std::string& file, std::string* error, const std::function<void()>& fn) {
  // A CorpusError already names its file and is passed on as is. Other standard exceptions (from
  // the JSON parser, stol, allocation) get the file prefixed. Anything not derived from
  // std::exception propagates.
  try {
    fn();
    return true;
  } catch (const CorpusError& e) {
    if (error) *error = e.message;
  } catch (const std::exception& e) {
    if (error) *error = file + ": " + e.what();
  }
  return false;
}

// The poems of a list-of-poems file, each with its number in the file, as
// they are parsed. A file that is not valid JSON, or no list, fails once it
// has been parsed to its end (after poems before the fault have been given).
void ForEachPoem(const std::string& file, const PoemListEvents::Fn& fn) {
  PoemListEvents events(fn);
  const std::string text = FileText(file);
  // When QuickJson's Send reports false, the same events are run through nlohmann's SAX parser,
  // and only a failure there too makes the file invalid.
  if (!QuickJson(text).Send(events) && !Json::sax_parse(text, &events)) throw CorpusError{file + ": not valid JSON"};
  if (!events.IsList()) throw CorpusError{file + ": not a list of poems"};
  // Progress is counted only for files read through as a list.
  if (g_progress) g_progress->Add();
}

// Reads the files in parallel for what the book's arrangement needs: how many
// poems each holds (at most `limit` in all) and every poem's author; with
// g_script, every poem's script count too (without its biography).
std::shared_ptr<PoemFiles> ScanPoemFiles(const std::vector<std::string>& files,
                                         const std::function<Poem(const PoemObject&)>& make,
                                         std::vector<std::string>& authors,
                                         std::vector<ScriptCount>& scripts,
                                         const std::string& inlineNoteBook = {},
                                         size_t limit = SIZE_MAX) {
  // Each worker writes only its own index of parts, partScripts and errors. Joining them
  // afterwards in file order makes the poem numbering independent of thread timing. Example: files
  // with 3 and 2 poems give first {0, 3, 5}.
  std::vector<std::vector<std::string>> parts(files.size());
  std::vector<std::vector<ScriptCount>> partScripts(files.size());
  std::vector<std::string> errors(files.size());
  ParallelFor(files.size(), 0, [&](size_t i) {
    Reading(files[i], &errors[i], [&] {
      ForEachPoem(files[i], [&](const PoemObject& x, size_t) {
        Poem p = make(x);
        if (g_script) partScripts[i].push_back(PoemScript(p));
        parts[i].push_back(std::move(p.author));
      });
    });
  });
  // All files are read before any error is raised; the first failing file in file order is the one
  // reported.
  for (const std::string& e : errors)
    if (!e.empty()) throw CorpusError{e};
  auto src = std::make_shared<PoemFiles>();
  src->files = files;
  src->make = make;
  // Any non-empty book name turns inline notes on for every poem the loaders build.
  src->inlineNotes = !inlineNoteBook.empty();
  authors.clear();
  scripts.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    src->first.push_back(authors.size());
    for (std::string& a : parts[i]) authors.push_back(std::move(a));
    scripts.insert(scripts.end(), partScripts[i].begin(), partScripts[i].end());
  }
  // With a limit (the sample's 300, say) later poems are dropped from authors and scripts. The
  // final entry of first then records the kept count, which PoemRange uses to skip the rest.
  if (authors.size() > limit) authors.resize(limit);
  if (scripts.size() > limit) scripts.resize(limit);
  src->first.push_back(authors.size());
  return src;
}

// The script count of the book's poems [from, to) with their biographies, as
// PoemRange's items hold them; none when the poems were not counted.
std::optional<ScriptCount> RangeScript(const PoemFiles& src, const std::vector<ScriptCount>& scripts, size_t from,
                                       size_t to) {
  // scripts is empty when g_script was unset during the scan, so the size test also catches that
  // case. Biographies are counted here because the scan ran before AttachBiographies added them.
  if (!g_script || to > scripts.size()) return std::nullopt;
  ScriptCount count;
  for (size_t i = from; i < to; ++i) count += scripts[i];
  for (const auto& [at, bio] : src.bios)
    if (at >= from && at < to) g_script->Count(bio, count);
  return count;
}

// A loader for the book's poems [from, to), as items.
ItemLoader PoemRange(std::shared_ptr<const PoemFiles> src, size_t from, size_t to) {
  // The loader holds the shared PoemFiles, so it stays alive as long as any volume's loader does.
  // Files wholly outside [from, to) are not opened. A file that overlaps is parsed in full,
  // keeping only the poems in range. Example: with first {0, 3, 5} and range [2, 4), file 0 gives
  // poem 2 and file 1 gives poem 3, its element 0.
  return [src, from, to](std::vector<Item>& items, std::string* error) {
    const PoemFiles& pf = *src;
    for (size_t f = 0; f < pf.files.size(); ++f) {
      if (pf.first[f + 1] <= from || pf.first[f] >= to) continue;
      const bool read = Reading(pf.files[f], error, [&] {
        ForEachPoem(pf.files[f], [&](const PoemObject& x, size_t n) {
          const size_t at = pf.first[f] + n;
          if (at < from || at >= to || at >= pf.first[f + 1]) return;
          Poem p = pf.make(x);
          p.inlineNotes = pf.inlineNotes;
          if (auto it = pf.bios.find(at); it != pf.bios.end()) p.bio = it->second;
          items.push_back(PoemItem(p));
        });
      });
      // On failure the items already appended stay in `items`.
      if (!read) return false;
    }
    return true;
  };
}

// Gives the first poem of each author in the list the author's biography.
void AttachBiographies(PoemFiles& src, const std::vector<std::string>& authors, const std::string& authorsFile,
                       const char* nameKey, const char* descKey) {
  // emplace keeps the first entry for a name listed twice. A file that is no array gives no
  // biographies.
  Json list = ReadJson(authorsFile);
  std::map<std::string, std::string> bio;
  if (list.is_array())
    for (const Json& a : list) bio.emplace(Text(a, nameKey), Text(a, descKey));
  std::set<std::string> seen;
  for (size_t i = 0; i < authors.size(); ++i) {
    // Authors are in book order, so only an author's first poem gets the biography. Blank
    // biographies are left out.
    if (!seen.insert(authors[i]).second) continue;
    auto it = bio.find(authors[i]);
    if (it != bio.end() && !Blank(it->second)) src.bios.emplace(i, it->second);
  }
}

// A book of one volume, "全一卷", holding the poems of one file.
Book SingleVolumeBook(const std::string& name, const std::string& file,
                      const std::function<Poem(const PoemObject&)>& make) {
  // The whole file is scanned for its count; its poems are read again only when the single volume
  // is loaded.
  std::vector<std::string> authors;
  std::vector<ScriptCount> scripts;
  auto src = ScanPoemFiles({file}, make, authors, scripts);
  Book b{name, file, {}};
  b.volumes.push_back(
      Volume{"全一卷", file, {}, PoemRange(src, 0, authors.size()), RangeScript(*src, scripts, 0, authors.size())});
  return b;
}

// Volumes of whole author runs, read on demand.
std::vector<Volume> AuthorVolumes(std::shared_ptr<const PoemFiles> src, const std::vector<std::string>& authors,
                                  const std::vector<ScriptCount>& scripts, size_t target,
                                  const std::string& source) {
  std::vector<Volume> volumes;
  // Names look like "第一冊 李白—杜甫", or carry one name when the run holds a single author. FitName
  // caps the name's length.
  for (const auto& [from, to] : AuthorRanges(authors, target)) {
    const std::string& first = authors[from];
    const std::string& last = authors[to - 1];
    std::string names = first == last ? first : first + "—" + last;
    volumes.push_back(Volume{FitName("第" + ChineseNumber(static_cast<int>(volumes.size()) + 1) + "冊 " + names),
                             source, {}, PoemRange(src, from, to), RangeScript(*src, scripts, from, to)});
  }
  return volumes;
}

// 全唐詩 / 全宋詩 from quantangshi.
Book ReadQuan(const std::string& dist, const std::string& kind, const std::string& name,
              bool sample) {
  std::string folder = dist + "/quantangshi";
  std::vector<std::string> files = NumberedFiles(folder, "poet." + kind);
  // The sample takes a file rich in collation notes (poet.tang.52000.json).
  if (sample) files = {files[std::min<size_t>(files.size() - 1, 52)]};
  std::vector<std::string> authors;
  std::vector<ScriptCount> scripts;
  auto src = ScanPoemFiles(files, [](const PoemObject& j) { return PoemFrom(j); }, authors, scripts, name,
                           sample ? 300 : SIZE_MAX);
  AttachBiographies(*src, authors, folder + "/authors." + kind + ".json", "name", "desc");
  Book b{name, folder + "/poet." + kind + ".*.json", {}};
  // The sample aims for 100 poems a volume against 1000 for the full book. AuthorRanges may reach
  // up to twice that target.
  b.volumes = AuthorVolumes(src, authors, scripts, sample ? 100 : 1000, b.source);
  return b;
}

// 御定全唐詩: 900 卷, one file each.
Book ReadYuding(const std::string& dist, bool sample) {
  std::string folder = dist + "/yudingquantangshi/json";
  std::vector<std::string> files;
  // Files 001.json to 900.json are assumed, not looked up. A missing one fails in FileText as
  // "cannot be opened". The sample keeps 1 to 3 and 795.
  for (int n = 1; n <= 900; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%03d.json", n);
    if (!sample || n <= 3 || n == 795) files.push_back(folder + name);
  }
  // A volume per file, named by its first poem's "volume"; its poems are read
  // again when the volume is laid out.
  std::vector<Volume> volumes(files.size());
  std::vector<std::string> errors(files.size());
  // Its items, or its name and (with g_script) its script count.
  auto poems = [](const std::string& file, std::vector<Item>* items, std::string* name,
                  std::optional<ScriptCount>* script) {
    ForEachPoem(file, [&](const PoemObject& x, size_t) {
      // Assigns while the name is still empty, so the first poem with a non-empty "volume" names
      // the file.
      if (name && name->empty()) *name = Text(x, "volume");
      // For the name alone, no Poem is built.
      if (!items && !script) return;
      Poem p = PoemFrom(x);
      p.bio = Text(x, "biography");
      if (script) **script += PoemScript(p);
      if (items) items->push_back(PoemItem(p));
    });
  };
  ParallelFor(files.size(), 0, [&](size_t i) {
    Volume& v = volumes[i];
    v.source = files[i];
    // The count is engaged at zero before reading so the lambda can add into it.
    if (g_script) v.script = ScriptCount{};
    // On failure the volume stays half-filled, but the error thrown below discards the whole book.
    if (!Reading(files[i], &errors[i], [&] { poems(files[i], nullptr, &v.name, v.script ? &v.script : nullptr); }))
      return;
    // Falls back to the file's position: in the sample, file 795 is at index 3 and is named 卷四.
    if (v.name.empty()) v.name = "卷" + ChineseNumber(static_cast<int>(i) + 1);
    v.locator = true;
    // Each volume's loader re-reads its file for the items only, without name or script count.
    v.load = [file = files[i], poems](std::vector<Item>& items, std::string* error) {
      return Reading(file, error, [&] { poems(file, &items, nullptr, nullptr); });
    };
  });
  for (const std::string& e : errors)
    if (!e.empty()) throw CorpusError{e};
  return Book{"御定全唐詩", folder, std::move(volumes)};
}

Book ReadSongci(const std::string& dist) {
  std::string folder = dist + "/songci";
  std::vector<std::string> authors;
  std::vector<ScriptCount> scripts;
  // Passing the book name turns inline notes on. No limit and no sample: the caller reads this
  // book only in the full build.
  auto src = ScanPoemFiles(
      NumberedFiles(folder, "ci.song"), [](const PoemObject& j) { return PoemFrom(j, "rhythmic"); }, authors, scripts,
      "全宋詞");
  AttachBiographies(*src, authors, folder + "/author.song.json", "name", "description");
  Book b{"全宋詞", folder + "/ci.song.*.json", {}};
  b.volumes = AuthorVolumes(src, authors, scripts, 1000, b.source);
  return b;
}

Book ReadHuajianji(const std::string& dist, bool sample) {
  std::string folder = dist + "/wudaishici/huajianji";
  const char* parts[] = {"0-preface", "1-juan", "2-juan", "3-juan", "4-juan", "5-juan",
                         "6-juan",    "7-juan", "8-juan", "9-juan", "x-juan"};
  Book b{"花間集", folder, {}};
  // Eleven files: the preface, then parts one to nine and "x-juan" as the tenth. The sample keeps
  // the first two. Poems are read at once into the volume, not loaded later.
  for (int i = 0; i < 11 && (!sample || i < 2); ++i) {
    std::string file = folder + "/huajianji-" + parts[i] + ".json";
    Volume v{i == 0 ? "序" : "卷" + ChineseNumber(i), file, {}};
    v.locator = true;
    ForEachPoem(file, [&](const PoemObject& x, size_t) {
      Poem p = PoemFrom(x);
      // Poems without a title take their tune name instead.
      if (p.title.empty()) p.title = Text(x, "rhythmic");
      v.items.push_back(PoemItem(p));
    });
    b.volumes.push_back(std::move(v));
  }
  return b;
}

Book ReadNantang(const std::string& dist) {
  std::string folder = dist + "/wudaishici/nantang";
  Json intro = ReadJson(folder + "/intro.json");
  std::vector<std::string> authors;
  std::vector<ScriptCount> scripts;
  // No book name is passed here, so inline notes stay off.
  auto src = ScanPoemFiles({folder + "/poetrys.json"}, [](const PoemObject& j) { return PoemFrom(j); }, authors, scripts);
  AttachBiographies(*src, authors, folder + "/authors.json", "name", "desc");
  // A small book: read at once.
  std::vector<Item> items;
  std::string why;
  // The book is small, so its poems are loaded at once through the same loader the lazy volumes
  // use.
  if (!PoemRange(src, 0, authors.size())(items, &why)) throw CorpusError{why};
  Book b{"南唐二主詞", folder, {}};
  for (size_t i = 0; i < items.size() && i < authors.size(); ++i) {
    // A new volume starts whenever the fitted author name differs from the last volume's. An
    // author who comes back after another gets a second volume.
    if (b.volumes.empty() || b.volumes.back().name != FitName(authors[i]))
      b.volumes.push_back(Volume{FitName(authors[i]), folder + "/poetrys.json", {}, {}});
    b.volumes.back().items.push_back(std::move(items[i]));
  }
  std::vector<std::string> desc = Texts(intro, "desc");
  if (!b.volumes.empty() && !desc.empty())
    b.volumes.front().items.insert(b.volumes.front().items.begin(), NoteItem(desc));
  return b;
}

}  // namespace

// ---- Items ----------------------------------------------------------------

Item PoemItem(const Poem& p) {
  // Paragraph order: title, byline, biography, body lines, notes. The biography and notes pass
  // true to MakePara, as NoteItem does. Blank texts add no paragraph, so an all-blank poem gives
  // an item with none.
  Item item;
  if (!Blank(p.title)) item.paras.push_back(MakePara(ParaKind::Title, p.title));
  if (!Blank(p.author)) item.paras.push_back(MakePara(ParaKind::Byline, p.author));
  if (!Blank(p.bio)) item.paras.push_back(MakePara(ParaKind::Body, p.bio, true));
  if (p.inlineNotes) {
    // Paragraphs left with no runs by BodyWithInlineNotes are dropped.
    for (Para& para : BodyWithInlineNotes(p.body))
      if (!para.runs.empty()) item.paras.push_back(std::move(para));
  } else {
    for (const std::string& line : p.body)
      if (!Blank(line)) item.paras.push_back(MakePara(ParaKind::Body, line));
  }
  for (const std::string& n : p.notes)
    if (!Blank(n)) item.paras.push_back(MakePara(ParaKind::Body, n, true));
  return item;
}

Item NoteItem(const std::vector<std::string>& paragraphs) {
  Item item;
  for (const std::string& s : paragraphs)
    if (!Blank(s)) item.paras.push_back(MakePara(ParaKind::Body, s, true));
  return item;
}

Item TextItem(const std::string& title, const std::vector<std::string>& paragraphs) {
  Item item;
  if (!Blank(title)) item.paras.push_back(MakePara(ParaKind::Title, title));
  for (const std::string& s : paragraphs)
    if (!Blank(s)) item.paras.push_back(MakePara(ParaKind::Body, s));
  return item;
}

// Lengths are counted in UTF-16 units. Up to 99 passes unchanged. Longer names keep 98 units plus
// "…", one unit, making 99. A trailing high surrogate is dropped so no pair is split, giving 98
// then. Example: a 120-character name keeps its first 98 characters and the ellipsis.
std::string FitName(const std::string& name) {
  std::u16string u = Utf8ToUtf16(name);
  if (u.size() <= 99) return name;
  u.resize(98);
  if (IsHighSurrogate(u.back())) u.pop_back();
  return Utf16ToUtf8(u) + "…";
}

std::vector<std::pair<size_t, size_t>> AuthorRanges(const std::vector<std::string>& authors, size_t target) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t from = 0;
  for (size_t i = 0; i < authors.size(); ++i) {
    const size_t size = i - from;
    // Cuts before poem i once the run holds target poems and the author changes. At twice the
    // target it cuts even inside one author's poems. Example with target 2: authors A A A B B C
    // give [0,3), [3,5), [5,6). Five poems by A give [0,4), [4,5).
    if (size && ((size >= target && authors[i] != authors[i - 1]) || size >= 2 * target)) {
      out.emplace_back(from, i);
      from = i;
    }
  }
  // The remainder forms the last range. No authors give no ranges, hence no volumes.
  if (from < authors.size()) out.emplace_back(from, authors.size());
  return out;
}

}  // namespace poetry

using namespace poetry;

bool ReadChinesePoetry(const std::string& packageDir, bool sample, Collection& out,
                       std::string* error, Progress* progress,
                       const std::unordered_set<uint32_t>* simplifiedOnly) {
  std::string dist = packageDir + "/dist";
  std::error_code ec;
  // Accepts the package folder or its dist folder itself.
  if (!fs::is_directory(dist + "/quantangshi", ec)) dist = packageDir;
  if (!fs::is_directory(dist + "/quantangshi", ec)) {
    if (error) *error = packageDir + ": not the chinese-poetry package (no dist/quantangshi)";
    return false;
  }
  g_progress = progress;
  // The counter lives only for this call. Loaders made here never count scripts, and Yuding's
  // loader passes no count, so clearing g_script on return leaves them working.
  std::optional<ScriptCounter> script;
  if (simplifiedOnly) script.emplace(*simplifiedOnly);
  g_script = script ? &*script : nullptr;
  // The stage's expected total (20 or 1300) is set ahead of the files that ReadJson and
  // ForEachPoem count.
  if (progress) progress->Stage("reading the corpus", sample ? 20 : 1300);
  out.categories.clear();
  try {
    Category jing{"經部", {}};
    ReadClassics(dist, sample, jing);
    Category early{"先秦漢魏", {}};
    ReadEarly(dist, sample, early);

    Category tang{"唐五代", {}};
    tang.books.push_back(ReadQuan(dist, "tang", "全唐詩", sample));
    // Names the book that follows it, 御定全唐詩, as where 全唐詩 takes its locators.
    tang.books.back().locatorsFrom = "御定全唐詩";
    tang.books.push_back(ReadYuding(dist, sample));
    if (!sample) {
      std::string f = dist + "/quantangshi/唐诗补录.json";
      tang.books.push_back(SingleVolumeBook("唐詩補錄", f, [](const PoemObject& j) {
        Poem p = PoemFrom(j);
        for (std::string& n : Texts(j, "notes")) p.notes.push_back(n);
        return p;
      }));
    }
    {
      std::string f = dist + "/shuimotangshi/shuimotangshi.json";
      tang.books.push_back(SingleVolumeBook("水墨唐詩", f, [](const PoemObject& j) {
        Poem p = PoemFrom(j);
        for (std::string& n : Texts(j, "prologue")) p.notes.push_back(n);
        return p;
      }));
    }
    tang.books.push_back(ReadHuajianji(dist, sample));
    if (!sample) tang.books.push_back(ReadNantang(dist));

    Category song{"宋", {}};
    if (!sample) {
      song.books.push_back(ReadQuan(dist, "song", "全宋詩", false));
      song.books.push_back(ReadSongci(dist));
    }
    {
      std::string f = dist + "/songci/宋词三百首.json";
      song.books.push_back(SingleVolumeBook("宋詞三百首", f, [](const PoemObject& j) { return PoemFrom(j, "rhythmic"); }));
    }

    Category yuan{"元", {}};
    {
      std::string f = dist + "/yuanqu/yuanqu.json";
      std::vector<std::string> authors;
      std::vector<ScriptCount> scripts;
      // Passing "元曲" turns inline notes on. The sample keeps 200 poems, aiming at 100 a volume.
      auto src = ScanPoemFiles({f}, [](const PoemObject& j) { return PoemFrom(j); }, authors, scripts, "元曲",
                               sample ? 200 : SIZE_MAX);
      Book b{"元曲", f, AuthorVolumes(src, authors, scripts, sample ? 100 : 1000, f)};
      yuan.books.push_back(std::move(b));
    }

    Category qing{"清", {}};
    ReadQing(dist, sample, qing);
    Category primers{"蒙學", {}};
    ReadPrimers(dist, sample, primers);

    // Categories keep this fixed order. An empty one is dropped, such as a category whose books
    // the sample skips entirely.
    for (Category* c : {&jing, &early, &tang, &song, &yuan, &qing, &primers})
      if (!c->books.empty()) out.categories.push_back(std::move(*c));
  } catch (const CorpusError& e) {
    if (error) *error = e.message;
    g_progress = nullptr;
    g_script = nullptr;
    return false;
  } catch (const std::exception& e) {
    // A CorpusError already names its file. Other exceptions, such as out_of_range from stol, get
    // the package folder as prefix. Both paths clear the globals as the success path does.
    if (error) *error = packageDir + ": " + e.what();
    g_progress = nullptr;
    g_script = nullptr;
    return false;
  }
  g_progress = nullptr;
  g_script = nullptr;
  return true;
}

}  // namespace tenseki::builder
