/*
 * Single-column tree widget whose items carry a catalogue slot in column 0's Qt::UserRole. Its
 * helpers walk siblings, parents and children, and treat null as the invisible top level. FindSlot
 * and ItemPath read back what the items hold.
 */
#include "panel/contentstree.h"

CContentsTree::CContentsTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setExpandsOnDoubleClick(true);
}

int CContentsTree::ItemSlot(const QTreeWidgetItem* item) {
  // Null, or an item with no UserRole data, reads as 0.
  return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

QString CContentsTree::ItemPath(const QTreeWidgetItem* item) {
  if (!item) return QString();
  // Each ancestor is put in front of the text built so far: items A > B > C give "A\B\C".
  QString path = item->text(0);
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
    path = p->text(0) + QLatin1Char('\\') + path;
  return path;
}

QTreeWidgetItem* CContentsTree::SelectedItem() const {
  QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

QTreeWidgetItem* CContentsTree::NextSibling(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  QTreeWidgetItem* p = item->parent();
  // Top-level items have no parent item, so their index and count come from the widget; i is -1
  // when item is not in this tree.
  int i = p ? p->indexOfChild(item) : indexOfTopLevelItem(item);
  int n = p ? p->childCount() : topLevelItemCount();
  if (i < 0 || i + 1 >= n) return nullptr;
  return p ? p->child(i + 1) : topLevelItem(i + 1);
}

QTreeWidgetItem* CContentsTree::PreviousSibling(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  QTreeWidgetItem* p = item->parent();
  int i = p ? p->indexOfChild(item) : indexOfTopLevelItem(item);
  if (i <= 0) return nullptr;
  return p ? p->child(i - 1) : topLevelItem(i - 1);
}

QTreeWidgetItem* CContentsTree::LastSibling(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  QTreeWidgetItem* p = item->parent();
  int n = p ? p->childCount() : topLevelItemCount();
  // Returns item itself when it is already the last.
  return p ? p->child(n - 1) : topLevelItem(n - 1);
}

QTreeWidgetItem* CContentsTree::FirstChild(QTreeWidgetItem* item) const {
  if (!item) return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
  return item->childCount() > 0 ? item->child(0) : nullptr;
}

void CContentsTree::SelectItem(QTreeWidgetItem* item) {
  if (!item) return;
  // Under single selection, setting the current item also selects it.
  setCurrentItem(item);
  scrollToItem(item);
}

QTreeWidgetItem* CContentsTree::FindSlot(int slot) const {
  // Walks every item in pre-order, whether expanded or not; the first item whose slot matches
  // wins.
  for (QTreeWidgetItemIterator it(const_cast<CContentsTree*>(this)); *it; ++it)
    if (ItemSlot(*it) == slot) return *it;
  return nullptr;
}
