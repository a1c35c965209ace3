// What the main window, its toolbar, the reader aids and the scholar tools ask of the
// navigation panel: the mirror of IReaderHost. CLeftForm implements it.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "core/catalogue.h"
#include "scholar/catalogue_tree.h"

class CContentsTree;
class CIndex;
class CSortListCtrl;
class CViewForms;

// One row of the result list: labels pointing into the contents tree, the
// zero-based store record (the row's item data), page number and occurrences.
using SearchNodeTag = tenseki::scholar::ResultRow;

// The search request as the panel holds it.
struct PanelQuery {
  QString keywords;           // of the last request (U+3000-separated after a query)
  int32_t andOr = 0;          // 0 and, 1 or
  bool near = false;          // near-by search instead of and/or
  int32_t nearDistance = 10;
  QString excluded;           // exclusion keywords; empty: none
  int32_t scope = 0;          // text part for hit marking
  bool variants = true;
  int32_t rangeSlot = 0;      // the range chosen now (kWholeCollection: every record)
  QString rangePath;
  int32_t searchRange = 0;    // range, path and text part of the last search run
  QString searchRangePath;
  int32_t searchScope = 0;
  bool noCross = true;        // matches span no punctuation, line end or piece
  bool withinPiece = false;   // near-by and exclusion within one piece
};

class IPanelView {
 public:
  virtual ~IPanelView() = default;

  // ---- Reading position: the volume's catalogue slot (0 none) and its page ----
  virtual int32_t CurrentEntry() const = 0;
  virtual int32_t CurrentPage() const = 0;
  // Changes the position only; ShowPage shows a page.
  virtual void SetPosition(int32_t slot, int32_t page) = 0;
  virtual void ShowPage(int slot, int useFirstPage, int page) = 0;
  virtual const QString& PageFile() const = 0;  // where ShowPage writes

  // ---- The hit page shown last: its file, record (-1 none), anchors, current anchor ----
  virtual const QString& HitFile() const = 0;
  virtual int32_t HitRecord() const = 0;
  virtual int32_t HitCount() const = 0;
  virtual int32_t CurrentHit() const = 0;
  virtual void SetCurrentHit(int32_t hit) = 0;

  // ---- Catalogue: entries in slots 1..EntryCount(), the tree built from them ----
  virtual int32_t EntryCount() const = 0;
  // The entry of a slot; slot 0 and slots outside the table read as all zero.
  virtual const CatalogueEntry& Entry(int32_t slot) const = 0;
  virtual const std::vector<CatalogueEntry>& Catalogue() const = 0;  // kCatalogueSlots entries
  virtual const tenseki::scholar::CatalogueTree& Contents() const = 0;
  virtual CContentsTree* ContentsControl() const = 0;

  // ---- Search: the request, its rows, the list, the range ----
  virtual PanelQuery Query() const = 0;
  virtual const std::vector<SearchNodeTag>& Rows() const = 0;
  virtual CSortListCtrl* ResultList() const = 0;
  // Shows the rows of these hits inside range: list pages, summary, first list page.
  virtual void ShowHitRows(const tenseki::scholar::CatalogueNode* range, std::vector<uint32_t> records,
                           std::vector<uint32_t> counts) = 0;
  // Makes a slot (kWholeCollection: every record) the search range without
  // opening a page; false when there is no such range.
  virtual bool SetSearchRange(int slot) = 0;

  // ---- The index the panel searches, and the forms pages are written in ----
  virtual CIndex& Index() = 0;
  virtual const CIndex& Index() const = 0;
  virtual void SetViewForms(const CViewForms* forms) = 0;
  virtual const CViewForms* ViewForms() const = 0;
  virtual bool HasKeywordField() const = 0;  // the keyword field was created
};
