// CSortListCtrl: the result list (類別, 書名, 巻, 頁; row data = record number); the 頁 header
// sorts the rows shown by page number. Owns its rows.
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
