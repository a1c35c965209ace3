/*
 * Maps resource numbers to paths and paints a toolbar whose button pictures are cut from three
 * strips: normal, disabled and hot. LoadButtonImages keeps its arguments and loads each strip.
 * BlendKeyColour then replaces key-coloured pixels with what the bar paints beneath each button,
 * and the strip is cut into image-sized pictures. changeEvent repeats all of this on a palette
 * change. The blend reads m_nBackgroundId and m_items, so SetBackgroundBitmap and SetItems come
 * before LoadButtonImages. CXToolButton paints by asking its bar's Picture for the list that fits
 * its state.
 */
#include "shell/xtoolbar.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QStyleOptionToolBar>

namespace tenseki::shell {
// An unknown number gives an empty path, so an image built from it is null and LoadButtonImages
// returns false.
QString ResourcePath(int id) {
  switch (id) {
    case IDB_ABOUT: return QStringLiteral(":/shell/about.png");
    case IDB_TOOLBAR_BACK: return QStringLiteral(":/shell/toolbar_back.bmp");
    case IDB_BUTTONS: return QStringLiteral(":/shell/buttons_normal.bmp");
    case IDB_BUTTONS_DISABLED: return QStringLiteral(":/shell/buttons_disabled.bmp");
    case IDB_BUTTONS_HOT: return QStringLiteral(":/shell/buttons_hot.bmp");
    case IDC_SLIDER_CURSOR: return QStringLiteral(":/shell/slider_cursor.png");
    case IDR_MAINFRAME: return QStringLiteral(":/shell/icon128.png");
    case IDI_SMALL: return QStringLiteral(":/shell/icon143.png");
    default: return {};
  }
}
}  // namespace tenseki::shell

using tenseki::shell::ResourcePath;

namespace {
// RGB888 drops any alpha, so pixels compare by colour alone; a null image stays null.
QImage LoadRgb(int id) { return QImage(ResourcePath(id)).convertToFormat(QImage::Format_RGB888); }
}  // namespace

CXToolBar::CXToolBar(QWidget* parent) : QToolBar(parent) {
  setContentsMargins(0, 0, 0, 0);
  if (layout()) layout()->setSpacing(1);
}

void CXToolBar::SetBackgroundBitmap(int id) {
  m_nBackgroundId = id;
  m_brushBackground = QBrush(QPixmap(ResourcePath(id)));
  update();
}

// The arguments are kept so changeEvent can reload with the same ones; the lists are cleared so a
// reload replaces the pictures instead of appending to them.
bool CXToolBar::LoadButtonImages(int count, QRgb key, int normal, int disabled, int hot) {
  m_nImageCount = count;
  m_keyColour = key;
  m_nNormalId = normal;
  m_nDisabledId = disabled;
  m_nHotId = hot;
  m_imgNormal.clear();
  m_imgDisabled.clear();
  m_imgHot.clear();
  auto load = [&](int id, QList<QPixmap>& list) {
    QImage strip = LoadRgb(id);
    if (strip.isNull()) return false;
    BlendKeyColour(strip, key);
    // Picture i is the image-sized square at x = i × width: with 24-pixel images the third starts
    // at x 48.
    for (int i = 0; i < count; ++i)
      list.append(QPixmap::fromImage(
          strip.copy(i * m_sizeImage.width(), 0, m_sizeImage.width(), m_sizeImage.height())));
    return true;
  };
  // && stops at the first strip that fails; later lists stay empty, and Picture gives empty
  // pixmaps for them.
  return load(normal, m_imgNormal) && load(disabled, m_imgDisabled) && load(hot, m_imgHot);
}

void CXToolBar::BlendKeyColour(QImage& strip, QRgb key) const {
  if (m_nBackgroundId == 0) return;
  const bool dark = DarkPalette();
  const QRgb face = dark ? palette().color(QPalette::Window).rgb()
                         : QApplication::palette().color(QPalette::Button).rgb();
  // An empty image makes w and h zero, so in a dark palette every key pixel takes the window
  // colour that paintEvent fills.
  const QImage back = dark ? QImage() : LoadRgb(m_nBackgroundId);
  const int w = back.width(), h = back.height();
  const int iw = m_sizeImage.width(), ih = m_sizeImage.height();
  key &= RGB_MASK;
  // x is the current picture's left edge on the bar and p its strip index, counting buttons only:
  // with 24-pixel images the first picture sits at x 3, the next at 34, or at 40 after a
  // separator.
  int x = 3, p = 0;
  const int y = 4;
  for (const Item& item : m_items) {
    if (item.command == 0) {
      x += 6;
      continue;
    }
    if ((p + 1) * iw <= strip.width()) {
      for (int j = 0; j < iw; ++j) {
        for (int k = 0; k < ih; ++k) {
          // Rows are matched in the bitmaps' stored (bottom-up) order.
          const int stripRow = ih - 1 - k;
          if ((strip.pixel(p * iw + j, stripRow) & RGB_MASK) != key) continue;
          QRgb v = face;
          if (x + j < w && y + k < h) v = back.pixel(x + j, h - 1 - (y + k));
          strip.setPixel(p * iw + j, stripRow, v);
        }
      }
    }
    x += iw + 7;
    ++p;
  }
}

// m_nImageCount above 0 shows LoadButtonImages has run, so its saved arguments can be reused.
void CXToolBar::changeEvent(QEvent* event) {
  QToolBar::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && m_nImageCount > 0) {
    LoadButtonImages(m_nImageCount, m_keyColour, m_nNormalId, m_nDisabledId, m_nHotId);
    for (QWidget* button : findChildren<CXToolButton*>()) button->update();
  }
}

QPixmap CXToolBar::Picture(PictureList list, int index) const {
  const QList<QPixmap>& pictures =
      list == Normal ? m_imgNormal : list == Disabled ? m_imgDisabled : m_imgHot;
  return index >= 0 && index < pictures.size() ? pictures[index] : QPixmap();
}

QToolButton* CXToolBar::AddButton(QAction* action, int picture) {
  auto* button = new CXToolButton(this, picture);
  button->setDefaultAction(action);
  addWidget(button);
  return button;
}

void CXToolBar::paintEvent(QPaintEvent* event) {
  if (m_nBackgroundId == 0) {
    QToolBar::paintEvent(event);
    return;
  }
  QPainter p(this);
  // A dark palette (the dark reading style) would leave the light picture
  // standing out of the window: the bar takes the palette's colour then.
  if (DarkPalette())
    p.fillRect(rect(), palette().color(QPalette::Window));
  else
    p.fillRect(rect(), m_brushBackground);  // the picture repeats from the origin
  // The base paintEvent is skipped, so a movable bar's handle is drawn here.
  if (isMovable()) {
    QStyleOptionToolBar opt;
    initStyleOption(&opt);
    opt.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &opt, this);
    if (opt.rect.isValid()) style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, this);
  }
}

CXToolButton::CXToolButton(CXToolBar* bar, int picture)
    : QToolButton(bar), m_pBar(bar), m_nPicture(picture) {
  setAutoRaise(true);
  setFixedSize(bar->m_sizeImage.width() + 6, bar->m_sizeImage.height() + 6);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

void CXToolButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QSize image = m_pBar->m_sizeImage;
  // The pictures were blended for a picture top three rows below the bar's top.
  const int barTop = mapTo(m_pBar, QPoint(0, 0)).y();
  // Keeps the picture's top at bar row 3, within the button: a button at bar row 1 draws it at y
  // 2.
  const int y = qBound(0, 3 - barTop, qMax(0, height() - image.height()));
  QPoint at((width() - image.width()) / 2, y);
  CXToolBar::PictureList list = CXToolBar::Normal;
  if (!isEnabled())
    list = CXToolBar::Disabled;
  else if (isDown() || underMouse())
    list = CXToolBar::Hot;
  if (isEnabled() && isDown()) at += QPoint(1, 1);
  p.drawPixmap(at, m_pBar->Picture(list, m_nPicture));
}
