// CXToolBar: a toolbar with a background picture and true-colour button pictures
// whose magenta key colour shows the background. CXToolButton draws one button
// from those pictures. Pictures are owned by the toolbar; sizes are in pixels.
#pragma once

#include <QBrush>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QToolBar>
#include <QToolButton>

namespace tenseki::shell {
// The resource path of a bitmap, cursor or icon number (empty when unknown).
QString ResourcePath(int id);
inline constexpr int IDB_ABOUT = 168, IDB_TOOLBAR_BACK = 171, IDB_BUTTONS = 172,
                     IDB_BUTTONS_DISABLED = 173, IDB_BUTTONS_HOT = 174, IDC_SLIDER_CURSOR = 149,
                     IDR_MAINFRAME = 128, IDI_SMALL = 143;
}  // namespace tenseki::shell

class CXToolBar : public QToolBar {
  Q_OBJECT

 public:
  // One entry of the toolbar's item table: command 0 is a separator.
  struct Item {
    int command = 0;
    int picture = -1;
  };

  explicit CXToolBar(QWidget* parent = nullptr);

  void SetItems(const QList<Item>& items) { m_items = items; }
  const QList<Item>& Items() const { return m_items; }

  void SetBackgroundBitmap(int id);
  bool LoadButtonImages(int count, QRgb key, int normal, int disabled, int hot);
  // Replaces key-coloured pixels by the background under each button (the
  // button-face colour where a button lies beyond the background picture; the
  // window colour when the palette is dark, as the bar is painted then).
  void BlendKeyColour(QImage& strip, QRgb key) const;

  enum PictureList { Normal, Disabled, Hot };
  QPixmap Picture(PictureList list, int index) const;
  QToolButton* AddButton(QAction* action, int picture);

  QList<QPixmap> m_imgNormal;
  QList<QPixmap> m_imgDisabled;
  QList<QPixmap> m_imgHot;
  int m_nImageCount = 0;
  QSize m_sizeImage{24, 24};
  int m_nBackgroundId = 0;
  QBrush m_brushBackground;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;  // a new palette blends the pictures again

 private:
  bool DarkPalette() const { return palette().color(QPalette::Window).lightness() < 128; }
  QList<Item> m_items;
  QRgb m_keyColour = 0;
  int m_nNormalId = 0, m_nDisabledId = 0, m_nHotId = 0;
};

// A toolbar button drawn from its toolbar's pictures: hot under the mouse,
// pressed one pixel down, disabled when its command is.
class CXToolButton : public QToolButton {
  Q_OBJECT

 public:
  CXToolButton(CXToolBar* bar, int picture);
  int Picture() const { return m_nPicture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CXToolBar* m_pBar;
  int m_nPicture;
};
