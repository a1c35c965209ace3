// The builder's side of the pieces file and the breaks file: what each item
// is (title, author, a key of its text) and where it lands in the records.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/model.h"
#include "core/breaks.h"
#include "core/page.h"
#include "core/pieces.h"

namespace tenseki::builder {

// What a piece takes from its item, made while the volume's items are at hand.
struct ItemFacts {
  std::string title, author;
  uint64_t key = 0;        // hash of the main text of its body, variants folded
  uint32_t keyChars = 0;   // characters that went into the key
  uint64_t nameKey = 0;    // hash of its author and title, variants folded
  std::u32string body;     // the folded body, when asked for (books that exchange locators)
  bool continues = false;
};

// Code point -> the first member of its variant group (texts that differ only
// in variant forms get the same key).
using VariantFold = std::unordered_map<uint32_t, uint32_t>;
VariantFold MakeVariantFold(const std::vector<std::vector<uint32_t>>& groups);
// With `keepBody`, each item's folded body text too.
std::vector<ItemFacts> FactsOf(const std::vector<Item>& items, const VariantFold& fold, bool keepBody = false);

// Collects pieces and breaks volume by volume, in record order.
class PieceCollector {
 public:
  // A volume's pages as laid out: for each page, its breaks and the item of
  // each part it holds (LayoutVolume's pageItems).
  void AddVolume(const Book& book, const Volume& volume, uint32_t firstRecord,
                 const std::vector<std::vector<uint32_t>>& pageItems, const std::vector<PageBreaks>& breaks,
                 std::vector<ItemFacts>& facts);
  // Gives pieces of books with `locatorsFrom` the locator of their copy there:
  // the one piece of the same text, or failing that the one piece of the same
  // author and title whose text and this one's share 90% of the shorter, in
  // order (editions differ in a character here and there, or lack lines); marks the later of two such copies, and of two
  // pieces of the same text in different books, as the earlier one's twin; and
  // writes Index.pieces and Index.breaks into `folder`.
  bool Write(const std::string& folder, std::string* error);

  size_t Pieces() const { return m_pieces.size(); }
  // Of the pieces of books with `locatorsFrom`: how many took a locator, and how many there were.
  uint32_t LocatorsMatched() const { return m_matched; }
  uint32_t LocatorsSought() const { return m_sought; }
  // One line per book that takes its locators from another, after Write.
  std::vector<std::string> LocatorNotes() const;

 private:
  struct Extra {
    uint64_t key;
    uint32_t keyChars;
    uint32_t book;  // index into m_books
    uint64_t nameKey;
    std::u32string body;  // kept for books that exchange locators
  };
  std::vector<PieceEntry> m_pieces;
  std::vector<Extra> m_extra;
  std::vector<std::string> m_books;        // book names in order
  std::vector<std::string> m_locatorsFrom; // per book
  std::vector<uint32_t> m_recordChars;     // whole-text characters per record
  BreakWriter m_breaks;
  uint32_t m_matched = 0, m_sought = 0;
  std::vector<uint32_t> m_bookSought, m_bookMatched;  // per book
  uint32_t m_number = 0;  // pieces so far in the current book
};

}  // namespace tenseki::builder
