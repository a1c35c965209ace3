// Views beside the result list: CStatisticsView (how the hits spread over
// categories, books, volumes and authors, as tables and bar charts; choosing a
// node narrows the range to it) and CQueryRunView (the forms of each character
// the search looked for, with their hits). Both only show what they are given.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "scholar/queryrun.h"
#include "scholar/stats.h"

class CBarChart;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CStatisticsView : public QWidget {
  Q_OBJECT

 public:
  enum Column { ColName, ColPages, ColOccurrences, ColCharacters, ColRate, ColShare, ColTwins, ColumnCount };
  enum AuthorColumn { AuthorName, AuthorOccurrences, AuthorCharacters, AuthorRate, AuthorPieces, AuthorColumnCount };
  enum Page { PageNodes, PageNodeChart, PageAuthors, PageAuthorChart };
  explicit CStatisticsView(QWidget* parent = nullptr);

  // rangeText: the search range's path; narrowedSlot: the slot the result list
  // is narrowed to (0: the search's own range); note: added to the head (work
  // still running, say).
  void SetStatistics(const tenseki::scholar::Statistics& stats, const QString& rangeText, int narrowedSlot,
                     const QString& note = QString());
  void Clear(const QString& message);
  QTreeWidget* Tree() const { return m_tree; }
  QTreeWidget* Authors() const { return m_authors; }
  CBarChart* NodeChart() const { return m_nodeChart; }
  CBarChart* AuthorChart() const { return m_authorChart; }
  QTabWidget* Pages() const { return m_pages; }
  QLabel* Head() const { return m_stcHead; }
  QTreeWidgetItem* ItemForSlot(int slot) const;
  void ChooseSlot(int slot);  // what activating the node's item does

 signals:
  void NarrowTo(int slot);  // the search range should become this catalogue slot
  void RestoreRange();      // back to the search's own range

 private:
  // counting: exact figures are still being counted.
  void ShowCharts(const tenseki::scholar::Statistics& stats, const QString& rangeText, bool counting);
  void ShowAuthors(const tenseki::scholar::Statistics& stats, bool counting);

  QLabel* m_stcHead = nullptr;
  QTabWidget* m_pages = nullptr;
  QTreeWidget* m_tree = nullptr;
  QTreeWidget* m_authors = nullptr;
  QLabel* m_authorHead = nullptr;
  CBarChart* m_nodeChart = nullptr;
  CBarChart* m_authorChart = nullptr;
  QPushButton* m_btnNarrow = nullptr;
  QPushButton* m_btnRestore = nullptr;
};

class CQueryRunView : public QWidget {
  Q_OBJECT

 public:
  enum Column { ColForm, ColPages, ColOccurrences, ColumnCount };
  explicit CQueryRunView(QWidget* parent = nullptr);

  // Each form of a character with a variant group has a check box; the forms
  // in `unticked` (code points) are shown unticked.
  void SetQueryRun(const tenseki::scholar::QueryRun& run, const QString& rangeText,
                   const std::vector<uint32_t>& unticked = {});
  void Clear(const QString& message);
  QTreeWidget* Tree() const { return m_tree; }
  QLabel* Head() const { return m_stcHead; }
  // The code point a form item stands for (0 for other items).
  static uint32_t FormOf(const QTreeWidgetItem* item);

 signals:
  // The user ticked or unticked a form: every form now unticked, ascending.
  void FormsTicked(std::vector<uint32_t> unticked);

 private:
  void OnItemChanged(QTreeWidgetItem* item);
  QLabel* m_stcHead = nullptr;
  QTreeWidget* m_tree = nullptr;
  bool m_bFilling = false;
};
