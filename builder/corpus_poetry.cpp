// The chinese-poetry package: Tang, Song and Yuan poetry and the overall
// arrangement of categories and books.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "builder/corpus.h"
#include "builder/interrupt.h"
#include "builder/progress.h"
#include "builder/poetry_json.h"
#include "core/codeconverter.h"

namespace fs = std::filesystem;

namespace tenseki::builder {

void ParallelFor(size_t n, size_t threads, const std::function<void(size_t)>& fn) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, n);
  if (threads <= 1) {
    for (size_t i = 0; i < n && !Interrupted(); ++i) fn(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; !Interrupted() && (i = next++) < n;) fn(i);
    });
  for (auto& th : pool) th.join();
}

namespace poetry {

namespace {
Progress* g_progress = nullptr;
}

Json ReadJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CorpusError{path + ": cannot be opened"};
  std::stringstream ss;
  ss << in.rdbuf();
  Json j = Json::parse(ss.str(), nullptr, false);
  if (j.is_discarded()) throw CorpusError{path + ": not valid JSON"};
  if (g_progress) g_progress->Add();
  return j;
}

std::string Text(const Json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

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

bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

Poem PoemFrom(const Json& j, const char* titleKey = "title", const char* bodyKey = "paragraphs") {
  Poem p;
  p.title = Text(j, titleKey);
  p.author = Text(j, "author");
  p.body = Texts(j, bodyKey);
  for (std::string& n : Texts(j, "notes"))
    if (!Blank(n)) p.notes.push_back(std::move(n));
  return p;
}

// Files "<prefix>.<number>.json" in a folder, in numeric order.
std::vector<std::string> NumberedFiles(const std::string& folder, const std::string& prefix) {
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
  if (ec) throw CorpusError{folder + ": cannot be read"};
  if (found.empty()) throw CorpusError{folder + ": no " + prefix + ".*.json files"};
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// Reads files in parallel; each gives a list of poems.
std::vector<Poem> ReadPoemFiles(const std::vector<std::string>& files,
                                const std::function<Poem(const Json&)>& make,
                                const std::string& inlineNoteBook = {}) {
  std::vector<std::vector<Poem>> parts(files.size());
  std::vector<std::string> errors(files.size());
  ParallelFor(files.size(), 0, [&](size_t i) {
    try {
      Json j = ReadJson(files[i]);
      if (!j.is_array()) throw CorpusError{files[i] + ": not a list of poems"};
      for (const Json& x : j) {
        Poem p = make(x);
        p.inlineNotes = !inlineNoteBook.empty();
        parts[i].push_back(std::move(p));
      }
    } catch (const CorpusError& e) {
      errors[i] = e.message;
    } catch (const std::exception& e) {
      errors[i] = files[i] + ": " + e.what();
    }
  });
  for (const std::string& e : errors)
    if (!e.empty()) throw CorpusError{e};
  std::vector<Poem> poems;
  for (auto& part : parts)
    for (Poem& p : part) poems.push_back(std::move(p));
  return poems;
}

// Gives the first poem of each author in the list the author's biography.
void AttachBiographies(std::vector<Poem>& poems, const std::string& authorsFile,
                       const char* nameKey, const char* descKey) {
  Json authors = ReadJson(authorsFile);
  std::map<std::string, std::string> bio;
  if (authors.is_array())
    for (const Json& a : authors) bio.emplace(Text(a, nameKey), Text(a, descKey));
  std::set<std::string> seen;
  for (Poem& p : poems) {
    if (!seen.insert(p.author).second) continue;
    auto it = bio.find(p.author);
    if (it != bio.end() && !Blank(it->second)) p.bio = it->second;
  }
}

Book SingleVolumeBook(const std::string& name, const std::string& source, std::vector<Item> items) {
  Book b{name, source, {}};
  b.volumes.push_back(Volume{"全一卷", source, std::move(items)});
  return b;
}

std::vector<Item> Items(const std::vector<Poem>& poems) {
  std::vector<Item> items;
  items.reserve(poems.size());
  for (const Poem& p : poems) items.push_back(PoemItem(p));
  return items;
}

// 全唐詩 / 全宋詩 from quantangshi.
Book ReadQuan(const std::string& dist, const std::string& kind, const std::string& name,
              bool sample) {
  std::string folder = dist + "/quantangshi";
  std::vector<std::string> files = NumberedFiles(folder, "poet." + kind);
  // The sample takes a file rich in collation notes (poet.tang.52000.json).
  if (sample) files = {files[std::min<size_t>(files.size() - 1, 52)]};
  std::vector<Poem> poems = ReadPoemFiles(files, [](const Json& j) { return PoemFrom(j); }, name);
  if (sample && poems.size() > 300) poems.resize(300);
  AttachBiographies(poems, folder + "/authors." + kind + ".json", "name", "desc");
  Book b{name, folder + "/poet." + kind + ".*.json", {}};
  b.volumes = AuthorVolumes(poems, sample ? 100 : 1000, b.source);
  return b;
}

// 御定全唐詩: 900 卷, one file each.
Book ReadYuding(const std::string& dist, bool sample) {
  std::string folder = dist + "/yudingquantangshi/json";
  std::vector<std::string> files;
  for (int n = 1; n <= 900; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%03d.json", n);
    if (!sample || n <= 3 || n == 795) files.push_back(folder + name);
  }
  std::vector<Volume> volumes(files.size());
  std::vector<std::string> errors(files.size());
  ParallelFor(files.size(), 0, [&](size_t i) {
    try {
      Json j = ReadJson(files[i]);
      if (!j.is_array()) throw CorpusError{files[i] + ": not a list of poems"};
      Volume& v = volumes[i];
      v.source = files[i];
      for (const Json& x : j) {
        Poem p = PoemFrom(x);
        p.bio = Text(x, "biography");
        if (v.name.empty()) v.name = Text(x, "volume");
        v.items.push_back(PoemItem(p));
      }
      if (v.name.empty()) v.name = "卷" + ChineseNumber(static_cast<int>(i) + 1);
    } catch (const CorpusError& e) {
      errors[i] = e.message;
    } catch (const std::exception& e) {
      errors[i] = files[i] + ": " + e.what();
    }
  });
  for (const std::string& e : errors)
    if (!e.empty()) throw CorpusError{e};
  return Book{"御定全唐詩", folder, std::move(volumes)};
}

Book ReadSongci(const std::string& dist) {
  std::string folder = dist + "/songci";
  std::vector<Poem> poems = ReadPoemFiles(
      NumberedFiles(folder, "ci.song"), [](const Json& j) { return PoemFrom(j, "rhythmic"); },
      "全宋詞");
  AttachBiographies(poems, folder + "/author.song.json", "name", "description");
  Book b{"全宋詞", folder + "/ci.song.*.json", {}};
  b.volumes = AuthorVolumes(poems, 1000, b.source);
  return b;
}

Book ReadHuajianji(const std::string& dist, bool sample) {
  std::string folder = dist + "/wudaishici/huajianji";
  const char* parts[] = {"0-preface", "1-juan", "2-juan", "3-juan", "4-juan", "5-juan",
                         "6-juan",    "7-juan", "8-juan", "9-juan", "x-juan"};
  Book b{"花間集", folder, {}};
  for (int i = 0; i < 11 && (!sample || i < 2); ++i) {
    std::string file = folder + "/huajianji-" + parts[i] + ".json";
    Volume v{i == 0 ? "序" : "卷" + ChineseNumber(i), file, {}};
    Json j = ReadJson(file);
    if (!j.is_array()) throw CorpusError{file + ": not a list of poems"};
    for (const Json& x : j) {
      Poem p = PoemFrom(x);
      if (p.title.empty()) p.title = Text(x, "rhythmic");
      v.items.push_back(PoemItem(p));
    }
    b.volumes.push_back(std::move(v));
  }
  return b;
}

Book ReadNantang(const std::string& dist) {
  std::string folder = dist + "/wudaishici/nantang";
  Json intro = ReadJson(folder + "/intro.json");
  std::vector<Poem> poems = ReadPoemFiles({folder + "/poetrys.json"},
                                          [](const Json& j) { return PoemFrom(j); });
  AttachBiographies(poems, folder + "/authors.json", "name", "desc");
  Book b{"南唐二主詞", folder, {}};
  for (const Poem& p : poems) {
    if (b.volumes.empty() || b.volumes.back().name != FitName(p.author))
      b.volumes.push_back(Volume{FitName(p.author), folder + "/poetrys.json", {}});
    b.volumes.back().items.push_back(PoemItem(p));
  }
  std::vector<std::string> desc = Texts(intro, "desc");
  if (!b.volumes.empty() && !desc.empty())
    b.volumes.front().items.insert(b.volumes.front().items.begin(), NoteItem(desc));
  return b;
}

}  // namespace

// ---- Items ----------------------------------------------------------------

Item PoemItem(const Poem& p) {
  Item item;
  if (!Blank(p.title)) item.paras.push_back(MakePara(ParaKind::Title, p.title));
  if (!Blank(p.author)) item.paras.push_back(MakePara(ParaKind::Byline, p.author));
  if (!Blank(p.bio)) item.paras.push_back(MakePara(ParaKind::Body, p.bio, true));
  if (p.inlineNotes) {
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

std::string FitName(const std::string& name) {
  std::u16string u = Utf8ToUtf16(name);
  if (u.size() <= 99) return name;
  u.resize(98);
  if (IsHighSurrogate(u.back())) u.pop_back();
  return Utf16ToUtf8(u) + "…";
}

std::vector<Volume> AuthorVolumes(const std::vector<Poem>& poems, size_t target,
                                  const std::string& source) {
  std::vector<Volume> volumes;
  std::vector<const Poem*> cur;
  auto flush = [&] {
    if (cur.empty()) return;
    const std::string& first = cur.front()->author;
    const std::string& last = cur.back()->author;
    std::string authors = first == last ? first : first + "—" + last;
    Volume v{FitName("第" + ChineseNumber(static_cast<int>(volumes.size()) + 1) + "冊 " + authors),
             source, {}};
    for (const Poem* p : cur) v.items.push_back(PoemItem(*p));
    volumes.push_back(std::move(v));
    cur.clear();
  };
  for (const Poem& p : poems) {
    if (!cur.empty() &&
        ((cur.size() >= target && p.author != cur.back()->author) || cur.size() >= 2 * target))
      flush();
    cur.push_back(&p);
  }
  flush();
  return volumes;
}

}  // namespace poetry

using namespace poetry;

bool ReadChinesePoetry(const std::string& packageDir, bool sample, Collection& out,
                       std::string* error, Progress* progress) {
  std::string dist = packageDir + "/dist";
  std::error_code ec;
  if (!fs::is_directory(dist + "/quantangshi", ec)) dist = packageDir;
  if (!fs::is_directory(dist + "/quantangshi", ec)) {
    if (error) *error = packageDir + ": not the chinese-poetry package (no dist/quantangshi)";
    return false;
  }
  g_progress = progress;
  if (progress) progress->Stage("reading the corpus", sample ? 20 : 1300);
  out.categories.clear();
  try {
    Category jing{"經部", {}};
    ReadClassics(dist, sample, jing);
    Category early{"先秦漢魏", {}};
    ReadEarly(dist, sample, early);

    Category tang{"唐五代", {}};
    tang.books.push_back(ReadQuan(dist, "tang", "全唐詩", sample));
    tang.books.push_back(ReadYuding(dist, sample));
    if (!sample) {
      std::string f = dist + "/quantangshi/唐诗补录.json";
      std::vector<Poem> poems = ReadPoemFiles({f}, [](const Json& j) {
        Poem p = PoemFrom(j);
        for (std::string& n : Texts(j, "notes")) p.notes.push_back(n);
        return p;
      });
      tang.books.push_back(SingleVolumeBook("唐詩補錄", f, Items(poems)));
    }
    {
      std::string f = dist + "/shuimotangshi/shuimotangshi.json";
      std::vector<Poem> poems = ReadPoemFiles({f}, [](const Json& j) {
        Poem p = PoemFrom(j);
        for (std::string& n : Texts(j, "prologue")) p.notes.push_back(n);
        return p;
      });
      tang.books.push_back(SingleVolumeBook("水墨唐詩", f, Items(poems)));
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
      std::vector<Poem> poems =
          ReadPoemFiles({f}, [](const Json& j) { return PoemFrom(j, "rhythmic"); });
      song.books.push_back(SingleVolumeBook("宋詞三百首", f, Items(poems)));
    }

    Category yuan{"元", {}};
    {
      std::string f = dist + "/yuanqu/yuanqu.json";
      std::vector<Poem> poems =
          ReadPoemFiles({f}, [](const Json& j) { return PoemFrom(j); }, "元曲");
      if (sample && poems.size() > 200) poems.resize(200);
      Book b{"元曲", f, AuthorVolumes(poems, sample ? 100 : 1000, f)};
      yuan.books.push_back(std::move(b));
    }

    Category qing{"清", {}};
    ReadQing(dist, sample, qing);
    Category primers{"蒙學", {}};
    ReadPrimers(dist, sample, primers);

    for (Category* c : {&jing, &early, &tang, &song, &yuan, &qing, &primers})
      if (!c->books.empty()) out.categories.push_back(std::move(*c));
  } catch (const CorpusError& e) {
    if (error) *error = e.message;
    g_progress = nullptr;
    return false;
  } catch (const std::exception& e) {
    if (error) *error = packageDir + ": " + e.what();
    g_progress = nullptr;
    return false;
  }
  g_progress = nullptr;
  return true;
}

}  // namespace tenseki::builder
