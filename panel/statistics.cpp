#include "panel/statistics.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "panel/contentstree.h"

using tenseki::scholar::FormCount;
using tenseki::scholar::QueryRun;
using tenseki::scholar::StatNode;

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

constexpr int kSlotRole = Qt::UserRole;
constexpr int kOrderRole = Qt::UserRole + 1;

// Sorts by catalogue order in the name column and by number elsewhere.
class StatItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == CStatisticsView::ColName) return data(0, kOrderRole).toInt() < other.data(0, kOrderRole).toInt();
    return data(column, Qt::UserRole).toDouble() < other.data(column, Qt::UserRole).toDouble();
  }
};

QTreeWidget* MakeTree(QWidget* parent, const QStringList& headers) {
  auto* tree = new QTreeWidget(parent);
  tree->setColumnCount(int(headers.size()));
  tree->setHeaderLabels(headers);
  tree->setUniformRowHeights(true);
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < headers.size(); ++c) {
    tree->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    tree->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  return tree;
}

}  // namespace

CStatisticsView::CStatisticsView(QWidget* parent) : QWidget(parent) {
  m_stcHead = new QLabel(this);
  m_stcHead->setWordWrap(true);
  m_tree = MakeTree(this, {QStringLiteral("範囲"), QStringLiteral("頁"), QStringLiteral("箇所"),
                           QStringLiteral("割合")});
  m_tree->setSortingEnabled(true);
  m_tree->sortByColumn(ColName, Qt::AscendingOrder);
  m_btnNarrow = new QPushButton(QStringLiteral("この範囲に絞る"), this);
  m_btnRestore = new QPushButton(QStringLiteral("元の範囲に戻す"), this);
  m_btnNarrow->setEnabled(false);
  m_btnRestore->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_btnNarrow);
  buttons->addWidget(m_btnRestore);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_stcHead);
  layout->addWidget(m_tree, 1);
  layout->addLayout(buttons);
  m_stcHead->setText(QStringLiteral("検索するとここに集計が出ます。"));

  connect(m_tree, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { ChooseSlot(item->data(0, kSlotRole).toInt()); });
  connect(m_tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { m_btnNarrow->setEnabled(item && item->data(0, kSlotRole).toInt() > 0); });
  connect(m_btnNarrow, &QPushButton::clicked, this, [this] {
    if (QTreeWidgetItem* item = m_tree->currentItem()) ChooseSlot(item->data(0, kSlotRole).toInt());
  });
  connect(m_btnRestore, &QPushButton::clicked, this, &CStatisticsView::RestoreRange);
}

void CStatisticsView::Clear(const QString& message) {
  m_tree->clear();
  m_stcHead->setText(message);
  m_btnNarrow->setEnabled(false);
  m_btnRestore->setEnabled(false);
}

void CStatisticsView::SetStatistics(const StatNode& root, const QString& rangeText, int narrowedSlot) {
  m_tree->setUpdatesEnabled(false);
  m_tree->clear();
  int order = 0;
  const double total = root.occurrences ? double(root.occurrences) : 1.0;
  std::function<void(const StatNode&, QTreeWidgetItem*)> add = [&](const StatNode& n, QTreeWidgetItem* parent) {
    auto* item = parent ? new StatItem(parent) : new StatItem(m_tree);
    // Slot 0 is the whole collection, named as in the contents tree.
    item->setText(ColName, n.slot == 0 ? QString::fromUtf16(kWholeCollectionName) : Q(n.name));
    item->setData(0, kSlotRole, n.slot);
    item->setData(0, kOrderRole, order++);
    item->setText(ColPages, QString::number(n.pages));
    item->setData(ColPages, Qt::UserRole, double(n.pages));
    item->setText(ColOccurrences, QString::number(n.occurrences));
    item->setData(ColOccurrences, Qt::UserRole, double(n.occurrences));
    const double share = 100.0 * double(n.occurrences) / total;
    item->setText(ColShare, QString::number(share, 'f', 1) + QLatin1Char('%'));
    item->setData(ColShare, Qt::UserRole, share);
    for (int c = 1; c < ColumnCount; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    if (n.slot != 0 && n.slot == narrowedSlot) {
      QFont f = item->font(0);
      f.setBold(true);
      for (int c = 0; c < ColumnCount; ++c) item->setFont(c, f);
    }
    for (const StatNode& c : n.children) add(c, item);
  };
  add(root, nullptr);
  m_tree->sortByColumn(m_tree->sortColumn(), m_tree->header()->sortIndicatorOrder());
  // The range opens on its first level; deeper levels stay folded.
  if (QTreeWidgetItem* top = m_tree->topLevelItem(0)) top->setExpanded(true);
  m_tree->setUpdatesEnabled(true);
  m_stcHead->setText(QStringLiteral("検索範囲「%1」：%2 頁、%3 箇所。項目をダブルクリックすると、その範囲に絞ります。")
                         .arg(rangeText)
                         .arg(root.pages)
                         .arg(root.occurrences));
  m_btnRestore->setEnabled(narrowedSlot != 0);
  m_btnNarrow->setEnabled(false);
}

QTreeWidgetItem* CStatisticsView::ItemForSlot(int slot) const {
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if ((*it)->data(0, kSlotRole).toInt() == slot) return *it;
  return nullptr;
}

void CStatisticsView::ChooseSlot(int slot) {
  if (slot > 0) emit NarrowTo(slot);
}

// ---- The query as run ----

CQueryRunView::CQueryRunView(QWidget* parent) : QWidget(parent) {
  m_stcHead = new QLabel(this);
  m_stcHead->setWordWrap(true);
  m_tree = MakeTree(this, {QStringLiteral("字形"), QStringLiteral("頁"), QStringLiteral("箇所")});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_stcHead);
  layout->addWidget(m_tree, 1);
  m_stcHead->setText(QStringLiteral("検索するとここに検索した字形が出ます。"));
}

void CQueryRunView::Clear(const QString& message) {
  m_tree->clear();
  m_stcHead->setText(message);
}

void CQueryRunView::SetQueryRun(const QueryRun& run, const QString& rangeText) {
  m_tree->setUpdatesEnabled(false);
  m_tree->clear();
  auto numbers = [](QTreeWidgetItem* item, const FormCount& f) {
    if (f.counted) {
      item->setText(ColPages, QString::number(f.pages));
      item->setText(ColOccurrences, QString::number(f.occurrences));
    } else {
      item->setText(ColPages, QStringLiteral("—"));
      item->setText(ColOccurrences, QStringLiteral("—"));
    }
    for (int c = 1; c < ColumnCount; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  };
  bool uncounted = false;
  for (const auto& k : run.keywords) {
    auto* top = new QTreeWidgetItem(m_tree);
    top->setText(ColForm, QStringLiteral("「%1」").arg(Q(k.keyword)));
    numbers(top, FormCount{k.keyword, k.pages, k.occurrences, true});
    QFont bold = top->font(0);
    bold.setBold(true);
    top->setFont(ColForm, bold);
    for (const auto& c : k.characters) {
      auto* ch = new QTreeWidgetItem(top);
      if (c.wildcard) {
        ch->setText(ColForm, QStringLiteral("%1（ワイルドカード）").arg(Q(c.character)));
        continue;
      }
      QStringList forms;
      for (const FormCount& f : c.forms) forms << Q(f.form);
      ch->setText(ColForm, c.forms.size() > 1
                               ? QStringLiteral("%1 → %2").arg(Q(c.character), forms.join(QStringLiteral("・")))
                               : Q(c.character));
      if (c.forms.size() > 1) {
        for (const FormCount& f : c.forms) {
          auto* item = new QTreeWidgetItem(ch);
          item->setText(ColForm, Q(f.form));
          numbers(item, f);
          uncounted = uncounted || !f.counted;
        }
      } else if (!c.forms.empty()) {
        numbers(ch, c.forms.front());
      }
    }
    if (k.wholeForms.size() > 1) {
      auto* whole = new QTreeWidgetItem(top);
      whole->setText(ColForm, QStringLiteral("語形（%1 通り）").arg(k.wholeForms.size()));
      for (const FormCount& f : k.wholeForms) {
        auto* item = new QTreeWidgetItem(whole);
        item->setText(ColForm, Q(f.form));
        numbers(item, f);
      }
    } else if (k.formCount > 1 && k.wholeForms.empty()) {
      auto* whole = new QTreeWidgetItem(top);
      whole->setText(ColForm, QStringLiteral("語形 %1 通り（多すぎるため数えていません）").arg(k.formCount));
    }
  }
  m_tree->expandAll();
  m_tree->setUpdatesEnabled(true);
  QString head = run.variants ? QStringLiteral("異体字の関連：あり。各字の字形と、その字形で見つかった頁・箇所（検索範囲「%1」内）。")
                              : QStringLiteral("異体字の関連：なし。各字はその字形だけで検索しました（検索範囲「%1」内）。");
  head = head.arg(rangeText);
  if (run.keywords.size() > 1) head += QStringLiteral("語ごとの数は、その語だけで数えたものです。");
  if (uncounted) head += QStringLiteral("字形の組み合わせが多すぎる語は、字形ごとの数を省きました。");
  if (run.cancelled) head += QStringLiteral("（途中で打ち切りました）");
  m_stcHead->setText(head);
}
