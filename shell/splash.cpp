/*
 * Shows one full-screen, frameless, always-on-top start-up window and takes it down again.
 * ShowSplash keeps the single instance in the static pointer and installs an application-wide
 * event filter. That filter, DismissOnInput and the 50-second timeout all lead to HideSplash,
 * which clears the pointer before closing, so later calls find no splash. While the title fades in
 * over four seconds, a 40 ms frame timer repaints the window, and after that the last frame stays
 * on screen.
 */
#include "shell/splash.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>

#include "platform/qt/platform.h"

namespace {

// Watches the whole program for the press that dismisses the splash. A key press
// arrives first as a shortcut check: accepting it keeps the key from running a
// command, and the key press that follows is swallowed too.
class DismissFilter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride && CSplashWnd::Current()) {
      m_nSwallowKey = static_cast<QKeyEvent*>(event)->key();
      event->accept();
      CSplashWnd::HideSplash();
      return true;
    }
    // Any key press resets the stored key, so only the one press right after the dismissing
    // shortcut check is eaten. A different key goes on to DismissOnInput, which lets it through
    // once the splash is gone. Example: Enter records Key_Return and hides the splash, and the
    // Enter key press that follows is swallowed.
    if (event->type() == QEvent::KeyPress && m_nSwallowKey != 0) {
      bool same = static_cast<QKeyEvent*>(event)->key() == m_nSwallowKey;
      m_nSwallowKey = 0;
      if (same) return true;
    }
    return CSplashWnd::DismissOnInput(event);
  }
  int m_nSwallowKey = 0;
};

// A function-local static, so the one filter lives until exit and ShowSplash can install it by
// address. With no splash showing, it passes every event except that one swallowed key press.
DismissFilter& Filter() {
  static DismissFilter filter;
  return filter;
}

// A few lines of a classical text that drift behind the title.
const char16_t* const kColumns[] = {
    u"學而時習之不亦說乎", u"有朋自遠方來不亦樂乎", u"人不知而不慍不亦君子乎",
    u"溫故而知新可以為師矣", u"知之者不如好之者", u"好之者不如樂之者",
    u"三人行必有我師焉",   u"君子和而不同",       u"學而不思則罔思而不學則殆",
};

}  // namespace

void CSplashWnd::EnableSplash(bool enable) { s_bSplashEnabled = enable; }

// Nothing happens when the splash is disabled or already shown, so repeated calls make no second
// window. repaint paints at once instead of queuing an update.
void CSplashWnd::ShowSplash(QWidget* parent) {
  if (!s_bSplashEnabled || s_pSplash) return;
  s_pSplash = new CSplashWnd(parent);
  qApp->installEventFilter(&Filter());
  s_pSplash->showFullScreen();
  s_pSplash->repaint();
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::ArrowCursor);
  setWindowTitle(tenseki::platform::ProductTitle());
  // The window covers the parent's screen, else the primary screen. It falls back to 1024x768 at
  // the origin only when neither screen is known.
  QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  m_rectScreen = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  setGeometry(m_rectScreen);
  // timerEvent turns m_timer into HideSplash, and m_clock drives the fade. The frame timer stops
  // itself after 4000 ms because paintEvent clamps the fade at 1 by then.
  m_timer.start(kTimeoutMs, this);
  m_clock.start();
  m_frame.setInterval(40);
  connect(&m_frame, &QTimer::timeout, this, [this] {
    if (m_clock.elapsed() > 4000) m_frame.stop();
    update();
  });
  m_frame.start();
}

bool CSplashWnd::DismissOnInput(QEvent* event) {
  if (!s_pSplash) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      HideSplash();
      return true;
    default:
      return false;
  }
}

// Both timers stop before close. Owner is read before close, since the widget is deleted on close.
void CSplashWnd::HideSplash() {
  CSplashWnd* splash = s_pSplash;
  if (!splash) return;
  s_pSplash = nullptr;
  splash->m_timer.stop();
  splash->m_frame.stop();
  QWidget* owner = splash->parentWidget();
  splash->close();  // deletes it
  if (owner) {
    owner->activateWindow();  // the keys go to the program again
    owner->repaint();
  }
}

void CSplashWnd::RaiseSplash() {
  if (s_pSplash) s_pSplash->raise();
}

// Only the timeout timer's id hides the splash; other timer ids go to the base class.
void CSplashWnd::timerEvent(QTimerEvent* event) {
  if (event->timerId() == m_timer.timerId())
    HideSplash();
  else
    QWidget::timerEvent(event);
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF r = rect();
  // Example: at 2000 ms, t is 0.5 and ease is 0.75, so the glow alpha is int(110*0.75) = 82. Ease
  // rises fast early and flattens towards 1.
  const double t = qMin(1.0, m_clock.elapsed() / 4000.0);  // 0 .. 1 while fading in
  const double ease = 1 - (1 - t) * (1 - t);

  // Ink-dark paper with a warm glow in the middle.
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(24, 20, 30));
  sky.setColorAt(1, QColor(8, 6, 10));
  p.fillRect(r, sky);
  QRadialGradient glow(r.center(), qMax(r.width(), r.height()) * 0.6);
  glow.setColorAt(0, QColor(120, 70, 40, int(110 * ease)));
  glow.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(r, glow);

  // Columns of text, read top to bottom, drifting down as the title appears.
  QFont column(QStringLiteral("Noto Serif CJK TC"));
  column.setPixelSize(qMax(16, int(r.height() / 28)));
  p.setFont(column);
  const int n = int(std::size(kColumns));
  // Columns run right to left, one every width/(n+1) pixels. With 9 lines on a 1920-wide screen,
  // step is 192 and the first column is at 1728. Each character is drawn alone, 1.25 pixel sizes
  // below the last, to stack vertically. The offset (1-ease)*40 shrinks to 0 as ease reaches 1.
  const double step = r.width() / (n + 1);
  for (int i = 0; i < n; ++i) {
    QString text = QString::fromUtf16(kColumns[i]);
    double x = r.right() - step * (i + 1);
    double y = r.height() * 0.12 + (1 - ease) * 40 + (i % 3) * column.pixelSize();
    p.setPen(QColor(200, 180, 150, int(38 * ease)));
    for (int k = 0; k < text.size(); ++k)
      p.drawText(QPointF(x, y + k * column.pixelSize() * 1.25), text.at(k));
  }

  // A seal-red square and the title.
  const double size = qMin(r.width(), r.height()) * 0.22;
  // size is 22% of the shorter side. Example: on a 1920x1080 screen, size is 237.6, so the seal is
  // about 546 by 285, centred across and with its top 0.7 size above the centre.
  QRectF seal(r.center().x() - size * 1.15, r.center().y() - size * 0.7, size * 2.3, size * 1.2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(178, 34, 34, int(230 * ease)));
  p.drawRoundedRect(seal, size * 0.08, size * 0.08);
  QFont title(QStringLiteral("Noto Serif CJK JP"));
  title.setPixelSize(int(size * 0.8));
  title.setWeight(QFont::Black);
  p.setFont(title);
  p.setPen(QColor(255, 244, 228, int(255 * ease)));
  p.drawText(seal, Qt::AlignCenter, QStringLiteral("典籍"));

  QFont sub(QStringLiteral("Noto Sans CJK JP"));
  sub.setPixelSize(qMax(14, int(size * 0.14)));
  p.setFont(sub);
  p.setPen(QColor(230, 215, 190, int(220 * ease)));
  QRectF below(r.left(), seal.bottom() + size * 0.15, r.width(), size * 0.3);
  p.drawText(below, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("漢籍全文検索 ・ Tenseki"));
  sub.setPixelSize(qMax(12, int(size * 0.09)));
  p.setFont(sub);
  p.setPen(QColor(200, 190, 170, int(160 * ease)));
  p.drawText(QRectF(r.left(), r.bottom() - size * 0.5, r.width(), size * 0.3), Qt::AlignCenter,
             QStringLiteral("キーを押すか、クリックすると始まります"));
}
