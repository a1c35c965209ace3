// CXEdit: the read-only page label, drawn over the toolbar's background picture.
#pragma once

#include <QBrush>
#include <QLineEdit>

class CXEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CXEdit(QWidget* parent = nullptr);
  void SetBackgroundBitmap(int id);

  int m_nBackgroundId = 0;
  QBrush m_brushBackground;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
