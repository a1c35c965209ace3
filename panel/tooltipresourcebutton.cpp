/*
 * Draws a button from one picture holding four equal frames side by side, and picks the frame from
 * the button's state on each paint. LoadStateBitmap renders the SVG into a pixmap at the device
 * pixel ratio and sizes the button to one frame. paintEvent and FrameImage then cut a frame by
 * scaling logical offsets by that ratio. The enter, move and leave handlers keep the hover flag
 * that CurrentFrame reads, and each change calls update so the next paint shows the new frame.
 */
#include "panel/tooltipresourcebutton.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

CToolTipResourceButton::CToolTipResourceButton(QWidget* parent) : CToolTipButton(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover, true);
}

bool CToolTipResourceButton::LoadStateBitmap(int resourceId) {
  QSvgRenderer svg(QStringLiteral(":/panel/%1.svg").arg(resourceId));
  if (!svg.isValid()) return false;
  QSize logical = svg.defaultSize();
  // A width under 4 would make the frame width, width / 4, zero.
  if (logical.width() < 4 || logical.height() < 1) return false;
  // Drawn at the screen's pixel density, so the frames stay sharp.
  qreal dpr = devicePixelRatioF();
  QImage image(logical * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  svg.render(&p, QRectF(QPointF(0, 0), QSizeF(logical)));
  p.end();
  m_strip = QPixmap::fromImage(image);
  // Integer division: a picture 130 wide gives frames 32 wide, and its last 2 columns are never
  // shown.
  m_nFrameWidth = logical.width() / 4;
  m_nFrameHeight = logical.height();
  resize(m_nFrameWidth, m_nFrameHeight);
  update();
  return true;
}

int CToolTipResourceButton::CurrentFrame() const {
  // The order sets precedence: disabled wins over pressed, and pressed wins over hover.
  if (!isEnabled()) return 3;
  if (isDown()) return 1;
  if (m_bHover) return 2;
  return 0;
}

QImage CToolTipResourceButton::FrameImage(int frame) const {
  if (m_strip.isNull()) return {};
  qreal dpr = m_strip.devicePixelRatio();
  QRect source(qRound(frame * m_nFrameWidth * dpr), 0, qRound(m_nFrameWidth * dpr),
               qRound(m_nFrameHeight * dpr));
  return m_strip.copy(source).toImage();
}

void CToolTipResourceButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The frames are drawn over the panel's own background, as the system's
  // button colours show through the strip's transparent parts.
  p.fillRect(rect(), palette().window());
  if (m_strip.isNull()) return;
  qreal dpr = m_strip.devicePixelRatio();
  int frame = CurrentFrame();
  QRectF source(frame * m_nFrameWidth * dpr, 0, m_nFrameWidth * dpr, m_nFrameHeight * dpr);
  p.drawPixmap(QRectF(0, 0, m_nFrameWidth, m_nFrameHeight), m_strip, source);
}

void CToolTipResourceButton::enterEvent(QEnterEvent* event) {
  m_bTracking = true;
  m_bHover = true;
  update();
  CToolTipButton::enterEvent(event);
}

void CToolTipResourceButton::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bTracking || !m_bHover) {
    m_bTracking = true;
    m_bHover = true;
    update();
  }
  CToolTipButton::mouseMoveEvent(event);
}

void CToolTipResourceButton::leaveEvent(QEvent* event) {
  m_bTracking = false;
  m_bHover = false;
  update();
  CToolTipButton::leaveEvent(event);
}
