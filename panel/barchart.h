// CBarChart: a horizontal bar chart drawn with QPainter, one labelled bar per
// row with its value written beside it. It only shows the bars it is given.
#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class CBarChart : public QWidget {
  Q_OBJECT

 public:
  struct Bar {
    QString label;
    double value = 0;  // bar length; negative: no bar (the text says why)
    QString text;      // written after the bar
    QString tip;       // tooltip of the row
  };

  explicit CBarChart(QWidget* parent = nullptr);
  // title: a line above the bars; note: a line below them (both may be empty).
  void SetBars(const QString& title, const QVector<Bar>& bars, const QString& note = QString());
  void Clear(const QString& message);
  const QVector<Bar>& Bars() const { return m_bars; }
  const QString& Title() const { return m_title; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* e) override;  // row tooltips

 private:
  int RowHeight() const;
  int TopOfBars() const;
  int RowAt(int y) const;

  QString m_title, m_note;
  QVector<Bar> m_bars;
};
