/*
 * Item delegates for occurrence lists. CKwicDelegate paints a cell from three roles: left context,
 * the hit in bold red, and right context. It places the hit so that it stays visible when the cell
 * is narrow. Cells without hit data are painted the ordinary way. CLeftElideDelegate only changes
 * the elide mode so that the end of a left context stays in view.
 */
#include "panel/kwicdelegate.h"

#include <QApplication>
#include <QPainter>

QString KwicText(const QString& left, const QString& hit, const QString& right) {
  return left + QStringLiteral("【") + hit + QStringLiteral("】") + right;
}

void CKwicDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const QVariant hitData = index.data(KwicHitRole);
  if (!hitData.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // The item background, selection and icon are drawn without text; the three parts are painted
  // over them.
  opt.text.clear();
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, -2, 0);
  const QString left = index.data(KwicLeftRole).toString();
  const QString hit = hitData.toString();
  const QString right = index.data(KwicRightRole).toString();
  QFont bold = opt.font;
  bold.setBold(true);
  const QFontMetrics fm(opt.font), fmBold(bold);
  // Capped at the area width so that an overlong hit cannot push the contexts out of the
  // rectangle.
  const int hitWidth = std::min(fmBold.horizontalAdvance(hit), area.width());
  // The hit stands a third of the way in when the whole text does not fit.
  int leftWidth = fm.horizontalAdvance(left);
  const int rightWidth = fm.horizontalAdvance(right);
  if (leftWidth + hitWidth + rightWidth > area.width())
    leftWidth = std::min(leftWidth, std::max(0, std::max(area.width() / 3, area.width() - hitWidth - rightWidth)));
  // Left never takes the room the hit needs, so the hit always starts inside the area.
  leftWidth = std::min(leftWidth, std::max(0, area.width() - hitWidth));

  const bool selected = opt.state & QStyle::State_Selected;
  const QColor text = opt.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text);
  painter->save();
  painter->setClipRect(area);
  painter->setPen(text);
  painter->setFont(opt.font);
  QRect r(area.left(), area.top(), leftWidth, area.height());
  // Right-aligned and elided at its start, so the characters next to the hit remain.
  painter->drawText(r, Qt::AlignVCenter | Qt::AlignRight, fm.elidedText(left, Qt::ElideLeft, leftWidth));
  r = QRect(r.right() + 1, area.top(), hitWidth, area.height());
  painter->setFont(bold);
  painter->setPen(selected ? text : QColor(255, 0, 0));
  painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fmBold.elidedText(hit, Qt::ElideRight, hitWidth));
  // The right context gets whatever width is left up to the area's right edge.
  r = QRect(r.right() + 1, area.top(), std::max(0, area.right() - r.right()), area.height());
  painter->setFont(opt.font);
  painter->setPen(text);
  painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(right, Qt::ElideRight, r.width()));
  painter->restore();
}

void CLeftElideDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->textElideMode = Qt::ElideLeft;
}
