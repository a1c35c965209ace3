#include "shell/readingstyle.h"

#include <QColor>
#include <QPalette>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>
#include <iterator>

#include "platform/qt/platform.h"

namespace tenseki::shell {

namespace {
const int kZoomSteps[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
const QColor kDarkBackground(0x1e, 0x1c, 0x19);

// Annotations are marked up by exactly this tag in stored and hit pages alike.
constexpr const char* kNote = "font[color=\"#993366\"]";

// A JavaScript string literal holding text.
QString JsString(const QString& text) {
  QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Marks the document's language (unless it names one) and puts the style sheet
// into it (as its last style, or takes it out when empty) as soon as it has a root, and in vertical text turns the wheel
// and the paging keys into movements along the columns. The listeners read the
// current style each time, so a page restyled later follows.
const char* kStyleScript = R"js((function (css, vertical, lang) {
  var w = window;
  w.__tensekiStyle = {css: css, vertical: vertical};
  function apply() {
    var root = document.documentElement;
    if (!root) return false;
    if (!root.lang) root.lang = lang;
    var s = document.getElementById('tenseki-reading-style');
    if (!w.__tensekiStyle.css) { if (s) s.remove(); return true; }
    if (!s) { s = document.createElement('style'); s.id = 'tenseki-reading-style'; }
    s.textContent = w.__tensekiStyle.css;
    (document.head || root).appendChild(s);
    return true;
  }
  if (!apply())
    new MutationObserver(function (m, o) { if (apply()) o.disconnect(); })
        .observe(document, {childList: true});
  if (w.__tensekiHooks) return;
  w.__tensekiHooks = true;
  w.addEventListener('wheel', function (e) {
    if (!w.__tensekiStyle.vertical || e.ctrlKey || e.shiftKey) return;
    if (Math.abs(e.deltaX) >= Math.abs(e.deltaY)) return;
    var el = document.scrollingElement;
    if (!el || el.scrollWidth <= el.clientWidth) return;
    w.scrollBy(-e.deltaY * (e.deltaMode === 1 ? 16 : 1), 0);
    e.preventDefault();
  }, {passive: false});
  w.addEventListener('keydown', function (e) {
    if (!w.__tensekiStyle.vertical || e.ctrlKey || e.altKey || e.metaKey) return;
    var step = w.innerWidth * 0.9, dx = null;
    if (e.key === 'PageDown' || (e.key === ' ' && !e.shiftKey)) dx = -step;
    else if (e.key === 'PageUp' || (e.key === ' ' && e.shiftKey)) dx = step;
    if (dx !== null) { w.scrollBy(dx, 0); e.preventDefault(); return; }
    var el = document.scrollingElement;
    if (e.key === 'Home') { w.scrollTo(0, 0); e.preventDefault(); }
    else if (e.key === 'End' && el) { w.scrollTo(-el.scrollWidth, 0); e.preventDefault(); }
  });
})(%1, %2, %3);)js";

// After a restyle of the page shown: back to the hit anchor named in the address,
// or to the start of the text.
const char* kKeepPlaceScript = R"js((function () {
  var name = decodeURIComponent(location.hash.slice(1));
  var a = name ? document.getElementsByName(name)[0] : null;
  if (a) a.scrollIntoView({block: 'center', inline: 'center'});
  else window.scrollTo(0, 0);
  return true;
})();)js";

// The window's colours for the dark theme, near those of the dark page.
QPalette DarkPalette(const QPalette& base) {
  QPalette p = base;
  const QColor text(0xdc, 0xd4, 0xc3), dimText(0x7a, 0x74, 0x68);
  const QColor window(0x2b, 0x29, 0x26), field(0x1e, 0x1c, 0x19), button(0x35, 0x32, 0x2d);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool off = g == QPalette::Disabled;
    p.setColor(g, QPalette::Window, window);
    p.setColor(g, QPalette::WindowText, off ? dimText : text);
    p.setColor(g, QPalette::Base, field);
    p.setColor(g, QPalette::AlternateBase, QColor(0x26, 0x24, 0x20));
    p.setColor(g, QPalette::Text, off ? dimText : text);
    p.setColor(g, QPalette::PlaceholderText, dimText);
    p.setColor(g, QPalette::Button, button);
    p.setColor(g, QPalette::ButtonText, off ? dimText : text);
    p.setColor(g, QPalette::BrightText, QColor(0xff, 0xab, 0x91));
    p.setColor(g, QPalette::Highlight, QColor(0x5e, 0x4b, 0x1b));
    p.setColor(g, QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(g, QPalette::ToolTipBase, button);
    p.setColor(g, QPalette::ToolTipText, text);
    p.setColor(g, QPalette::Link, QColor(0x9c, 0xc3, 0xe6));
    p.setColor(g, QPalette::Light, QColor(0x4a, 0x46, 0x40));
    p.setColor(g, QPalette::Midlight, QColor(0x3e, 0x3a, 0x35));
    p.setColor(g, QPalette::Mid, QColor(0x24, 0x22, 0x1f));
    p.setColor(g, QPalette::Dark, QColor(0x15, 0x14, 0x12));
    p.setColor(g, QPalette::Shadow, QColor(Qt::black));
  }
  return p;
}

QString FamilyLiteral(QString family) {
  family.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).remove(QLatin1Char(';'));
  family.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('<'));
  return QLatin1Char('"') + family.trimmed() + QLatin1Char('"');
}
}  // namespace

ReadingStyle ReadingStyle::Load() {
  ReadingStyle s;
  auto profile = platform::Profile();
  profile->beginGroup(QStringLiteral("Reading"));
  s.vertical = profile->value(QStringLiteral("Vertical"), false).toBool();
  s.dark = profile->value(QStringLiteral("Theme")).toString() == QLatin1String("dark");
  s.serif = profile->value(QStringLiteral("Typeface")).toString() == QLatin1String("serif");
  s.fontFamily = profile->value(QStringLiteral("FontFamily")).toString().trimmed();
  bool ok = false;
  int px = profile->value(QStringLiteral("FontSize"), 0).toInt(&ok);
  s.fontPixels = ok && px >= kMinFontPixels && px <= kMaxFontPixels ? px : 0;
  int zoom = profile->value(QStringLiteral("Zoom"), 100).toInt(&ok);
  s.zoomPercent =
      ok && std::find(std::begin(kZoomSteps), std::end(kZoomSteps), zoom) != std::end(kZoomSteps)
          ? zoom
          : 100;
  return s;
}

void ReadingStyle::Save() const {
  auto profile = platform::Profile();
  profile->beginGroup(QStringLiteral("Reading"));
  profile->setValue(QStringLiteral("Vertical"), vertical);
  profile->setValue(QStringLiteral("Theme"),
                    dark ? QStringLiteral("dark") : QStringLiteral("light"));
  profile->setValue(QStringLiteral("Typeface"),
                    serif ? QStringLiteral("serif") : QStringLiteral("sans"));
  profile->setValue(QStringLiteral("FontFamily"), fontFamily);
  profile->setValue(QStringLiteral("FontSize"), fontPixels);
  profile->setValue(QStringLiteral("Zoom"), zoomPercent);
}

int NextZoomStep(int percent, int direction) {
  const int* first = std::begin(kZoomSteps);
  const int* last = std::end(kZoomSteps);
  if (direction > 0) {
    const int* next = std::upper_bound(first, last, percent);
    return next == last ? *(last - 1) : *next;
  }
  const int* at = std::lower_bound(first, last, percent);
  return at == first ? *first : *(at - 1);
}

QString ReadingStyleSheet(const ReadingStyle& style) {
  const QString note = QString::fromLatin1(kNote);
  // The page number in the cell beside the text (as the builder writes it) is
  // no part of a selection, so a copy holds the text alone.
  QString css = QStringLiteral(
      "td > div[style^=\"color:#a8906c\"] { -webkit-user-select: none !important;"
      " user-select: none !important; }\n");
  if (style.vertical) {
    // The page's table becomes a run of blocks, the cells one after the other
    // from the right, each as tall as the window; fixed widths and heights of
    // the page (attributes and inline styles alike) give way.
    css += QStringLiteral(
        "html { writing-mode: vertical-rl !important; }\n"
        "body { margin: 24px 20px !important; }\n"
        "table, tbody, tr, td { display: block !important; width: auto !important;"
        " height: auto !important; }\n"
        "table { border: none !important; }\n"
        "td { padding: 0 !important; margin: 0 0 0 14px !important; }\n"
        "td, td * { text-align: start !important; }\n"
        "td > div { width: auto !important; height: auto !important; margin: 0 !important; }\n"
        "td div div { margin: 0 0 0 0.7em !important; }\n");
    // Annotations set small, as in a printed book.
    css += note + QStringLiteral(" { font-size: 0.72em !important; }\n");
  }
  if (style.fontPixels > 0) {
    css += QStringLiteral(
               "body { font-size: %1px !important; }\n"
               "body * { font-size: inherit !important; }\n")
               .arg(style.fontPixels);
    css += note + QStringLiteral(" { font-size: 0.72em !important; }\n");
  }
  if (!style.fontFamily.isEmpty())
    css += QStringLiteral("body, body * { font-family: %1, serif !important; }\n")
               .arg(FamilyLiteral(style.fontFamily));
  else if (style.serif)
    css += QStringLiteral(
        "body, body * { font-family: \"Noto Serif CJK TC\", \"Noto Serif CJK JP\","
        " \"Noto Serif CJK SC\", serif !important; }\n");
  else  // the browser's standard face is a serif one, so Gothic is named too
    css += QStringLiteral(
        "body, body * { font-family: \"Noto Sans CJK TC\", \"Noto Sans CJK JP\","
        " \"Noto Sans CJK SC\", sans-serif !important; }\n");
  if (style.dark) {
    // On screen only: a printed page keeps its own colours on white paper.
    css += QStringLiteral("@media screen {\n");
    css += QStringLiteral(
        "html, body { background: #1e1c19 !important; color: #dcd4c3 !important; }\n"
        "body * { color: #dcd4c3 !important; background-color: transparent !important;"
        " border-color: #4d4233 !important; }\n"
        "td { background-image: none !important; }\n");
    css +=
        note + QStringLiteral(", ") + note + QStringLiteral(" * { color: #d9a2c0 !important; }\n");
    // The hit highlight the marker writes.
    css += QStringLiteral(
        "b[style*=\"#D9D9D9\"] { color: #ffab91 !important; background-color: #5e4b1b !important; "
        "}\n");
    css += QStringLiteral("}\n");
  }
  return css;
}

CReadingStyler::CReadingStyler(QWebEngineView* view)
    : QObject(view), m_pView(view), m_lightPalette(view->window()->palette()) {
  // The zoom is the view's, but a navigation may reset it to the default.
  connect(view, &QWebEngineView::loadFinished, this, [this] {
    const qreal zoom = m_style.zoomPercent / 100.0;
    if (!qFuzzyCompare(m_pView->zoomFactor(), zoom)) m_pView->setZoomFactor(zoom);
  });
}

void CReadingStyler::Apply(const ReadingStyle& style) {
  const bool sheetChanged = ReadingStyleSheet(style) != ReadingStyleSheet(m_style);
  const bool flowChanged = style.vertical != m_style.vertical;
  m_style = style;
  const QString css = ReadingStyleSheet(style);
  const QString source =
      QString::fromLatin1(kStyleScript)
          .arg(JsString(css), style.vertical ? QStringLiteral("true") : QStringLiteral("false"),
               JsString(QString::fromLatin1(kPageLanguage)));
  QWebEngineScriptCollection& scripts = m_pView->page()->scripts();
  for (const QWebEngineScript& old : scripts.find(ScriptName())) scripts.remove(old);
  QWebEngineScript script;
  script.setName(ScriptName());
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(source);
  scripts.insert(script);

  m_pView->page()->setBackgroundColor(style.dark ? kDarkBackground : QColor(Qt::white));
  // The whole window follows the theme: panel, lists, toolbar and menus.
  QWidget* window = m_pView->window();
  if (style.dark != m_bWindowDark) {
    window->setPalette(style.dark ? DarkPalette(m_lightPalette) : m_lightPalette);
    m_bWindowDark = style.dark;
  }
  m_pView->setZoomFactor(style.zoomPercent / 100.0);
  if (sheetChanged)
    RestyleShownPage(flowChanged);
  else
    emit Applied();
}

void CReadingStyler::RestyleShownPage(bool flowChanged) {
  QWebEnginePage* page = m_pView->page();
  const QString script = page->scripts().find(ScriptName()).value(0).sourceCode();
  if (!flowChanged) {
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [this](const QVariant&) { emit Applied(); });
    return;
  }
  // The text now runs the other way: back to the hit anchor, or to the start.
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
  page->runJavaScript(QString::fromLatin1(kKeepPlaceScript), QWebEngineScript::ApplicationWorld,
                      [this](const QVariant&) { emit Applied(); });
}

}  // namespace tenseki::shell
