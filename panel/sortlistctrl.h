// CSortListCtrl: the result list (類別, 書名, 巻, 頁, 文脈, 作者, 題名; row data = record
// number); each header sorts the rows shown by its column (頁 by number), a second
// click on the same header the other way round. Owns its rows.
#pragma once

#include <QTreeWidget>

class CSortListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CSortListCtrl(QWidget* parent = nullptr);

  static constexpr int kPageColumn = 3;
  static constexpr int kAuthorColumn = 5;
  static constexpr int kTitleColumn = 6;
  void SortByPage();  // ascending by the 頁 column, equal pages kept in order
  // By any column, equal rows kept in order.
  void SortBy(int column, Qt::SortOrder order);
  int RowCount() const { return topLevelItemCount(); }
  QString Text(int row, int column) const;
  int RowRecord(int row) const;

 private:
  void OnHeaderClicked(int column);
  int m_nSortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
