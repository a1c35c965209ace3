// The scholar tools in the main window: the 研究 menu (concordance, statistics,
// the forms searched, exports), the citation copy in the 編集 menu, and the
// dock beside the panel that holds the statistics and the query views.
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QWebEnginePage>

#include "platform/qt/platform.h"
#include "scholar/citation.h"
#include "shell/bookview.h"
#include "shell/citationdlg.h"
#include "shell/mainfrm.h"
#include "shell/scholar_commands.h"
#include "panel/leftform.h"
#include "panel/scholar.h"
#include "panel/statistics.h"

using namespace tenseki;

namespace {
// The menu of the menu bar with this title, or null.
QMenu* MenuTitled(QMenuBar* bar, const QString& title) {
  for (QAction* a : bar->actions())
    if (a->menu() && a->text() == title) return a->menu();
  return nullptr;
}
}  // namespace

void CMainFrame::BuildScholarTools() {
  auto page = [this] { return ReadingViewShowsPage(); };
  AddCommand(ID_EDIT_COPY_CITATION, page, [this] { CopyCitation(); });
  AddCommand(ID_EDIT_CITATION_FORMAT, [] { return true; }, [this] {
    CCitationFormatDlg dialog(this);
    dialog.exec();
  });
  if (QMenu* edit = MenuTitled(menuBar(), QStringLiteral("編集(&E)"))) {
    edit->addSeparator();
    AddMenuItem(edit, ID_EDIT_COPY_CITATION, QStringLiteral("出典付きでコピー(&R)"));
    AddMenuItem(edit, ID_EDIT_CITATION_FORMAT, QStringLiteral("引用の書式(&M)..."));
  }
  if (!m_pLeftForm) return;
  m_pScholar = new CScholar(m_pLeftForm, this);

  m_pScholarDock = new QDockWidget(QStringLiteral("検索の詳細"), this);
  m_pScholarDock->setObjectName(QStringLiteral("ScholarDock"));
  m_pScholarDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
  auto* tabs = new QTabWidget(m_pScholarDock);
  auto* statistics = new CStatisticsView(tabs);
  auto* queryRun = new CQueryRunView(tabs);
  tabs->addTab(statistics, QStringLiteral("統計"));
  tabs->addTab(queryRun, QStringLiteral("検索した字形"));
  m_pScholarDock->setWidget(tabs);
  addDockWidget(Qt::LeftDockWidgetArea, m_pScholarDock);
  m_pScholarDock->hide();
  // The forms are counted only while their view can be seen.
  connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int i) {
    m_pScholar->SetViews(static_cast<CStatisticsView*>(tabs->widget(0)),
                         i == 1 && m_pScholarDock->isVisible() ? static_cast<CQueryRunView*>(tabs->widget(1)) : nullptr);
  });
  connect(m_pScholarDock, &QDockWidget::visibilityChanged, this, [this, tabs](bool visible) {
    m_pScholar->SetViews(static_cast<CStatisticsView*>(tabs->widget(0)),
                         visible && tabs->currentIndex() == 1 ? static_cast<CQueryRunView*>(tabs->widget(1)) : nullptr);
  });

  auto searched = [this] { return m_pScholar->HasSearch(); };
  auto rows = [this] { return m_pLeftForm && !m_pLeftForm->Rows().empty(); };
  auto tabShown = [this](int tab) {
    auto* t = static_cast<QTabWidget*>(m_pScholarDock->widget());
    return m_pScholarDock->isVisible() && t->currentIndex() == tab;
  };
  AddCommand(ID_SCHOLAR_CONCORDANCE, searched, [this] { m_pScholar->OpenConcordance(); });
  AddCommand(ID_SCHOLAR_STATISTICS, [] { return true; }, [this] { ShowScholarTab(0); });
  m_commands[ID_SCHOLAR_STATISTICS].checked = [tabShown] { return tabShown(0); };
  AddCommand(ID_SCHOLAR_QUERY_RUN, [] { return true; }, [this] { ShowScholarTab(1); });
  m_commands[ID_SCHOLAR_QUERY_RUN].checked = [tabShown] { return tabShown(1); };
  AddCommand(ID_SCHOLAR_EXPORT_ROWS, rows, [this] { m_pScholar->ExportRows(); });
  AddCommand(ID_SCHOLAR_EXPORT_CONCORDANCE, searched, [this] { m_pScholar->ExportConcordance(); });

  auto* menu = new QMenu(QStringLiteral("研究(&R)"), this);
  connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
  AddMenuItem(menu, ID_SCHOLAR_CONCORDANCE, QStringLiteral("用例一覧(&K)..."));
  AddMenuItem(menu, ID_SCHOLAR_STATISTICS, QStringLiteral("検索の統計(&T)"))->setCheckable(true);
  AddMenuItem(menu, ID_SCHOLAR_QUERY_RUN, QStringLiteral("検索した字形(&V)"))->setCheckable(true);
  menu->addSeparator();
  AddMenuItem(menu, ID_SCHOLAR_EXPORT_ROWS, QStringLiteral("検索結果を書き出す(&E)..."));
  AddMenuItem(menu, ID_SCHOLAR_EXPORT_CONCORDANCE, QStringLiteral("用例一覧を書き出す(&X)..."));
  // Before the help menu, which stays last.
  QMenu* help = MenuTitled(menuBar(), QStringLiteral("ヘルプ(&H)"));
  menuBar()->insertMenu(help ? help->menuAction() : nullptr, menu);
}

void CMainFrame::AttachScholarTools() {
  if (m_pScholar) m_pScholar->Attach();
}

void CMainFrame::ShowScholarTab(int tab) {
  if (!m_pScholarDock) return;
  auto* tabs = static_cast<QTabWidget*>(m_pScholarDock->widget());
  // The command shows its view; chosen again while shown, it closes the dock.
  if (m_pScholarDock->isVisible() && tabs->currentIndex() == tab) {
    m_pScholarDock->hide();
    return;
  }
  tabs->setCurrentIndex(tab);
  m_pScholarDock->show();
  m_pScholarDock->raise();
}

void CMainFrame::CopyCitation() {
  if (!m_pBookView) return;
  QString text = m_pBookView->page()->selectedText();
  if (text.isEmpty()) {
    platform::MessageBox(this, QStringLiteral("引用する本文を選択して下さい。"));
    return;
  }
  const std::optional<QString> cut = shell::CutForCopy(text);
  if (cut) text = *cut;
  scholar::CitationSource source;
  if (m_pScholar) source = m_pScholar->SourceOf(m_pBookView->GetLocationURL(), m_pBookView->title(), text);
  // A page that is not one of the data set's has no source: the text goes alone.
  const bool known = !source.book.empty() || !source.volume.empty();
  const std::u16string citation =
      known ? scholar::FormatCitation(shell::CitationFormat().toStdU16String(), text.toStdU16String(), source)
            : text.toStdU16String();
  QApplication::clipboard()->setText(QString::fromStdU16String(citation));
  if (cut) m_pBookView->ShowNotice(shell::CopyCutNotice());
}
