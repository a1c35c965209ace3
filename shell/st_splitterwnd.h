// ST_SplitterWnd: a two-pane splitter that can hide one pane and bring it back
// at its former size, and writes its layout record to the profile when destroyed.
// Owns its panes (Qt parent); sizes are in pixels.
#pragma once

#include <QSplitter>
#include <QString>

class ST_SplitterWnd : public QSplitter {
  Q_OBJECT

 public:
  explicit ST_SplitterWnd(int level, QWidget* parent = nullptr);
  ~ST_SplitterWnd() override;  // writes the layout record

  // Takes ownership of the panes; pane 0 starts as wide (or high) as the layout
  // record of the profile says, 260 pixels without one; pane 1 takes the rest.
  bool CreatePanes(QWidget* pane0, QWidget* pane1, bool sideBySide);
  QWidget* GetPane(int index) const;

  void ToggleHiddenPane(int index);
  void HidePane(int index);
  void ShowHiddenPane();
  void CaptureSizes();
  void StoreLayout();

  // The active pane: the one last clicked or activated by SetActivePane / F6.
  int GetActivePane() const { return m_nActivePane; }
  void SetActivePane(int index, bool giveFocus = false);
  // F6 / Shift+F6: the next / previous visible pane becomes active and takes the focus.
  void ActivateNextPane(bool previous);

  int m_nHiddenCol = -1;
  int m_nHiddenRow = -1;
  int m_nSize0 = 100;
  int m_nSize1 = 100;
  int m_nMin0 = 10;
  int m_nMin1 = 10;
  bool m_bSideBySide = true;
  QString m_strSection = QStringLiteral("SplitterWnd");
  int m_nLevel = 0;

 signals:
  void ActivePaneChanged(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int PaneOf(QObject* object) const;
  int& HiddenIndex() { return m_bSideBySide ? m_nHiddenCol : m_nHiddenRow; }

  int m_nActivePane = 0;
  bool m_bStored = false;
};
