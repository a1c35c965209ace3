#include "shell/xsliderctrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "shell/xtoolbar.h"

CXSliderCtrl::CXSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::TicksBelow);
  setFocusPolicy(Qt::StrongFocus);
  // A tick per page, thinned out for long volumes so the ticks stay apart.
  connect(this, &QSlider::rangeChanged, this, [this](int min, int max) {
    setTickInterval(qMax(1, (max - min) / 30));
  });
  // The position shows beside the handle while it is dragged.
  connect(this, &QSlider::sliderMoved, this, [this](int value) {
    QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), QString::number(value), this);
  });
}

void CXSliderCtrl::SetBackgroundBitmap(int id) {
  m_nBackgroundId = id;
  m_brushBackground = QBrush(QPixmap(tenseki::shell::ResourcePath(id)));
  update();
}

void CXSliderCtrl::paintEvent(QPaintEvent* event) {
  if (m_nBackgroundId != 0) {
    // The picture lines up with the toolbar's, which repeats from the bar's origin.
    QPainter p(this);
    QBrush brush = m_brushBackground;
    brush.setTransform(QTransform::fromTranslate(-x(), -y()));
    p.fillRect(rect(), brush);
  }
  QSlider::paintEvent(event);
}

void CXSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit EndTrack();
}

void CXSliderCtrl::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  if (event->isAutoRepeat()) return;
  switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
      emit EndTrack();
      break;
    default:
      break;
  }
}

void CXSliderCtrl::wheelEvent(QWheelEvent* event) {
  QSlider::wheelEvent(event);
  emit EndTrack();
}
