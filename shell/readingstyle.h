// How the reading view sets the pages: vertical text, typeface, text size, zoom and
// theme, kept in the user profile (section "Reading"). The stored pages and the hit
// pages are never changed: the view lays its own style sheet over every page it shows.
#pragma once

#include <QObject>
#include <QString>
#include <QWebEngineScript>

class QWebEngineView;

namespace tenseki::shell {

struct ReadingStyle {
  bool vertical = false;  // 縦書き: columns from top to bottom, right to left
  bool dark = false;      // light (the page's own colours) or dark theme
  QString fontFamily;     // empty: the typefaces the page names
  int fontPixels = 0;     // 0: the sizes the page sets; else one size for the text, in CSS pixels
  int zoomPercent = 100;  // the view's zoom

  static constexpr int kMinFontPixels = 10;
  static constexpr int kMaxFontPixels = 48;

  // Values outside their ranges fall back to the defaults.
  static ReadingStyle Load();
  void Save() const;
  bool operator==(const ReadingStyle&) const = default;
};

// The next zoom step up (direction > 0) or down from percent, within 50..300.
int NextZoomStep(int percent, int direction);

// The style sheet laid over every page; empty when the style is the page's own
// (horizontal, light, its own typeface and sizes).
QString ReadingStyleSheet(const ReadingStyle& style);

// Applies a style to one web view: a document-creation script for every page it
// loads from now on, the page shown now (keeping its place at the hit anchor), the
// zoom and the background. Parented to the view.
class CReadingStyler : public QObject {
  Q_OBJECT

 public:
  explicit CReadingStyler(QWebEngineView* view);

  void Apply(const ReadingStyle& style);
  const ReadingStyle& Style() const { return m_style; }
  static QString ScriptName() { return QStringLiteral("tenseki-reading-style"); }

 signals:
  void Applied();  // the page shown has taken the new style

 private:
  void RestyleShownPage();

  QWebEngineView* m_pView;
  ReadingStyle m_style;
};

}  // namespace tenseki::shell
