/*
 * Builds the two panels beside the result list from data handed to them. CStatisticsView fills a
 * sortable tree of catalogue nodes, walked depth-first from the root, plus an author table and two
 * bar charts in tabs. Activating a node with a positive slot, or pressing the narrow button, emits
 * NarrowTo, and the restore button emits RestoreRange. CQueryRunView lists each keyword, its
 * characters and their forms with pages and hits, and gives forms check boxes. Changing a box
 * emits FormsTicked; m_bFilling keeps the view's own filling of the tree from counting as a user's
 * tick.
 */
#include "panel/statistics.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "panel/barchart.h"
#include "panel/contentstree.h"

using tenseki::scholar::AuthorStat;
using tenseki::scholar::FormCount;
using tenseki::scholar::QueryRun;
using tenseki::scholar::Statistics;
using tenseki::scholar::StatNode;

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// kSlotRole equals Qt::UserRole but is stored only in column 0, where SetCell never writes. It
// therefore does not collide with the number sort keys kept under Qt::UserRole in the other
// columns.
constexpr int kSlotRole = Qt::UserRole;
constexpr int kOrderRole = Qt::UserRole + 1;
// Caps only the author chart; the author table shows every author it is given.
constexpr int kChartBars = 20;  // authors in the chart
constexpr int kFormRole = Qt::UserRole + 2;  // the code point of a form item

// Gives the single code point of a one-character form (a surrogate pair counts as one character),
// and 0 for an empty or longer string. OnItemChanged ignores items whose code point is 0.
uint32_t FormCodePoint(const std::u16string& form) {
  const QList<uint> ucs4 = QString::fromStdU16String(form).toUcs4();
  return ucs4.size() == 1 ? ucs4.front() : 0;
}

// Sorts by catalogue order in the name column (by name where there is no
// order) and by number elsewhere.
class StatItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Reads the sort column from the tree, so an item outside any tree sorts as column 0. Author
  // rows never get an order, so sorting by name compares their names. Number columns compare the
  // double stored under Qt::UserRole, and a missing value counts as 0.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == 0 && !data(0, kOrderRole).isValid()) return text(0) < other.text(0);
    if (column == 0) return data(0, kOrderRole).toInt() < other.data(0, kOrderRole).toInt();
    return data(column, Qt::UserRole).toDouble() < other.data(column, Qt::UserRole).toDouble();
  }
};

// The column count comes from the header list. The first column stretches, and the rest fit their
// contents under right-aligned headers.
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

QString Number(uint64_t n) { return QString::number(qulonglong(n)); }
// A negative rate marks an unknown character count and shows as a dash; 3.14159 shows as 3.14.
QString RateText(double rate) { return rate < 0 ? QStringLiteral("—") : QString::number(rate, 'f', 2); }

// A number cell that sorts by `sort` (shown as `text`).
void SetCell(QTreeWidgetItem* item, int column, const QString& text, double sort) {
  item->setText(column, text);
  item->setData(column, Qt::UserRole, sort);
  item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

// Slot 0 is the whole collection and takes kWholeCollectionName instead of the node's own name.
QString NodeName(const StatNode& n) { return n.slot == 0 ? QString::fromUtf16(kWholeCollectionName) : Q(n.name); }

// Empty when no piece was left out as a duplicate; SetStatistics tests for that before setting any
// tooltip.
QString TwinTip(const StatNode& n) {
  if (n.twinPieces == 0) return QString();
  return QStringLiteral("重複を除く：同じ本文が先の書にもある %1 作品（%2 字、%3 箇所）を、この範囲では一度だけ数えています。")
      .arg(Number(n.twinPieces), Number(n.twinCharacters), Number(n.twinOccurrences));
}

// The chart is resized along with the area and scrolls once it needs more room than the area
// gives.
QScrollArea* Scroller(QWidget* inside, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setWidget(inside);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

}  // namespace

CStatisticsView::CStatisticsView(QWidget* parent) : QWidget(parent) {
  m_stcHead = new QLabel(this);
  m_stcHead->setWordWrap(true);
  m_pages = new QTabWidget(this);
  m_pages->setDocumentMode(true);
  m_tree = MakeTree(m_pages, {QStringLiteral("範囲"), QStringLiteral("頁"), QStringLiteral("箇所"),
                              QStringLiteral("字数"), QStringLiteral("一万字あたり"), QStringLiteral("割合"),
                              QStringLiteral("除いた重複")});
  m_tree->headerItem()->setToolTip(ColRate, QStringLiteral("一万字あたりの箇所数（箇所 ÷ 字数 × 10,000）"));
  m_tree->headerItem()->setToolTip(ColTwins, QStringLiteral("同じ範囲に先の書の同じ本文があるため数えなかった箇所"));
  // Sorting starts on the name column, ascending, which StatItem turns into catalogue order.
  m_tree->setSortingEnabled(true);
  m_tree->sortByColumn(ColName, Qt::AscendingOrder);
  // Created without a parent. Scroller's setWidget puts the chart into a scroll area, which then
  // owns it.
  m_nodeChart = new CBarChart;
  auto* authorPage = new QWidget(m_pages);
  m_authorHead = new QLabel(authorPage);
  m_authorHead->setWordWrap(true);
  m_authors = MakeTree(authorPage, {QStringLiteral("作者"), QStringLiteral("箇所"), QStringLiteral("字数"),
                                    QStringLiteral("一万字あたり"), QStringLiteral("作品")});
  m_authors->setRootIsDecorated(false);
  m_authors->setSortingEnabled(true);
  // Authors open sorted by hits, most first.
  m_authors->sortByColumn(AuthorOccurrences, Qt::DescendingOrder);
  auto* authorLayout = new QVBoxLayout(authorPage);
  authorLayout->setContentsMargins(0, 4, 0, 0);
  authorLayout->addWidget(m_authorHead);
  authorLayout->addWidget(m_authors, 1);
  m_authorChart = new CBarChart;
  m_pages->addTab(m_tree, QStringLiteral("範囲別"));
  m_pages->addTab(Scroller(m_nodeChart, m_pages), QStringLiteral("範囲別の図"));
  m_pages->addTab(authorPage, QStringLiteral("作者別"));
  m_pages->addTab(Scroller(m_authorChart, m_pages), QStringLiteral("作者別の図"));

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
  layout->addWidget(m_pages, 1);
  layout->addLayout(buttons);
  // Clear touches every widget, so it runs only after all of them exist.
  Clear(QStringLiteral("検索するとここに集計が出ます。"));

  connect(m_tree, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { ChooseSlot(item->data(0, kSlotRole).toInt()); });
  // Narrowing is offered only for a node with a positive slot. It is not offered for the whole
  // collection (slot 0) or after the tree is cleared (null item).
  connect(m_tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { m_btnNarrow->setEnabled(item && item->data(0, kSlotRole).toInt() > 0); });
  // Narrows to the current row, the same as activating that row.
  connect(m_btnNarrow, &QPushButton::clicked, this, [this] {
    if (QTreeWidgetItem* item = m_tree->currentItem()) ChooseSlot(item->data(0, kSlotRole).toInt());
  });
  connect(m_btnRestore, &QPushButton::clicked, this, &CStatisticsView::RestoreRange);
}

// Empties both tables and both charts and disables both buttons; only the head label keeps text,
// the given message.
void CStatisticsView::Clear(const QString& message) {
  m_tree->clear();
  m_authors->clear();
  m_authorHead->clear();
  m_nodeChart->Clear(QString());
  m_authorChart->Clear(QString());
  m_stcHead->setText(message);
  m_btnNarrow->setEnabled(false);
  m_btnRestore->setEnabled(false);
}

void CStatisticsView::SetStatistics(const Statistics& stats, const QString& rangeText, int narrowedSlot,
                                    const QString& note) {
  const StatNode& root = stats.root;
  // Repaints stay off while the whole tree is rebuilt.
  m_tree->setUpdatesEnabled(false);
  m_tree->clear();
  int order = 0;
  // Guards the share against division by zero; with no hits at all, every share shows 0.0%.
  const double total = root.occurrences ? double(root.occurrences) : 1.0;
  // A recursive depth-first builder, which needs std::function to call itself. order counts up in
  // visiting order, so the root gets 0 and an ascending sort on the name column restores catalogue
  // order.
  std::function<void(const StatNode&, QTreeWidgetItem*)> add = [&](const StatNode& n, QTreeWidgetItem* parent) {
    auto* item = parent ? new StatItem(parent) : new StatItem(m_tree);
    item->setText(ColName, NodeName(n));
    item->setData(0, kSlotRole, n.slot);
    item->setData(0, kOrderRole, order++);
    SetCell(item, ColPages, Number(n.pages), double(n.pages));
    SetCell(item, ColOccurrences, Number(n.occurrences), double(n.occurrences));
    // A negative (unknown) character count shows a dash but still sorts by its negative value,
    // below every known count.
    SetCell(item, ColCharacters, n.characters < 0 ? QStringLiteral("—") : Number(uint64_t(n.characters)),
            double(n.characters));
    SetCell(item, ColRate, RateText(n.Rate()), n.Rate());
    // Share of the range's hits; 25 of 200 hits gives 12.5%.
    const double share = 100.0 * double(n.occurrences) / total;
    SetCell(item, ColShare, QString::number(share, 'f', 1) + QLatin1Char('%'), share);
    // The duplicate column stays blank where nothing was left out, but it still sorts by
    // twinOccurrences.
    SetCell(item, ColTwins, n.twinPieces ? Number(n.twinOccurrences) : QString(), double(n.twinOccurrences));
    if (const QString tip = TwinTip(n); !tip.isEmpty())
      for (int c = 0; c < ColumnCount; ++c) item->setToolTip(c, tip);
    // Bold marks the node the result list is narrowed to. Slot 0 never turns bold, since it stands
    // for the search's own range.
    if (n.slot != 0 && n.slot == narrowedSlot) {
      QFont f = item->font(0);
      f.setBold(true);
      for (int c = 0; c < ColumnCount; ++c) item->setFont(c, f);
    }
    for (const StatNode& c : n.children) add(c, item);
  };
  add(root, nullptr);
  // Items were added in catalogue order. Re-sorting by the column and order the header shows keeps
  // the user's last choice across searches.
  m_tree->sortByColumn(m_tree->sortColumn(), m_tree->header()->sortIndicatorOrder());
  // The range opens on its first level; deeper levels stay folded.
  if (QTreeWidgetItem* top = m_tree->topLevelItem(0)) top->setExpanded(true);
  m_tree->setUpdatesEnabled(true);

  QString head = QStringLiteral("検索範囲「%1」：%2 頁、%3 箇所").arg(rangeText, Number(root.pages), Number(root.occurrences));
  if (root.characters >= 0)
    head += QStringLiteral("、%1 字中（一万字あたり %2）").arg(Number(uint64_t(root.characters)), RateText(root.Rate()));
  head += QStringLiteral("。");
  if (root.twinPieces)
    head += QStringLiteral("同じ本文の重複 %1 箇所を除きました。").arg(Number(root.twinOccurrences));
  // When a note is given, the remark about missing piece data is left out, and the note is added
  // last instead.
  if (!stats.hasPieces && note.isEmpty()) head += QStringLiteral("作品の情報がないため字数は出せません。");
  head += QStringLiteral("項目をダブルクリックすると、その範囲に絞ります。");
  if (!note.isEmpty()) head += note;
  m_stcHead->setText(head);
  // A non-empty note is taken to mean that counting is still running, which ShowAuthors and
  // ShowCharts show as such.
  ShowAuthors(stats, !note.isEmpty());
  ShowCharts(stats, rangeText, !note.isEmpty());
  // Restore is enabled only while narrowed. Narrow stays disabled until a row becomes current
  // again.
  m_btnRestore->setEnabled(narrowedSlot != 0);
  m_btnNarrow->setEnabled(false);
}

void CStatisticsView::ShowAuthors(const Statistics& stats, bool counting) {
  m_authors->setUpdatesEnabled(false);
  m_authors->clear();
  for (const AuthorStat& a : stats.authors) {
    auto* item = new StatItem(m_authors);
    item->setText(AuthorName, QString::fromStdString(a.author));
    SetCell(item, AuthorOccurrences, Number(a.occurrences), double(a.occurrences));
    SetCell(item, AuthorCharacters, Number(a.characters), double(a.characters));
    SetCell(item, AuthorRate, RateText(a.Rate()), a.Rate());
    SetCell(item, AuthorPieces, Number(a.pieces), double(a.pieces));
  }
  // Rows arrive in the given order and are then sorted by whatever column and order the header
  // shows.
  m_authors->sortByColumn(m_authors->sortColumn(), m_authors->header()->sortIndicatorOrder());
  m_authors->setUpdatesEnabled(true);
  QString head;
  // Without piece data, the head says either that counting is still running or that authors cannot
  // be counted.
  if (!stats.hasPieces) {
    head = counting ? QStringLiteral("作者別に数えています…") : QStringLiteral("作品の情報がないため、作者別には数えられません。");
  } else {
    // When fewer authors are listed than were found, the head gives both numbers; 120 found and 50
    // listed takes the first wording with 120 and 50.
    head = stats.authors.size() < stats.authorCount
               ? QStringLiteral("見つかった作者 %1 人のうち、箇所の多い %2 人。").arg(stats.authorCount).arg(stats.authors.size())
               : QStringLiteral("見つかった作者 %1 人。").arg(stats.authorCount);
    head += QStringLiteral("字数はその作者の作品（検索範囲内）の字数です。");
    if (stats.authorlessOccurrences)
      head += QStringLiteral("作者の記載のない作品の %1 箇所は含みません。").arg(Number(stats.authorlessOccurrences));
  }
  m_authorHead->setText(head);
}

void CStatisticsView::ShowCharts(const Statistics& stats, const QString& rangeText, bool counting) {
  // The children of the range (the range itself when it has none).
  const StatNode& root = stats.root;
  std::vector<const StatNode*> nodes;
  for (const StatNode& c : root.children) nodes.push_back(&c);
  // A range without children is charted as one bar of its own.
  if (nodes.empty()) nodes.push_back(&root);
  QVector<CBarChart::Bar> bars;
  bool unknown = false;
  for (const StatNode* n : nodes) {
    CBarChart::Bar b;
    b.label = NodeName(*n);
    b.value = n->Rate();
    // An unknown count gives a negative bar value and a text naming only the hits.
    b.text = n->Rate() < 0 ? QStringLiteral("字数不明（%1 箇所）").arg(Number(n->occurrences))
                           : QStringLiteral("%1（%2 箇所／%3 字）")
                                 .arg(RateText(n->Rate()), Number(n->occurrences), Number(uint64_t(n->characters)));
    b.tip = TwinTip(*n);
    unknown = unknown || n->Rate() < 0;
    bars.push_back(b);
  }
  QString note;
  if (root.twinPieces) note = QStringLiteral("同じ本文の重複は、同じ範囲の中では一度だけ数えています。");
  // While counting, the note promises a redraw instead of explaining the missing bars.
  if (counting) note += QStringLiteral("数え終わると描き直します。");
  else if (unknown) note += QStringLiteral("字数の分からない範囲には棒がありません。");
  m_nodeChart->SetBars(QStringLiteral("一万字あたりの箇所数：「%1」の内訳").arg(rangeText), bars, note);

  QVector<CBarChart::Bar> authors;
  // Authors are charted in the order of stats.authors, not the table's current sort, and only the
  // first kChartBars of them.
  for (const AuthorStat& a : stats.authors) {
    if (authors.size() >= kChartBars) break;
    CBarChart::Bar b;
    b.label = QString::fromStdString(a.author);
    b.value = a.Rate();
    b.text = QStringLiteral("%1（%2 箇所／%3 字）").arg(RateText(a.Rate()), Number(a.occurrences), Number(a.characters));
    authors.push_back(b);
  }
  // Without piece data, the author chart is cleared and shows a message instead of bars.
  if (!stats.hasPieces)
    m_authorChart->Clear(counting ? QStringLiteral("作者別に数えています…")
                                  : QStringLiteral("作品の情報がないため、作者別には数えられません。"));
  else
    m_authorChart->SetBars(QStringLiteral("一万字あたりの箇所数：箇所の多い作者 %1 人（「%2」内）").arg(authors.size()).arg(rangeText),
                           authors);
}

QTreeWidgetItem* CStatisticsView::ItemForSlot(int slot) const {
  // Walks every item depth-first and returns the first one with the slot, or null if none has it.
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if ((*it)->data(0, kSlotRole).toInt() == slot) return *it;
  return nullptr;
}

void CStatisticsView::ChooseSlot(int slot) {
  // Slot 0 and negative slots emit nothing, so the whole collection can never be narrowed to.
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
  // itemChanged also fires for texts and check states set while filling; OnItemChanged filters
  // those out through m_bFilling.
  connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
}

uint32_t CQueryRunView::FormOf(const QTreeWidgetItem* item) {
  // Null items and items without a stored code point both give 0.
  return item ? item->data(ColForm, kFormRole).toUInt() : 0;
}

void CQueryRunView::OnItemChanged(QTreeWidgetItem* changed) {
  const uint32_t cp = FormOf(changed);
  // Ignores changes made while filling, including this method's own setCheckState calls, and items
  // without a form.
  if (m_bFilling || !cp) return;
  // The same form under another character (云云) follows the one changed.
  m_bFilling = true;
  std::vector<uint32_t> unticked;
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
    const uint32_t form = FormOf(*it);
    if (!form) continue;
    // Every item with the same code point takes the changed item's state, so a form shared by two
    // characters ticks or unticks as one.
    if (form == cp) (*it)->setCheckState(ColForm, changed->checkState(ColForm));
    if ((*it)->checkState(ColForm) == Qt::Unchecked) unticked.push_back(form);
  }
  m_bFilling = false;
  // Sorted and deduplicated, so {30, 10, 30} becomes {10, 30}. This is the ascending order that
  // SetQueryRun's binary_search needs when the list is passed back.
  std::sort(unticked.begin(), unticked.end());
  unticked.erase(std::unique(unticked.begin(), unticked.end()), unticked.end());
  emit FormsTicked(unticked);
}

void CQueryRunView::Clear(const QString& message) {
  m_tree->clear();
  m_stcHead->setText(message);
}

void CQueryRunView::SetQueryRun(const QueryRun& run, const QString& rangeText, const std::vector<uint32_t>& unticked) {
  // The flag stays set for the whole rebuild, so the check states set below trigger no
  // FormsTicked.
  m_bFilling = true;
  m_tree->setUpdatesEnabled(false);
  m_tree->clear();
  // A form that was not counted shows dashes in both number columns.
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
    // The keyword row is always shown as counted, from the keyword's own pages and hits.
    numbers(top, FormCount{k.keyword, k.pages, k.occurrences, true});
    QFont bold = top->font(0);
    bold.setBold(true);
    top->setFont(ColForm, bold);
    for (const auto& c : k.characters) {
      auto* ch = new QTreeWidgetItem(top);
      // A wildcard character gets a row with no numbers and no forms under it.
      if (c.wildcard) {
        ch->setText(ColForm, QStringLiteral("%1（ワイルドカード）").arg(Q(c.character)));
        continue;
      }
      QStringList forms;
      for (const FormCount& f : c.forms) forms << Q(f.form);
      // With several forms, the row lists them joined by ・ and each form gets a child row with a
      // check box. With one form, its counts go straight onto the character row and no check box
      // is made.
      ch->setText(ColForm, c.forms.size() > 1
                               ? QStringLiteral("%1 → %2").arg(Q(c.character), forms.join(QStringLiteral("・")))
                               : Q(c.character));
      if (c.forms.size() > 1) {
        for (const FormCount& f : c.forms) {
          auto* item = new QTreeWidgetItem(ch);
          item->setText(ColForm, Q(f.form));
          numbers(item, f);
          // A check box per form: unticked forms are left out of the next search.
          const uint32_t cp = FormCodePoint(f.form);
          item->setData(ColForm, kFormRole, cp);
          item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
          // unticked must be sorted ascending for binary_search.
          item->setCheckState(ColForm, std::binary_search(unticked.begin(), unticked.end(), cp) ? Qt::Unchecked
                                                                                                   : Qt::Checked);
          uncounted = uncounted || !f.counted;
        }
      } else if (!c.forms.empty()) {
        numbers(ch, c.forms.front());
      }
    }
    // Whole-word forms are listed only when there are at least two. When formCount exceeds one but
    // none were listed, a row says they were too many to count.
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
  m_bFilling = false;
  QString head = run.variants ? QStringLiteral("異体字の関連：あり。各字の字形と、その字形で見つかった頁・箇所（検索範囲「%1」内）。")
                              : QStringLiteral("異体字の関連：なし。各字はその字形だけで検索しました（検索範囲「%1」内）。");
  head = head.arg(rangeText);
  if (run.keywords.size() > 1) head += QStringLiteral("語ごとの数は、その語だけで数えたものです。");
  if (uncounted) head += QStringLiteral("字形の組み合わせが多すぎる語は、字形ごとの数を省きました。");
  if (run.cancelled) head += QStringLiteral("（途中で打ち切りました）");
  if (run.variants) {
    QString left;
    // Each excluded code point becomes one character; fromUcs4 reads the uint32_t as a single
    // char32_t.
    for (uint32_t cp : run.excluded) left += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
    // With no excluded forms, the head explains the check boxes; otherwise it names the forms this
    // search left out.
    head += left.isEmpty() ? QStringLiteral("字形のチェックを外すと、次の検索からその字形を除きます（近傍検索を除く）。")
                           : QStringLiteral("この検索では %1 を除きました。").arg(left);
  }
  m_stcHead->setText(head);
}
