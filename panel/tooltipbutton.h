// CToolTipButton: a push button with one tooltip (its whole area). The tooltip
// can be switched off without losing its text.
#pragma once

#include <QPushButton>
#include <QString>

class CToolTipButton : public QPushButton {
  Q_OBJECT

 public:
  explicit CToolTipButton(QWidget* parent = nullptr);

  // Does nothing for an empty text; otherwise sets the text and (de)activates.
  void SetTooltipText(const QString& text, bool activate = true);
  void EnableToolTips(bool enable);  // as the layout turns them on
  const QString& TooltipText() const { return m_strTip; }
  bool TooltipActive() const { return m_bActive && m_bEnabled; }

 protected:
  bool event(QEvent* event) override;

 private:
  QString m_strTip;
  bool m_bActive = false;
  bool m_bEnabled = true;
};
