/*
 * A borderless, read-only, centred line edit with bold text 15% larger than the default. Its
 * background can be a picture taken from the toolbar's resources.
 */
#include "shell/xedit.h"

#include <QPainter>

#include "shell/xtoolbar.h"

CXEdit::CXEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setFocusPolicy(Qt::ClickFocus);
  QFont f = font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.15);
  setFont(f);
}

void CXEdit::SetBackgroundBitmap(int id) {
  m_nBackgroundId = id;
  m_brushBackground = QBrush(QPixmap(tenseki::shell::ResourcePath(id)));
  // The text stands on the picture: no base of its own.
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, QColor(58, 44, 36));
  setPalette(pal);
  update();
}

void CXEdit::paintEvent(QPaintEvent* event) {
  // With no picture set, only the line edit's own painting runs.
  if (m_nBackgroundId != 0) {
    QPainter p(this);
    QBrush brush = m_brushBackground;
    // The shift puts the picture's origin at the parent's origin instead of the edit's.
    brush.setTransform(QTransform::fromTranslate(-x(), -y()));
    p.fillRect(rect(), brush);
  }
  QLineEdit::paintEvent(event);
}
