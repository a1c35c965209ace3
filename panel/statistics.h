// Views beside the result list: CStatisticsView (how the hits spread over
// categories, books and volumes; choosing a node narrows the range to it) and
// CQueryRunView (the forms of each character the search looked for, with their
// hits). Both only show what they are given; they own their items.
#pragma once

#include <QWidget>

#include "scholar/queryrun.h"
#include "scholar/stats.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CStatisticsView : public QWidget {
  Q_OBJECT

 public:
  enum Column { ColName, ColPages, ColOccurrences, ColShare, ColumnCount };
  explicit CStatisticsView(QWidget* parent = nullptr);

  // rangeText: the search range's path; narrowedSlot: the slot the result list
  // is narrowed to (0: the search's own range).
  void SetStatistics(const tenseki::scholar::StatNode& root, const QString& rangeText, int narrowedSlot);
  void Clear(const QString& message);
  QTreeWidget* Tree() const { return m_tree; }
  QTreeWidgetItem* ItemForSlot(int slot) const;
  void ChooseSlot(int slot);  // what activating the node's item does

 signals:
  void NarrowTo(int slot);  // the search range should become this catalogue slot
  void RestoreRange();      // back to the search's own range

 private:
  QLabel* m_stcHead = nullptr;
  QTreeWidget* m_tree = nullptr;
  QPushButton* m_btnNarrow = nullptr;
  QPushButton* m_btnRestore = nullptr;
};

class CQueryRunView : public QWidget {
  Q_OBJECT

 public:
  enum Column { ColForm, ColPages, ColOccurrences, ColumnCount };
  explicit CQueryRunView(QWidget* parent = nullptr);

  void SetQueryRun(const tenseki::scholar::QueryRun& run, const QString& rangeText);
  void Clear(const QString& message);
  QTreeWidget* Tree() const { return m_tree; }
  QLabel* Head() const { return m_stcHead; }

 private:
  QLabel* m_stcHead = nullptr;
  QTreeWidget* m_tree = nullptr;
};
