// The chinese-poetry package: the classics, early poetry, Qing writers and the
// primers, each file a book of its own shape.
#include "builder/poetry_json.h"

namespace tenseki::builder::poetry {

namespace {

// A list of {chapter, paragraphs}: one volume per chapter, one item per
// paragraph.
void ChapterVolumes(const Json& chapters, const std::string& source, Book& book) {
  // Each chapter becomes its own volume named after its fitted chapter title, so the number of
  // volumes equals the number of chapter entries, including ones with no paragraphs.
  for (const Json& c : chapters) {
    Volume v{FitName(Text(c, "chapter")), source, {}};
    v.locator = true;
    // The chapter is the piece; its paragraphs follow one another in it.
    for (const std::string& p : Texts(c, "paragraphs")) {
      v.items.push_back(TextItem("", {p}));
      // Only the first paragraph of a chapter has continues false; with three paragraphs the flags
      // come out false, true, true, which marks the later ones as running on from the one before.
      v.items.back().continues = v.items.size() > 1;
    }
    book.volumes.push_back(std::move(v));
  }
}

// Wraps a lone JSON value in a one-element list so that a file holding one chapter object and a
// file holding an array of them both reach ChapterVolumes as a list.
std::vector<Json> AsList(const Json& j) {
  if (j.is_array()) return std::vector<Json>(j.begin(), j.end());
  return {j};
}

// Builds a book whose only volume is named 全一卷 and carries the same source path as the book, used
// for files that have no inner division.
Book SingleVolume(const std::string& name, const std::string& source, std::vector<Item> items) {
  Book b{name, source, {}};
  b.volumes.push_back(Volume{"全一卷", source, std::move(items)});
  return b;
}

// Books whose content is a list of {title|type, content: [poems]}: one volume
// per group.
Book GroupedPoems(const std::string& name, const std::string& file, const Json& j,
                  const char* groupKey) {
  Book b{name, file, {}};
  auto it = j.find("content");
  // A missing or non-array top-level content is an error for the whole file, but a group whose own
  // content is missing or not an array is skipped below without producing a volume.
  if (it == j.end() || !it->is_array()) throw CorpusError{file + ": no content list"};
  for (const Json& g : *it) {
    Volume v{FitName(Text(g, groupKey)), file, {}};
    v.locator = true;
    auto poems = g.find("content");
    if (poems == g.end() || !poems->is_array()) continue;
    for (const Json& x : *poems) {
      Poem p;
      // Title is the chapter, plus a space and the subchapter when there is one; the author gets
      // the same treatment with source placed in front, so source "甲" and author "乙" give "甲 乙".
      p.title = Text(x, "chapter");
      std::string sub = Text(x, "subchapter");
      if (!sub.empty()) p.title += " " + sub;
      p.author = Text(x, "author");
      std::string src = Text(x, "source");
      if (!src.empty()) p.author = src + " " + p.author;
      p.body = Texts(x, "paragraphs");
      v.items.push_back(PoemItem(p));
    }
    b.volumes.push_back(std::move(v));
  }
  return b;
}

// A primer introduction ("abstract"), as an annotation at the book's start.
void PrependAbstract(const Json& j, Book& b) {
  // Must run after the volumes are built: it inserts before the first item of the first volume,
  // and does nothing when there is no abstract or no volume to put it in.
  std::vector<std::string> abstract = Texts(j, "abstract");
  if (!abstract.empty() && !b.volumes.empty())
    b.volumes.front().items.insert(b.volumes.front().items.begin(), NoteItem(abstract));
}

}  // namespace

// Adds 論語, then 大學, 中庸 and 孟子, then 詩經, in that order; in sample mode only 孟子 is left out.
void ReadClassics(const std::string& dist, bool sample, Category& out) {
  {
    std::string f = dist + "/lunyu/lunyu.json";
    Book b{"論語", f, {}};
    ChapterVolumes(ReadJson(f), f, b);
    out.books.push_back(std::move(b));
  }
  const char* four[][2] = {{"daxue", "大學"}, {"zhongyong", "中庸"}, {"mengzi", "孟子"}};
  for (auto& [file, name] : four) {
    if (sample && std::string(file) == "mengzi") continue;
    std::string f = dist + "/sishuwujing/" + file + ".json";
    Book b{name, f, {}};
    Json j = ReadJson(f);
    // The file may hold one chapter object or a list of them; either way it is turned into a JSON
    // array before chaptering.
    ChapterVolumes(Json(AsList(j)), f, b);
    out.books.push_back(std::move(b));
  }
  {
    std::string f = dist + "/shijing/shijing.json";
    Book b{"詩經", f, {}};
    for (const Json& x : ReadJson(f)) {
      std::string vol = FitName(Text(x, "chapter") + "·" + Text(x, "section"));
      // Volumes are opened by runs: consecutive poems with the same fitted chapter·section share
      // one, and a name that reappears after a different one starts a new volume rather than
      // rejoining the old one.
      if (b.volumes.empty() || b.volumes.back().name != vol) {
        b.volumes.push_back(Volume{vol, f, {}});
        b.volumes.back().locator = true;
      }
      Poem p;
      p.title = Text(x, "title");
      p.body = Texts(x, "content");
      b.volumes.back().items.push_back(PoemItem(p));
    }
    out.books.push_back(std::move(b));
  }
}

void ReadEarly(const std::string& dist, bool sample, Category& out) {
  // Sample mode adds nothing from this group.
  if (sample) return;
  {
    std::string f = dist + "/chuci/chuci.json";
    Book b{"楚辭", f, {}};
    for (const Json& x : ReadJson(f)) {
      // Same run-based grouping as 詩經, keyed on section alone.
      std::string vol = FitName(Text(x, "section"));
      if (b.volumes.empty() || b.volumes.back().name != vol) {
        b.volumes.push_back(Volume{vol, f, {}});
        b.volumes.back().locator = true;
      }
      Poem p;
      p.title = Text(x, "title");
      p.author = Text(x, "author");
      p.body = Texts(x, "content");
      b.volumes.back().items.push_back(PoemItem(p));
    }
    out.books.push_back(std::move(b));
  }
  {
    std::string f = dist + "/caocaoshiji/caocao.json";
    std::vector<Item> items;
    for (const Json& x : ReadJson(f)) {
      Poem p;
      p.title = Text(x, "title");
      p.body = Texts(x, "paragraphs");
      items.push_back(PoemItem(p));
    }
    out.books.push_back(SingleVolume("曹操詩集", f, std::move(items)));
  }
}

void ReadQing(const std::string& dist, bool sample, Category& out) {
  // Sample mode skips only the Nalan Xingde collection; 幽夢影 is always read.
  if (!sample) {
    std::string f = dist + "/nalanxingde/纳兰性德诗集.json";
    std::vector<Item> items;
    for (const Json& x : ReadJson(f)) {
      Poem p;
      p.title = Text(x, "title");
      p.author = Text(x, "author");
      p.body = Texts(x, "para");
      items.push_back(PoemItem(p));
    }
    out.books.push_back(SingleVolume("納蘭性德詩集", f, std::move(items)));
  }
  {
    std::string f = dist + "/youmengying/youmengying.json";
    std::vector<Item> items;
    for (const Json& x : ReadJson(f)) {
      Poem p;
      // Entries have no title or author; the comment list is kept as the item's notes beside the
      // body.
      p.body = Texts(x, "content");
      p.notes = Texts(x, "comment");
      items.push_back(PoemItem(p));
    }
    out.books.push_back(SingleVolume("幽夢影", f, std::move(items)));
  }
}

void ReadPrimers(const std::string& dist, bool sample, Category& out) {
  const std::string m = dist + "/mengxue/";
  // Single texts: {title, author, paragraphs}.
  struct Simple {
    const char* file;
    const char* name;
  };
  const Simple simple[] = {{"sanzijing-traditional", "三字經（傳統版）"},
                           {"sanzijing-new", "三字經（新版）"},
                           {"baijiaxing", "百家姓"},
                           {"qianziwen", "千字文"},
                           {"zhuzijiaxun", "朱子家訓"}};
  for (const Simple& s : simple) {
    // In sample mode only the traditional 三字經 is read, and everything after the early return below
    // is skipped.
    if (sample && std::string(s.file) != "sanzijing-traditional") continue;
    std::string f = m + s.file + ".json";
    Json j = ReadJson(f);
    Poem p;
    p.title = Text(j, "title");
    p.author = Text(j, "author");
    p.body = Texts(j, "paragraphs");
    // Each of these texts becomes one book with one volume holding a single item.
    out.books.push_back(SingleVolume(s.name, f, {PoemItem(p)}));
  }
  if (sample) return;
  {
    std::string f = m + "dizigui.json";
    Json j = ReadJson(f);
    // Unlike the books above, the book name comes from the file's own title field.
    Book b{Text(j, "title"), f, {}};
    // A missing content key gives an empty array, leaving a book with no volumes.
    ChapterVolumes(j.value("content", Json::array()), f, b);
    // The author byline is put in front of the first paragraph of the first item, and only when
    // such an item exists.
    if (!b.volumes.empty() && !b.volumes.front().items.empty()) {
      Item& first = b.volumes.front().items.front();
      first.paras.insert(first.paras.begin(), MakePara(ParaKind::Byline, Text(j, "author")));
    }
    out.books.push_back(std::move(b));
  }
  {
    std::string f = m + "qianjiashi.json";
    out.books.push_back(GroupedPoems("千家詩", f, ReadJson(f), "type"));
  }
  {
    std::string f = m + "tangshisanbaishou.json";
    out.books.push_back(GroupedPoems("唐詩三百首", f, ReadJson(f), "type"));
  }
  {
    std::string f = m + "guwenguanzhi.json";
    Json j = ReadJson(f);
    // Groups are keyed on title here rather than type, and the abstract is placed ahead of the
    // first group's first poem.
    Book b = GroupedPoems("古文觀止", f, j, "title");
    PrependAbstract(j, b);
    out.books.push_back(std::move(b));
  }
  // {title, author, abstract, content: [{title, content: [{chapter, paragraphs}]}]}
  for (const char* file : {"shenglvqimeng", "youxueqionglin"}) {
    std::string f = m + file + ".json";
    Json j = ReadJson(f);
    Book b{Text(j, "title"), f, {}};
    for (const Json& g : j.value("content", Json::array())) {
      Volume v{FitName(Text(g, "title")), f, {}};
      v.locator = true;
      for (const Json& c : g.value("content", Json::array()))
        v.items.push_back(TextItem(Text(c, "chapter"), Texts(c, "paragraphs")));
      b.volumes.push_back(std::move(v));
    }
    PrependAbstract(j, b);
    out.books.push_back(std::move(b));
  }
  {
    std::string f = m + "zengguangxianwen.json";
    Json j = ReadJson(f);
    Book b{Text(j, "title"), f, {}};
    for (const Json& c : j.value("content", Json::array())) {
      Volume v{FitName(Text(c, "chapter")), f, {}};
      v.locator = true;
      // The whole chapter is a single item here, unlike ChapterVolumes, which splits it into one
      // item per paragraph.
      v.items.push_back(TextItem("", Texts(c, "paragraphs")));
      b.volumes.push_back(std::move(v));
    }
    PrependAbstract(j, b);
    out.books.push_back(std::move(b));
  }
  {
    std::string f = m + "wenzimengqiu.json";
    Json j = ReadJson(f);
    Book b{Text(j, "title"), f, {}};
    // The 序 volume comes first and holds the author as a note followed by the preface text;
    // PrependAbstract later puts the abstract ahead of both.
    Volume preface{"序", f, {}};
    preface.locator = true;
    preface.items.push_back(NoteItem({Text(j, "author")}));
    preface.items.push_back(TextItem("", Texts(j, "preface")));
    b.volumes.push_back(std::move(preface));
    for (const Json& c : j.value("content", Json::array())) {
      Volume v{FitName(Text(c, "title")), f, {}};
      v.locator = true;
      // Same continues pattern as ChapterVolumes: only the first paragraph of each titled volume
      // starts fresh.
      for (const std::string& p : Texts(c, "paragraphs")) {
        v.items.push_back(TextItem("", {p}));
        v.items.back().continues = v.items.size() > 1;
      }
      b.volumes.push_back(std::move(v));
    }
    PrependAbstract(j, b);
    out.books.push_back(std::move(b));
  }
}

}  // namespace tenseki::builder::poetry
