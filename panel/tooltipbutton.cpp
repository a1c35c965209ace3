/*
 * Push button whose tooltip shows only while TooltipActive() holds. SetTooltipText and
 * EnableToolTips both reapply the stored text, and event() swallows tooltip events otherwise.
 */
#include "panel/tooltipbutton.h"

#include <QEvent>

CToolTipButton::CToolTipButton(QWidget* parent) : QPushButton(parent) {}

void CToolTipButton::SetTooltipText(const QString& text, bool activate) {
  // An empty text keeps the stored tip and its activation unchanged.
  if (text.isEmpty()) return;
  m_strTip = text;
  m_bActive = activate;
  setToolTip(TooltipActive() ? m_strTip : QString());
}

void CToolTipButton::EnableToolTips(bool enable) {
  m_bEnabled = enable;
  setToolTip(TooltipActive() ? m_strTip : QString());
}

bool CToolTipButton::event(QEvent* event) {
  // A switched-off tooltip stays silent even if someone set a tooltip text.
  if (event->type() == QEvent::ToolTip && !TooltipActive()) {
    event->ignore();
    return true;
  }
  return QPushButton::event(event);
}
