// Shared pieces of the chinese-poetry readers (internal to the builder). All
// values are returned by value; errors are thrown as CorpusError.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "builder/model.h"

namespace tenseki::builder::poetry {

using Json = nlohmann::json;

// Thrown for a file that cannot be read or parsed; the message names it.
struct CorpusError {
  std::string message;
};

// Parses a JSON file; throws CorpusError.
Json ReadJson(const std::string& path);

// A member as text ("" when absent or not text); a member as a list of texts
// (a lone text counts as a list of one).
std::string Text(const Json& j, const char* key);
std::vector<std::string> Texts(const Json& j, const char* key);
// Text of the array or object members, skipping what is no text.
std::vector<std::string> TextList(const Json& j);

// A poem as the collections hold it.
struct Poem {
  std::string title, author, bio, volume;
  std::vector<std::string> body;   // paragraphs
  std::vector<std::string> notes;  // annotations after the body
  bool inlineNotes = false;        // "（…）" in the body is annotation
};

// Title, byline, biography (annotation), body, notes.
Item PoemItem(const Poem& p);
// An item of annotation paragraphs only (a book's introduction).
Item NoteItem(const std::vector<std::string>& paragraphs);
// An item of body paragraphs with an optional title.
Item TextItem(const std::string& title, const std::vector<std::string>& paragraphs);

// Splits a book's poems (given by author) into volumes [from, to) of whole
// author runs of about `target` poems (an author with more than twice that is split).
std::vector<std::pair<size_t, size_t>> AuthorRanges(const std::vector<std::string>& authors, size_t target);

// Shortens a name to at most 99 UTF-16 units (catalogue names), ending in "…".
std::string FitName(const std::string& name);

// The miscellaneous books: classics, early poetry, primers, essays.
void ReadClassics(const std::string& dist, bool sample, Category& out);
void ReadEarly(const std::string& dist, bool sample, Category& out);
void ReadPrimers(const std::string& dist, bool sample, Category& out);
void ReadQing(const std::string& dist, bool sample, Category& out);

}  // namespace tenseki::builder::poetry
