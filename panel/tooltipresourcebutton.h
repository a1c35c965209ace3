// CToolTipResourceButton: a tooltip button drawn from a strip of four frames (normal, pressed,
// hover, disabled), the picture ":/panel/<id>.svg", owned by the button; sizes in logical pixels.
#pragma once

#include <QPixmap>

#include "panel/tooltipbutton.h"

class CToolTipResourceButton : public CToolTipButton {
  Q_OBJECT

 public:
  explicit CToolTipResourceButton(QWidget* parent = nullptr);

  // Loads the strip (four frames side by side) and gives the button the size
  // of one frame, in logical pixels. False when the picture is missing.
  bool LoadStateBitmap(int resourceId);
  int FrameWidth() const { return m_nFrameWidth; }
  int FrameHeight() const { return m_nFrameHeight; }
  int CurrentFrame() const;  // the frame the next paint draws
  bool IsHover() const { return m_bHover; }
  // The strip's frame as it is drawn (device pixels scaled to logical size).
  QImage FrameImage(int frame) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap m_strip;
  int m_nFrameWidth = 0;
  int m_nFrameHeight = 0;
  bool m_bTracking = false;
  bool m_bHover = false;
};
