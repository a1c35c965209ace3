// Building a data set: corpus -> pages, catalogue, store, indexes, variant
// file and display picture, written atomically into one folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder/encoding.h"
#include "builder/layout.h"
#include "builder/model.h"
#include "builder/script.h"
#include "builder/variants.h"

namespace tenseki::builder {

class Progress;

struct BuildOptions {
  std::string out;         // the data-set folder to (re)place
  std::string poetryDir;   // the chinese-poetry package, or
  std::string folderDir;   // the root of a plain folder layout
  // With folderDir: the encoding of its text files (Auto: UTF-8, or UTF-16
  // with a byte-order mark; an error names the likely encoding of another).
  TextEncoding encoding = TextEncoding::Auto;
  bool sample = false;     // with poetryDir: a few books only
  // Variant data: a Unihan_Variants file or a folder of Unihan files, and a
  // folder of OpenCC tables; empty: the installed packages' data, if any.
  std::string unihanPath;
  std::string openccDir;
  bool variants = true;      // false: no variant groups
  bool keepScript = false;   // true: books in simplified characters stay so
  size_t pageBudget = kDefaultPageBudget;
  bool progress = true;    // a progress bar when stderr is a terminal
  // Receives "stage" and "percent" lines as they come (Progress::PrintLines).
  std::function<void(const std::string&)> progressLine;
  // For tests: called with the temporary folder the data set is written into,
  // once it exists and again just before it takes options.out's place.
  std::function<void(const std::string&)> onTempFolder, beforeSwap;
};

struct BuildReport {
  uint32_t categories = 0, books = 0, volumes = 0, entries = 0;
  uint32_t pages = 0;            // store records
  uint64_t characters = 0;       // indexed characters (whole text)
  uint64_t noteCharacters = 0;   // of which in annotations
  uint32_t groups = 0;           // variant groups
  uint32_t pieces = 0;           // poems, chapters, texts
  // Pieces of a book that takes its locators from another (全唐詩 from
  // 御定全唐詩): how many there were, and how many found their copy there.
  uint32_t locatorsSought = 0, locatorsMatched = 0;
  uint64_t bytes = 0;            // size of the data set's files
  double seconds = 0;
  struct Stage {
    std::string name;
    double wall, cpu;  // seconds
  };
  std::vector<Stage> stages;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;    // what the build decided: variant data used, books converted
  std::string variantSources;        // the variant data read, or empty
  VariantGroupStats variantStats;
  std::vector<BookScript> scripts;   // script figures of every book
};

// Reads the corpus and writes the data set into options.out atomically. False
// with a one-line reason (naming the input at fault); an earlier data set in
// options.out then stays as it was.
bool BuildDataSet(const BuildOptions& options, BuildReport& report, std::string* error);

// Writes a collection into an existing, empty folder (no atomic swap): the
// store, the three indexes, the catalogue, the variant file (when there are
// groups) and Back.gif. Counts go into report. Volumes are laid out and
// written a few at a time, each one's text dropped once laid out.
bool WriteCollection(Collection collection, const std::vector<std::vector<uint32_t>>& groups,
                     const std::string& folder, size_t pageBudget, BuildReport& report,
                     std::string* error, Progress* progress = nullptr);

// The display picture every data set carries ("Back.gif").
const std::vector<uint8_t>& BackPicture();

}  // namespace tenseki::builder
