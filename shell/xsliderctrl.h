// CXSliderCtrl: the page slider, drawn over the toolbar's background picture.
// It reports the end of each movement (after a drag, a click, a key or a wheel
// turn) once, the way the page is shown only when the slider comes to rest.
#pragma once

#include <QBrush>
#include <QSlider>

class CXSliderCtrl : public QSlider {
  Q_OBJECT

 public:
  explicit CXSliderCtrl(QWidget* parent = nullptr);
  void SetBackgroundBitmap(int id);

  int m_nBackgroundId = 0;
  QBrush m_brushBackground;

 signals:
  void EndTrack();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};
