// CSortListCtrl: the result list, a report view with the columns 類別, 書名, 巻
// and 頁; each row's data (Qt::UserRole) is its record number. A click on the
// 頁 header sorts the rows shown by page number; other headers do nothing.
#pragma once

#include <QTreeWidget>

class CSortListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CSortListCtrl(QWidget* parent = nullptr);

  static constexpr int kPageColumn = 3;
  void SortByPage();  // ascending by the 頁 column, equal pages kept in order
  int RowCount() const { return topLevelItemCount(); }
  QString Text(int row, int column) const;
  int RowRecord(int row) const;

 private:
  void OnHeaderClicked(int column);
};
