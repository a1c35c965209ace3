// CContentsTree: the contents tree; item data (Qt::UserRole) is the catalogue slot (kWholeCollection: 全て).
// Owns its items; the helpers take and give null for the top level, as the volume commands expect.
#pragma once

#include <QTreeWidget>

#include "core/catalogue.h"

// Item data and search range of the whole-collection node 「全て」, the tree's
// first item: one past the catalogue slots, so no entry has it.
constexpr int kWholeCollection = kCatalogueSlots;
constexpr char16_t kWholeCollectionName[] = u"全て";

class CContentsTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CContentsTree(QWidget* parent = nullptr);

  static int ItemSlot(const QTreeWidgetItem* item);
  // The item's text after its ancestors' texts, each followed by a backslash (the range label).
  static QString ItemPath(const QTreeWidgetItem* item);
  QTreeWidgetItem* SelectedItem() const;  // the selected item, or null
  // Next/previous item with the same parent (null: none).
  QTreeWidgetItem* NextSibling(QTreeWidgetItem* item) const;
  QTreeWidgetItem* PreviousSibling(QTreeWidgetItem* item) const;
  QTreeWidgetItem* LastSibling(QTreeWidgetItem* item) const;
  static QTreeWidgetItem* Parent(QTreeWidgetItem* item) { return item ? item->parent() : nullptr; }
  // First child of item; for null, the first top-level item.
  QTreeWidgetItem* FirstChild(QTreeWidgetItem* item) const;
  // Makes item the selected (current) item and shows it; null clears nothing.
  void SelectItem(QTreeWidgetItem* item);
  // The item of a catalogue slot (or of kWholeCollection), or null.
  QTreeWidgetItem* FindSlot(int slot) const;
};
