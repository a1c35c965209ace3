// Readers that turn a corpus into the builder's collection model. The caller
// owns the Collection filled; readers keep nothing between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "builder/encoding.h"
#include "builder/model.h"

namespace tenseki::builder {

class Progress;

// The npm package chinese-poetry 2.0.1 (its folder holding dist/, or dist/
// itself). With `sample`, a few books only (the test collection). False with
// a reason naming the file when the package is missing or a file is malformed.
// With `simplifiedOnly`, the volumes left to be read later carry their
// script count (Volume::script), made as the files are read for the arrangement.
bool ReadChinesePoetry(const std::string& packageDir, bool sample, Collection& out,
                       std::string* error, Progress* progress = nullptr,
                       const std::unordered_set<uint32_t>* simplifiedOnly = nullptr);

// The plain folder layout: category folders / book folders / volumes (text
// files, or folders of them), described in docs/folder-layout.md. The files
// are read in `encoding` (UTF-8 by default, or UTF-16 with a byte-order mark).
// Warnings (skipped entries) are appended to `warnings`. With pageChars (the
// page budget), a volume with more text than 65,535 such pages hold is
// refused as soon as its text passes that, before the rest is read.
bool ReadFolderLayout(const std::string& root, Collection& out, std::string* error,
                      std::vector<std::string>* warnings = nullptr, size_t pageChars = 0,
                      TextEncoding encoding = TextEncoding::Auto);

// Runs fn(i) for i in [0, n) on up to `threads` threads (0: one per core);
// stops early once the build is interrupted (Interrupted()). fn must not throw.
void ParallelFor(size_t n, size_t threads, const std::function<void(size_t)>& fn);

}  // namespace tenseki::builder

namespace tenseki::builder {

// The text a volume may hold: maxPages pages of pageChars characters at most
// (0: no limit). `chars` counts the text parsed so far.
struct VolumeBudget {
  size_t pageChars = 0;
  std::string where;  // names the volume in the error
  uint64_t chars = 0;
  uint64_t maxPages = 65535;  // page numbers are 16-bit in the catalogue
};

// Parses the text of one volume in the folder layout's mark-up ("# title",
// "@ byline", blank lines between paragraphs, "{annotation}", backslash
// escapes) and appends its items. `source` names the file in errors. With a
// budget, text past it ends the parse with an error.
bool ParseVolumeText(const std::string& text, const std::string& source, Volume& volume,
                     std::string* error, VolumeBudget* budget = nullptr);

// The text with its control characters written as \n, \t, \r or \xHH, so a
// message naming it (a path, a record name) stays on one line.
std::string Printable(const std::string& text);

// What is wrong with a folder or file name of the folder layout as a
// catalogue name (not UTF-8, a control character, a noncharacter), or "".
std::string FolderNameProblem(const std::string& name);

// A display name from a file or folder name: without ".txt" and without a
// leading ordering number ("01 ", "02_", "3.", "04-").
std::string DisplayName(const std::string& fileName);

}  // namespace tenseki::builder
