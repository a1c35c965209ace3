// Page layout: a volume's items become stored pages of a size a reader
// expects. Pure functions; the pages are complete UTF-8 HTML documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/model.h"
#include "core/codeconverter.h"
#include "core/page.h"

namespace tenseki::builder {

// Characters (code points, punctuation and notes included) a page holds at most;
// a whole item goes on one page when it fits, longer ones are cut between
// sentences.
constexpr size_t kDefaultPageBudget = 400;
// Page numbers are 16-bit in the catalogue.
constexpr uint32_t kMaxVolumePages = 65535;

// Number of code points in UTF-8 text.
size_t CountChars(const std::string& utf8);

// Text with &, <, > and " written as entities; "\n" as <br>.
std::string EscapeHtml(const std::string& text);

// Pages of one volume in reading order: page i (0-based) carries page number
// i + 1, and its text stands in the cell that number picks (even: the first).
// `title` heads every page's title element, followed by the page number.
// Stops after maxPages + 1 pages: more than maxPages means too many. With
// pageItems: for each page, the index in volume.items of each item part it
// holds, in order (each part opens with kItemOpen; a part that is not an
// item's first continues the item of the page before).
std::vector<ByteString> LayoutVolume(const Volume& volume, const std::string& title,
                                     size_t budget = kDefaultPageBudget, size_t maxPages = SIZE_MAX,
                                     std::vector<std::vector<uint32_t>>* pageItems = nullptr);

// One stored page: the title and the text for the cell its page number picks.
ByteString MakeStoredPage(const std::string& title, int pageNumber, const std::string& cellHtml);

}  // namespace tenseki::builder
