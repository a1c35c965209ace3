// Folder-layout volume text (builder/corpus_folder.cpp): byte 0 picks a page
// budget of 1..8 characters and byte 1 a limit of 1..4 pages; the rest is the
// text. The text is parsed with and without that budget: the budget refuses
// exactly the texts with more characters than its pages hold, it counts the
// characters the pages will carry, and the layout needs at least
// characters / budget pages, which the early refusal relies on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "builder/corpus.h"
#include "builder/layout.h"

using namespace tenseki::builder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t pageChars = 1 + data[0] % 8;
  const uint64_t maxPages = 1 + data[1] % 4;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  Volume plain;
  std::string error;
  const bool parsed = ParseVolumeText(text, "v.txt", plain, &error);
  if (!parsed && error.rfind("v.txt:", 0) != 0) std::abort();

  Volume budgeted;
  VolumeBudget budget{pageChars, "v"};
  budget.maxPages = maxPages;
  const bool fits = ParseVolumeText(text, "v.txt", budgeted, &error, &budget);
  if (!parsed) {
    if (fits) std::abort();  // a text in error stays in error with a budget
    return 0;
  }
  uint64_t chars = 0;
  for (const Item& item : plain.items)
    for (const Para& p : item.paras)
      for (const Run& r : p.runs) chars += CountChars(r.text);
  if (fits != (chars <= maxPages * pageChars)) std::abort();
  if (!fits) {
    if (error.rfind("v: more text than", 0) != 0) std::abort();
    return 0;
  }
  if (budget.chars != chars) std::abort();
  const size_t pages = LayoutVolume(plain, "t", pageChars).size();
  if (pages * pageChars < chars) std::abort();
  if (LayoutVolume(plain, "t", pageChars, 2).size() != std::min<size_t>(pages, 3)) std::abort();
  return 0;
}
