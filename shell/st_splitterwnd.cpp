#include "shell/st_splitterwnd.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QWidget>

#include "platform/qt/platform.h"

ST_SplitterWnd::ST_SplitterWnd(int level, QWidget* parent) : QSplitter(parent), m_nLevel(level) {
  setChildrenCollapsible(false);
  // A pane becomes active when it is clicked (or by F6), as views are activated;
  // focus moved by program code does not change it.
  qApp->installEventFilter(this);
}

ST_SplitterWnd::~ST_SplitterWnd() {
  qApp->removeEventFilter(this);
  StoreLayout();
}

bool ST_SplitterWnd::CreatePanes(QWidget* pane0, QWidget* pane1, bool sideBySide) {
  m_bSideBySide = sideBySide;
  setOrientation(sideBySide ? Qt::Horizontal : Qt::Vertical);
  if (pane0) addWidget(pane0);
  if (pane1) addWidget(pane1);
  // Pane 0 keeps its size when the window grows; the last pane takes the rest.
  setStretchFactor(0, 0);
  if (count() > 1) setStretchFactor(1, 1);
  // Pane 0 starts at the size the layout record kept, 260 without one.
  int size0 = 260;
  auto profile = tenseki::platform::Profile();
  const QStringList record = profile->value(QStringLiteral("%1/Panes_%2").arg(m_strSection).arg(m_nLevel))
                                 .toString()
                                 .split(QLatin1Char(' '));
  if (record.size() == 4) {
    bool ok = false;
    int stored = record[1].toInt(&ok);
    if (ok && stored >= 10 && stored <= 10000) size0 = stored;
  }
  m_nSize0 = size0;
  setSizes({size0, 100});
  return true;
}

QWidget* ST_SplitterWnd::GetPane(int index) const {
  return index >= 0 && index < count() ? widget(index) : nullptr;
}

void ST_SplitterWnd::ToggleHiddenPane(int index) {
  if (HiddenIndex() == -1)
    HidePane(index);
  else if (index == HiddenIndex())
    ShowHiddenPane();
}

void ST_SplitterWnd::HidePane(int index) {
  if (HiddenIndex() != -1 || count() < 2 || index < 0 || index >= count()) return;
  CaptureSizes();
  HiddenIndex() = index;
  if (m_nActivePane == index) SetActivePane((index + 1) % count(), true);
  widget(index)->hide();
}

void ST_SplitterWnd::ShowHiddenPane() {
  int index = HiddenIndex();
  if (index == -1 || index >= count()) return;
  HiddenIndex() = -1;
  QWidget* pane = widget(index);
  pane->setAttribute(Qt::WA_ShowWithoutActivating);
  pane->show();
  // Back at the size it had before it was hidden.
  int total = (m_bSideBySide ? width() : height()) - handleWidth();
  int size0 = index == 0 ? m_nSize0 : total - m_nSize1;
  setSizes({size0, qMax(0, total - size0)});
}

void ST_SplitterWnd::CaptureSizes() {
  if (HiddenIndex() != -1 || count() < 2) return;
  QList<int> now = sizes();
  m_nSize0 = now[0];
  m_nSize1 = now[1];
  auto minimum = [this](QWidget* w) {
    QSize hint = w->minimumSizeHint().expandedTo(w->minimumSize());
    return qMax(10, m_bSideBySide ? hint.width() : hint.height());
  };
  m_nMin0 = minimum(widget(0));
  m_nMin1 = minimum(widget(1));
}

void ST_SplitterWnd::StoreLayout() {
  QString key = QStringLiteral("Panes_%1").arg(m_nLevel);
  CaptureSizes();
  if (m_nSize0 == -1) m_nSize0 = 100;
  if (m_nSize1 == -1) m_nSize1 = 100;
  auto profile = tenseki::platform::Profile();
  profile->beginGroup(m_strSection);
  profile->setValue(key, QString::asprintf("%d %d %d %d", m_nHiddenCol, m_nSize0, m_nHiddenRow,
                                           m_nSize1));
  profile->endGroup();
  profile->sync();
}

namespace {
// Where the focus goes in a pane: the pane itself when it takes the focus, else
// the control of it that had the focus last, else its first control in Tab order.
QWidget* FocusTarget(QWidget* pane) {
  QWidget* target = pane->focusProxy() ? pane->focusProxy() : pane;
  if (target->focusPolicy() != Qt::NoFocus) return target;
  auto usable = [pane](QWidget* w) {
    return w && w != pane && pane->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus);
  };
  if (QWidget* last = pane->focusWidget(); usable(last)) return last;
  for (QWidget* w = pane->nextInFocusChain(); w && w != pane; w = w->nextInFocusChain())
    if (usable(w)) return w;
  return target;
}
}  // namespace

void ST_SplitterWnd::SetActivePane(int index, bool giveFocus) {
  if (index < 0 || index >= count()) return;
  if (giveFocus) FocusTarget(widget(index))->setFocus(Qt::OtherFocusReason);
  if (m_nActivePane == index) return;
  m_nActivePane = index;
  emit ActivePaneChanged(index);
}

void ST_SplitterWnd::ActivateNextPane(bool previous) {
  if (count() < 2) return;
  // From the pane that holds the focus (Tab may have moved it), else the active one.
  int current = PaneOf(QApplication::focusWidget());
  if (current < 0) current = m_nActivePane;
  int next = (current + (previous ? count() - 1 : 1)) % count();
  if (next == HiddenIndex()) return;  // the only other pane is hidden
  SetActivePane(next, true);
}

int ST_SplitterWnd::PaneOf(QObject* object) const {
  for (int i = 0; i < count(); ++i) {
    QWidget* pane = widget(i);
    for (QObject* o = object; o; o = o->parent())
      if (o == pane) return i;
  }
  return -1;
}

bool ST_SplitterWnd::eventFilter(QObject* watched, QEvent* event) {
  // A click into a pane activates it even when the pane takes no focus.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    int pane = PaneOf(watched);
    if (pane >= 0) SetActivePane(pane);
  }
  return QSplitter::eventFilter(watched, event);
}
