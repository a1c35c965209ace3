/*
 * Draws a horizontal bar chart on a plain widget: SetBars stores a title, the bars and a note,
 * then asks for a new layout and a repaint. paintEvent measures the labels and value texts with
 * the font and splits the width into a label column, a bar area and a value column. sizeHint,
 * paintEvent and the tooltip lookup in event all use RowHeight and TopOfBars, so a hovered y maps
 * to the same row that was painted there.
 */
#include "panel/barchart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {
constexpr int kMargin = 8;
constexpr int kGap = 6;        // between label, bar and value
constexpr int kMaxLabel = 180;  // widest label column, in pixels
}  // namespace

CBarChart::CBarChart(QWidget* parent) : QWidget(parent) {
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CBarChart::SetBars(const QString& title, const QVector<Bar>& bars, const QString& note) {
  m_title = title;
  m_bars = bars;
  m_note = note;
  // sizeHint depends on the number of bars and on whether a title or note is set, so the layout
  // has to ask for it again.
  updateGeometry();
  update();
}

// The message becomes the title, with no bars and an empty note.
void CBarChart::Clear(const QString& message) { SetBars(message, {}); }

// The 6 pixels leave 3 pixels above and below each bar, matching the y + 3 and rowHeight - 6 used
// when filling it.
int CBarChart::RowHeight() const { return fontMetrics().height() + 6; }

int CBarChart::TopOfBars() const { return kMargin + (m_title.isEmpty() ? 0 : fontMetrics().height() + kGap); }

int CBarChart::RowAt(int y) const {
  // Integer division truncates toward zero, so a y a few pixels above the first row would still
  // give row 0; the y >= TopOfBars() test rejects it. With TopOfBars 28 and RowHeight 20, y = 67
  // gives row 1.
  const int row = (y - TopOfBars()) / RowHeight();
  return y >= TopOfBars() && row < m_bars.size() ? row : -1;
}

QSize CBarChart::sizeHint() const {
  const int notes = m_note.isEmpty() ? 0 : fontMetrics().height() + kGap;
  // The width is a fixed 360. With a font height of 14, a title, three bars and a note: 28 + 3 *
  // 20 + 20 + 8 = 116.
  return {360, TopOfBars() + int(m_bars.size()) * RowHeight() + notes + kMargin};
}

QSize CBarChart::minimumSizeHint() const { return {200, sizeHint().height()}; }

void CBarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QFontMetrics fm = fontMetrics();
  const QPalette pal = palette();
  const int width = this->width() - 2 * kMargin;
  if (!m_title.isEmpty()) {
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(pal.color(QPalette::Text));
    p.drawText(QRect(kMargin, kMargin, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(bold).elidedText(m_title, Qt::ElideRight, width));
    p.setFont(font());
  }
  int label = 0, value = 0;
  double top = 0;
  for (const Bar& b : m_bars) {
    label = std::max(label, fm.horizontalAdvance(b.label));
    value = std::max(value, fm.horizontalAdvance(b.text));
    top = std::max(top, b.value);
  }
  // The label column is capped at 180 pixels or a third of the width, whichever is smaller; longer
  // labels are elided.
  label = std::min(label, std::min(kMaxLabel, width / 3));
  const int barLeft = kMargin + label + kGap;
  // At least 10 pixels are kept for bars even when the labels and values fill the width.
  const int barSpace = std::max(10, width - label - value - 2 * kGap);
  const int rowHeight = RowHeight();
  const QColor bar = pal.color(QPalette::Highlight);
  int y = TopOfBars();
  for (const Bar& b : m_bars) {
    p.setPen(pal.color(QPalette::Text));
    p.drawText(QRect(kMargin, y, label, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
               fm.elidedText(b.label, Qt::ElideRight, label));
    int length = 0;
    // Bars scale to the largest value and are rounded. For example, 200 pixels of space, value 3
    // and top 8 give 75. Any positive value gets at least 1 pixel. Zero, negative values and an
    // all-nonpositive set get no bar.
    if (b.value > 0 && top > 0) length = std::max(1, int(barSpace * (b.value / top) + 0.5));
    if (length > 0) p.fillRect(QRect(barLeft, y + 3, length, rowHeight - 6), bar);
    p.setPen(b.value < 0 ? pal.color(QPalette::PlaceholderText) : pal.color(QPalette::Text));
    // The value text starts just after the bar's end, so it follows the bar rather than sitting in
    // a fixed column.
    p.drawText(QRect(barLeft + length + kGap, y, value + kGap, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, b.text);
    y += rowHeight;
  }
  if (!m_note.isEmpty()) {
    p.setPen(pal.color(QPalette::PlaceholderText));
    p.drawText(QRect(kMargin, y + kGap, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_note, Qt::ElideRight, width));
  }
}

bool CBarChart::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int row = RowAt(help->pos().y());
    // Rows are found by y alone. A row with an empty tip, or a point outside the rows, hides any
    // tooltip already shown.
    if (row >= 0 && !m_bars[row].tip.isEmpty())
      QToolTip::showText(help->globalPos(), m_bars[row].tip, this);
    else
      QToolTip::hideText();
    // The tooltip event counts as handled in both cases, so the base class never shows the
    // widget's own tooltip.
    return true;
  }
  return QWidget::event(e);
}
