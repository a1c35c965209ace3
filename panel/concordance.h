// CConcordanceWnd: every occurrence of the last search with its left and right
// context, filled in the background page by page (CKwicWorker), sortable by
// collection order, left context, right context or hit, exportable as CSV/TSV.
// A window of its own; owns its model, worker and lines.
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <unordered_map>
#include <vector>

#include "panel/kwicworker.h"
#include "scholar/concordance.h"
#include "scholar/table.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

// What a concordance is made from: a snapshot of the search taken when it opens.
struct ConcordanceSource {
  QString folder;        // data folder
  std::u16string query;  // keyword text as the search left it
  int32_t scope = 0;     // marking scope 0/1/2
  bool variants = true;
  int near = 0;          // near-by distance of the search, 0 when not near-by
  std::vector<tenseki::scholar::HitRow> rows;  // the result rows
  std::vector<std::vector<uint32_t>> starts;   // near-by: per row, the occurrences that took part
  std::vector<uint32_t> excludedForms;         // forms the search left out
  QString description;   // keyword, scope and range, for the window's head line
};

class CConcordanceModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { ColCategory, ColBook, ColVolume, ColPage, ColLeft, ColHit, ColRight, ColAuthor, ColTitle, ColumnCount };
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Reset(std::vector<tenseki::scholar::HitRow> rows);
  void Append(std::vector<tenseki::scholar::ConcordanceLine>& lines);
  void Sort(tenseki::scholar::ConcordanceOrder order);
  const std::vector<tenseki::scholar::ConcordanceLine>& Lines() const { return m_lines; }
  const std::vector<tenseki::scholar::HitRow>& Rows() const { return m_rows; }

 private:
  std::vector<tenseki::scholar::HitRow> m_rows;
  std::vector<tenseki::scholar::ConcordanceLine> m_lines;
};

class CConcordanceWnd : public QWidget {
  Q_OBJECT

 public:
  // Lines kept at most; a query with more occurrences shows the first ones.
  static constexpr size_t kMaxLines = 200000;
  // Up to this many lines the list is kept in its order while it fills.
  static constexpr size_t kResortWhileLoading = 20000;

  explicit CConcordanceWnd(QWidget* parent = nullptr);
  ~CConcordanceWnd() override;

  // Starts filling the window for this search (a running fill stops).
  void Load(ConcordanceSource source);
  void SetOrder(tenseki::scholar::ConcordanceOrder order);
  tenseki::scholar::ConcordanceOrder Order() const { return m_order; }
  void SetContext(int characters);  // restarts the fill with the new width

  bool IsLoading() const { return m_bLoading; }
  size_t PagesDone() const { return m_nPagesDone; }
  const std::vector<tenseki::scholar::ConcordanceLine>& Lines() const { return m_model.Lines(); }
  const ConcordanceSource& Source() const { return m_source; }
  QTableView* View() const { return m_view; }
  QLabel* Status() const { return m_stcStatus; }
  QPushButton* ExportButton() const { return m_btnExport; }

  // Writes the lines in their present order; false with a message on failure.
  bool ExportTo(const QString& path, tenseki::scholar::TableFormat format, bool byteOrderMark = false);
  // Asks for a file and writes the lines to it.
  void OnExport();
  // Opens the occurrence of a view row (what a double click does).
  void OpenLine(int viewRow);

 signals:
  // The hit page of `record` should open at `anchor`, marked as the concordance saw it.
  void OpenOccurrence(int record, int anchor, const QString& query, int scope, bool variants, int near);
  void LoadFinished();

 private:
  void Restart();
  void OnChunk(quint64 job, std::shared_ptr<const KwicChunk> chunk);
  void OnFinished(quint64 job, const QString& error);
  void UpdateStatus();

  ConcordanceSource m_source;
  std::vector<uint32_t> m_requestRows;  // request position -> row index (records ascending)
  CConcordanceModel m_model;
  CKwicWorker m_worker;
  quint64 m_nJob = 0;
  bool m_bLoading = false;
  bool m_bTruncated = false;
  size_t m_nPagesDone = 0;
  QString m_strError;
  tenseki::scholar::ConcordanceOrder m_order = tenseki::scholar::ConcordanceOrder::Collection;
  QTimer m_resort;  // re-sorts while lines still arrive in another order
  int m_nContext = 15;

  QLabel* m_stcHead = nullptr;
  QLabel* m_stcStatus = nullptr;
  QComboBox* m_cmbOrder = nullptr;
  QSpinBox* m_spnContext = nullptr;
  QTableView* m_view = nullptr;
  QPushButton* m_btnExport = nullptr;
};

// Asks for a file to export to (CSV or TSV by the chosen filter or the name's
// extension; the filter "CSV（Excel 用…）" asks for a byte-order mark); empty
// when cancelled.
QString AskExportFile(QWidget* parent, const QString& title, const QString& baseName,
                      tenseki::scholar::TableFormat& format, bool* byteOrderMark = nullptr);
// Writes a table file safely, with a UTF-8 byte-order mark first when asked;
// shows a message and returns false on failure.
bool WriteTableFile(QWidget* parent, const QString& path, const std::string& bytes, bool byteOrderMark = false);
