// Reading style (vertical text, typeface, size, zoom, theme), kept in profile section "Reading";
// CReadingStyler lays it over every page a view shows (files untouched); a child of that view.
#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <QWebEngineScript>

class QWebEngineView;

namespace tenseki::shell {

struct ReadingStyle {
  bool vertical = false;  // 縦書き: columns from top to bottom, right to left
  bool dark = false;      // light (the page's own colours) or dark theme
  bool serif = false;     // 明朝体 (Noto Serif CJK); else ゴシック体 (Noto Sans CJK)
  QString fontFamily;     // empty: 明朝体 or ゴシック体 as serif says; else this one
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

// The style sheet laid over every page (at least the typeface: the browser's
// standard face is a serif one).
QString ReadingStyleSheet(const ReadingStyle& style);

// The language every page shown is marked with (its text is classical Chinese).
inline constexpr const char* kPageLanguage = "zh-Hant";

// Applies a style to one web view: a document-creation script for every page it
// loads from now on, the page shown now (keeping its place at the hit anchor), the
// zoom and the background, and the page's lang; the dark theme darkens the view's whole window (its
// palette), the light one gives back the palette it had. Parented to the view.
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
  // The page shown takes the style; when the text changed direction it goes back
  // to its hit anchor, or to its start.
  void RestyleShownPage(bool flowChanged);

  QWebEngineView* m_pView;
  ReadingStyle m_style;
  QPalette m_lightPalette;     // the window's palette before the dark theme
  bool m_bWindowDark = false;
};

}  // namespace tenseki::shell
