/*
 * Keeps a flat, single-selection tree that sorts its rows itself rather than through Qt's sorting.
 * A header click picks the order for that column and calls SortBy. SortBy takes every row out,
 * stable-sorts the rows and puts them back, keeping the current and the selected rows as they
 * were. RowRecord reads each row's record number from Qt::UserRole in column 0.
 */
#include "panel/sortlistctrl.h"

#include <QHeaderView>
#include <algorithm>

CSortListCtrl::CSortListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSortingEnabled(false);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  header()->setStretchLastSection(false);
  connect(header(), &QHeaderView::sectionClicked, this, &CSortListCtrl::OnHeaderClicked);
}

QString CSortListCtrl::Text(int row, int column) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

int CSortListCtrl::RowRecord(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void CSortListCtrl::OnHeaderClicked(int column) {
  // A click on the column already sorted ascending turns it descending. Any other click, including
  // a third click on the same column, sorts ascending.
  const Qt::SortOrder order = column == m_nSortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                            : Qt::AscendingOrder;
  SortBy(column, order);
}

void CSortListCtrl::SortByPage() { SortBy(kPageColumn, Qt::AscendingOrder); }

void CSortListCtrl::SortBy(int column, Qt::SortOrder order) {
  m_nSortColumn = column;
  m_sortOrder = order;
  header()->setSortIndicator(column, order);
  header()->setSortIndicatorShown(true);
  // The rows chosen stay chosen (their page already shows); a row that was only
  // the current one stays current without becoming selected, so choosing it
  // later still shows its page.
  QTreeWidgetItem* current = currentItem();
  const QList<QTreeWidgetItem*> chosen = selectedItems();
  QList<QTreeWidgetItem*> items;
  items.reserve(topLevelItemCount());
  bool blocked = blockSignals(true);  // moving rows is no change of the choice
  QSignalBlocker selection(selectionModel());
  while (topLevelItemCount() > 0) items.append(takeTopLevelItem(0));
  const bool descending = order == Qt::DescendingOrder;
  std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    // Swapping the two rows gives descending order, and stable_sort still keeps equal rows in
    // their previous order.
    if (descending) std::swap(a, b);
    // The page column compares as numbers, so "10" follows "9". Text that is not a number converts
    // to 0 and sorts with page 0.
    if (column == kPageColumn) return a->text(column).toLongLong() < b->text(column).toLongLong();
    return a->text(column) < b->text(column);
  });
  // Adding the items back in one call puts them in sorted order, with signals on the widget and on
  // its selection model still blocked.
  addTopLevelItems(items);
  clearSelection();
  if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* item : chosen) item->setSelected(true);
  blockSignals(blocked);
}
