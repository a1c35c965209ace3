// CSplashWnd: the start-up screen. Covers the screen over the main window while
// start-up goes on, and goes with the first key or mouse-button press anywhere in
// the program (which does nothing else) or after 50 seconds. Deletes itself.
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QRect>
#include <QTimer>
#include <QWidget>

class CSplashWnd : public QWidget {
  Q_OBJECT

 public:
  static void EnableSplash(bool enable);
  static void ShowSplash(QWidget* parent);
  // True when the event is consumed: a key or button press while the splash shows.
  static bool DismissOnInput(QEvent* event);
  static void HideSplash();
  static void RaiseSplash();  // keeps it above a main window shown after it
  static CSplashWnd* Current() { return s_pSplash; }

  static inline bool s_bSplashEnabled = false;
  static inline CSplashWnd* s_pSplash = nullptr;
  static constexpr int kTimeoutMs = 50000;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  explicit CSplashWnd(QWidget* parent);

  QRect m_rectScreen;
  QBasicTimer m_timer;      // the 50-second timeout
  QTimer m_frame;           // animation frames while the title fades in
  QElapsedTimer m_clock;
};
