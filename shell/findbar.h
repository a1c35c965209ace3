// CFindBar: find in the page of a web view. A bar over the view's top right with
// a field, previous and next, the count of matches and a close button; every
// match is marked in the page and the current one scrolled into view. Enter
// finds the next, Shift+Enter the previous, Esc closes. A child of the view.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QWebEngineView;

namespace tenseki::shell {

// The regular expression (JavaScript, "u" flag) for text: each character
// matches itself and what expand gives for it (variants), nothing else.
QString FindPattern(const QString& text, const std::function<std::vector<char32_t>(char32_t)>& expand);

class CFindBar : public QFrame {
  Q_OBJECT

 public:
  explicit CFindBar(QWebEngineView* view);

  // The characters a character also matches (its variants); none by default.
  void SetExpander(std::function<std::vector<char32_t>(char32_t)> expand) {
    m_expand = std::move(expand);
  }
  void Open();   // shows the bar, the field focused with its text selected
  void Close();  // hides it, takes the marks away and gives the page the focus
  void Find(bool backward = false);  // the next (previous) match of the field's text

  QLineEdit* Field() const { return m_pField; }
  int MatchCount() const { return m_nCount; }
  int ActiveMatch() const { return m_nActive; }  // from 1; 0 when there is none

 signals:
  void Found(int active, int count);  // after each find

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  void Run(const QString& pattern, int direction);  // direction 0: only clears
  void ShowCount();

  QWebEngineView* m_pView;
  QLineEdit* m_pField = nullptr;
  QLabel* m_pCount = nullptr;
  std::function<std::vector<char32_t>(char32_t)> m_expand;
  int m_nCount = 0;
  int m_nActive = 0;
};

}  // namespace tenseki::shell
