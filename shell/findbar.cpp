/*
 * Finds text in a web view's page by running a script there. FindPattern turns the field's text
 * into a regular expression, each character widened to its variants through the expander, and Run
 * passes it to kFindScript with a direction. The script keeps its marks and current index in
 * window.__tensekiFind, so repeating a pattern only moves the current mark, while a new pattern
 * clears the marks and makes them again. Its [current, count] answer comes back asynchronously to
 * update the count label and emit Found. Event filters give Enter, Shift+Enter and Esc to the bar
 * and keep it in the view's top right corner on resize.
 */
#include "shell/findbar.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tenseki::shell {

namespace {
// Marks the matches of a pattern in the page (a <mark> each) and makes the next
// or previous one current; the same pattern again only steps. A null pattern
// takes every mark away. Returns [current from 1, count].
const char kFindScript[] = R"JS(
(function (pattern, direction) {
  var S = window.__tensekiFind || (window.__tensekiFind = {marks: [], active: -1, pattern: null});
  function clear() {
    S.marks.forEach(function (m) {
      var p = m.parentNode;
      if (!p) return;
      p.replaceChild(document.createTextNode(m.textContent), m);
      p.normalize();
    });
    S.marks = []; S.active = -1; S.pattern = null;
  }
  if (pattern === null) { clear(); return [0, 0]; }
  if (S.pattern !== pattern) {
    clear();
    var re = new RegExp(pattern, 'gu');
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
    var nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    nodes.forEach(function (n) {
      var parent = n.parentNode;
      if (!parent || /^(SCRIPT|STYLE|TITLE)$/.test(parent.nodeName)) return;
      var t = n.nodeValue, m, last = 0, frag = null;
      re.lastIndex = 0;
      while ((m = re.exec(t)) !== null) {
        if (!m[0].length) { re.lastIndex++; continue; }
        frag = frag || document.createDocumentFragment();
        frag.appendChild(document.createTextNode(t.slice(last, m.index)));
        var mark = document.createElement('mark');
        mark.className = 'tenseki-find';
        mark.textContent = m[0];
        frag.appendChild(mark);
        S.marks.push(mark);
        last = m.index + m[0].length;
      }
      if (frag) {
        frag.appendChild(document.createTextNode(t.slice(last)));
        parent.replaceChild(frag, n);
      }
    });
    S.pattern = pattern;
  }
  if (!S.marks.length) return [0, 0];
  if (S.active >= 0) S.marks[S.active].style.background = '';
  var n = S.marks.length;
  S.active = direction < 0 ? (S.active <= 0 ? n - 1 : S.active - 1) : (S.active + 1) % n;
  var a = S.marks[S.active];
  a.style.background = '#ff9632';
  a.scrollIntoView({block: 'center', inline: 'center'});
  return [S.active + 1, n];
})
)JS";

// Puts a backslash before each character of the listed set, so '.' becomes "\." and matches only a
// dot; any other character is used as is.
QString Escaped(char32_t cp) {
  QString s = QString::fromUcs4(&cp, 1);
  return QStringLiteral("\\^$.*+?()[]{}|/-").contains(s) ? QStringLiteral("\\") + s : s;
}

// A JavaScript string literal of text.
QString Literal(const QString& text) {
  QString out = QStringLiteral("'");
  for (QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
      out += QLatin1Char('\\') + QString(c);
    else if (c.unicode() < 0x20 || c == QChar(0x2028) || c == QChar(0x2029))
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out + QLatin1Char('\'');
}
}  // namespace

QString FindPattern(const QString& text, const std::function<std::vector<char32_t>(char32_t)>& expand) {
  QString pattern;
  for (char32_t cp : text.toUcs4()) {
    std::vector<char32_t> also = expand ? expand(cp) : std::vector<char32_t>{};
    // The character is removed from its own variants so it appears once, first in the class;
    // expand('A') giving {'A','a'} yields "[Aa]". With no expander, or no other variants, the
    // character stands alone.
    also.erase(std::remove(also.begin(), also.end(), cp), also.end());
    if (also.empty()) {
      pattern += Escaped(cp);
      continue;
    }
    pattern += QStringLiteral("[") + Escaped(cp);
    for (char32_t v : also) pattern += Escaped(v);
    pattern += QStringLiteral("]");
  }
  return pattern;
}

CFindBar::CFindBar(QWebEngineView* view) : QFrame(view), m_pView(view) {
  setObjectName(QStringLiteral("findBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 4, 4);
  layout->setSpacing(4);
  auto* label = new QLabel(QStringLiteral("頁内を検索(&N):"), this);
  m_pField = new QLineEdit(this);
  m_pField->setObjectName(QStringLiteral("findField"));
  m_pField->setMinimumWidth(160);
  label->setBuddy(m_pField);
  m_pCount = new QLabel(this);
  m_pCount->setMinimumWidth(60);
  auto button = [this](const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
  };
  QToolButton* prev = button(QStringLiteral("▲"), QStringLiteral("前を検索 (Shift+Enter)"));
  QToolButton* next = button(QStringLiteral("▼"), QStringLiteral("次を検索 (Enter)"));
  QToolButton* close = button(QStringLiteral("×"), QStringLiteral("閉じる (Esc)"));
  layout->addWidget(label);
  layout->addWidget(m_pField);
  layout->addWidget(m_pCount);
  layout->addWidget(prev);
  layout->addWidget(next);
  layout->addWidget(close);
  connect(prev, &QToolButton::clicked, this, [this] { Find(true); });
  connect(next, &QToolButton::clicked, this, [this] { Find(false); });
  connect(close, &QToolButton::clicked, this, &CFindBar::Close);
  // Typing finds from the start again.
  connect(m_pField, &QLineEdit::textChanged, this, [this] { Find(false); });
  // The field's filter catches Enter and Esc; the view's filter reports resizes so the bar keeps
  // its corner.
  m_pField->installEventFilter(this);
  view->installEventFilter(this);
  // A new page has no marks: they are made again for it.
  connect(view, &QWebEngineView::loadFinished, this, [this] {
    if (isVisible() && !m_pField->text().isEmpty()) Find(false);
  });
  // Starts hidden; Open shows it.
  hide();
}

void CFindBar::Place() {
  adjustSize();
  // Places the bar 16 px from the view's right edge and 4 px from the top; qMax keeps it at the
  // left edge when the view is narrower than the bar, and raise keeps it above the page.
  move(qMax(0, m_pView->width() - width() - 16), 4);
  raise();
}

void CFindBar::Open() {
  show();
  Place();
  m_pField->setFocus(Qt::ShortcutFocusReason);
  m_pField->selectAll();
  // If the same text is still marked, the script only steps to the next match instead of marking
  // again.
  if (!m_pField->text().isEmpty()) Find(false);
}

void CFindBar::Close() {
  if (!isVisible()) return;
  hide();
  // A null pattern removes every mark. The focus goes to focusProxy, the widget that takes keys
  // for the page, or to the view itself when there is none.
  Run(QString(), 0);
  QWidget* surface = m_pView->focusProxy() ? m_pView->focusProxy() : m_pView;
  surface->setFocus(Qt::OtherFocusReason);
}

void CFindBar::Find(bool backward) {
  const QString text = m_pField->text();
  // Empty text clears the marks instead of searching, and ShowCount then clears the count label.
  if (text.isEmpty()) {
    Run(QString(), 0);
    return;
  }
  Run(FindPattern(text, m_expand), backward ? -1 : 1);
}

void CFindBar::Run(const QString& pattern, int direction) {
  // The script is a function expression in parentheses, so appending "(pattern, direction)" calls
  // it at once; an empty pattern is passed as null, which clears.
  const QString call = QString::fromUtf8(kFindScript) + QStringLiteral("(%1, %2)").arg(
      pattern.isEmpty() ? QStringLiteral("null") : Literal(pattern)).arg(direction);
  // The result arrives later; anything other than a two-element list, such as when the script
  // throws, reads as 0 and 0, which shows 見つかりません while the field has text.
  m_pView->page()->runJavaScript(call, [this](const QVariant& result) {
    const QVariantList r = result.toList();
    m_nActive = r.value(0).toInt();
    m_nCount = r.value(1).toInt();
    ShowCount();
    emit Found(m_nActive, m_nCount);
  });
}

void CFindBar::ShowCount() {
  if (m_pField->text().isEmpty())
    m_pCount->clear();
  else if (m_nCount == 0)
    m_pCount->setText(QStringLiteral("見つかりません"));
  else
    m_pCount->setText(QStringLiteral("%1/%2").arg(m_nActive).arg(m_nCount));
  // The label's width changes with the count, so the bar is placed again.
  Place();
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pView && event->type() == QEvent::Resize && isVisible()) Place();
  // Accepting the ShortcutOverride keeps window shortcuts on these keys from taking them, so the
  // KeyPress below reaches this filter.
  if (watched == m_pField && event->type() == QEvent::ShortcutOverride) {
    // Enter and Esc belong to the bar while its field has the focus.
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
      event->accept();
      return true;
    }
  }
  if (watched == m_pField && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Shift makes the search go backward.
      Find(key->modifiers() & Qt::ShiftModifier);
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace tenseki::shell
