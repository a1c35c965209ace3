// The collection as the builder holds it before layout: categories, books,
// volumes and their items (poems, chapters). Plain values; text is UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tenseki::builder {

// A run of text that is either main text or annotation (note, comment,
// biography). Text is plain: no mark-up; "\n" is a line break.
struct Run {
  std::string text;
  bool note = false;
};

// One paragraph: a title line, a byline (author) or a body paragraph.
enum class ParaKind { Title, Byline, Body };
struct Para {
  ParaKind kind = ParaKind::Body;
  std::vector<Run> runs;
};

// A poem, chapter or article: its paragraphs in reading order. An item
// begins a piece (the unit a citation names: its title and author come from
// its first title and byline paragraphs) unless it `continues` the piece of the
// item before it (the later paragraphs of a chapter).
struct Item {
  std::vector<Para> paras;
  bool continues = false;
};

// Fills a volume's items from its input; false with a reason naming the input.
using ItemLoader = std::function<bool(std::vector<Item>& items, std::string* error)>;

// CJK ideographs in a text, and of them the simplified-only ones (script.h).
struct ScriptCount {
  uint64_t han = 0, simplifiedOnly = 0;
  ScriptCount& operator+=(const ScriptCount& o) {
    han += o.han;
    simplifiedOnly += o.simplifiedOnly;
    return *this;
  }
};

struct Volume {
  std::string name;
  std::string source;  // the input it came from, for error messages
  std::vector<Item> items;
  // Set while the items are still to be read (they are then empty). Safe to
  // call from several threads for different volumes.
  ItemLoader load = nullptr;
  // With `load`, when the reader counted the items' script as it arranged
  // them: what counting the loaded items' text would give.
  std::optional<ScriptCount> script{};
  // The name is the edition's own division (卷, chapter, section), which a
  // citation names; false for volumes the reader cut for size.
  bool locator = false;
};

// Reads a volume's items if they are still to be read (LoadItems), and
// drops them again (DropItems: the volume is then empty, not to be reread).
bool LoadItems(Volume& volume, std::string* error);
void DropItems(Volume& volume);

struct Book {
  std::string name;
  std::string source;
  std::vector<Volume> volumes;
  // A book of the collection holding the same pieces with the edition's
  // locators: a piece here without one takes that of its copy there.
  std::string locatorsFrom{};
};

struct Category {
  std::string name;
  std::vector<Book> books;
};

struct Collection {
  std::vector<Category> categories;
};

// Helpers for the readers.
Para MakePara(ParaKind kind, const std::string& text, bool note = false);
// Body paragraphs in which every full-width parenthesised group "（…）" is an
// annotation (editorial notes and stage directions of the poetry collections).
// A group may run on into the next paragraphs; a "（" never closed stays text.
std::vector<Para> BodyWithInlineNotes(const std::vector<std::string>& paragraphs);
// Chinese numeral for 1..99,999 (e.g. 1 -> 一, 21 -> 二十一, 900 -> 九百).
std::string ChineseNumber(int n);

}  // namespace tenseki::builder
