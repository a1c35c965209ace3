// Item delegates for occurrences in context: a cell holding left context, hit
// and right context (the hit in red, kept in view when the cell is narrow), and a
// plain text cell elided at its start (left context beside the hit). Stateless.
#pragma once

#include <QStyledItemDelegate>

// Item data roles read by CKwicDelegate: the three parts of one occurrence.
enum KwicRole : int { KwicLeftRole = Qt::UserRole + 40, KwicHitRole, KwicRightRole };

class CKwicDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// Elides at the start, so the characters nearest the hit stay visible.
class CLeftElideDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// "left【hit】right": the plain text of an occurrence, for tooltips and copies.
QString KwicText(const QString& left, const QString& hit, const QString& right);
