// The main window's collection commands: open (menu, recent list, a dropped
// folder), build from texts, the information view, and the collection in the title.
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>

#include "platform/qt/platform.h"
#include "shell/bookview.h"
#include "shell/collection.h"
#include "shell/collectiondlg.h"
#include "shell/mainfrm.h"
#include "shell/scrolltoolbar.h"
#include "panel/concordance.h"
#include "panel/leftform.h"
#include "panel/scholar.h"
#include "panel/statistics.h"
#include "shell/readeraids.h"

using namespace tenseki;
using namespace tenseki::shell;

namespace {
// The local folder a drag carries, or empty: one URL, a local path, a folder.
QString DroppedFolder(const QMimeData* data) {
  // Accepts only a drag of exactly one URL that is a local path to an existing directory.
  if (!data || !data->hasUrls() || data->urls().size() != 1) return QString();
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return QString();
  const QString path = url.toLocalFile();
  return QFileInfo(path).isDir() ? path : QString();
}
}  // namespace

void CMainFrame::AddCollectionItems(QMenu* file) {
  // Opening starts the picker at the current data folder and does nothing if the user cancels.
  AddCommand(ID_COLLECTION_OPEN, [] { return true; }, [this] {
    const QString folder =
        PickFolder(this, QStringLiteral("コレクションを開く"), platform::DataFolder());
    if (!folder.isEmpty()) OpenCollection(folder);
  });
  AddCommand(ID_COLLECTION_BUILD, [] { return true; }, [this] { OpenBuildDialog(); });
  // Information is enabled only while the left panel exists, because ShowCollectionInfo reads its
  // index and catalogue.
  AddCommand(ID_COLLECTION_INFO, [this] { return m_pLeftForm != nullptr; },
             [this] { ShowCollectionInfo(); });
  AddMenuItem(file, ID_COLLECTION_OPEN, QStringLiteral("コレクションを開く(&O)..."))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  m_pRecentMenu = file->addMenu(QStringLiteral("最近使ったコレクション(&R)"));
  m_pRecentMenu->menuAction()->setData(int(ID_COLLECTION_RECENT));
  // The recent list is rebuilt each time the submenu opens, so changes from OpenCollection show
  // up.
  connect(m_pRecentMenu, &QMenu::aboutToShow, this, &CMainFrame::FillRecentMenu);
  FillRecentMenu();
  AddMenuItem(file, ID_COLLECTION_BUILD, QStringLiteral("テキストからコレクションを作る(&B)..."));
  AddMenuItem(file, ID_COLLECTION_INFO, QStringLiteral("コレクションの情報(&I)..."));
  file->addSeparator();
}

void CMainFrame::FillRecentMenu() {
  m_pRecentMenu->clear();
  const QStringList folders = CRecentCollections::Load();
  int n = 0;
  for (const QString& folder : folders) {
    ++n;
    QAction* a = m_pRecentMenu->addAction(
        QStringLiteral("&%1 %2").arg(n).arg(QDir::toNativeSeparators(folder)));
    a->setData(folder);
    // A folder that is gone stays listed, disabled, until newer ones push it out.
    a->setEnabled(QFileInfo(folder).isDir());
    connect(a, &QAction::triggered, this, [this, folder] { OpenCollection(folder); });
  }
  if (folders.isEmpty()) m_pRecentMenu->addAction(QStringLiteral("（なし）"))->setEnabled(false);
}

// Order matters here. The info dialog and the windows borrowing the panel go first. The statistics
// and query views are held by QPointer so they survive deleting the scholar tools, whose threads
// read the old folder. Only then do the data folder and panel switch. The scholar tools are
// rebuilt on the same views, and the query view is reattached only if it was the visible tab.
bool CMainFrame::OpenCollection(const QString& folder) {
  const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString problem = CheckDataSet(path);
  if (!problem.isEmpty()) {
    platform::MessageBox(this, problem);
    return false;
  }
  // Fails quietly without a left panel, after the folder was already checked.
  if (!m_pLeftForm) return false;
  delete m_pInfoDlg;
  // The windows that borrow the panel go first (the reading position of the
  // collection before is remembered), then the scholar tools with their
  // threads, which read the data folder.
  if (m_pReaderAids) m_pReaderAids->OnClosing();
  QPointer<CStatisticsView> statistics;
  QPointer<CQueryRunView> queryRun;
  bool queryRunShown = false;
  if (m_pScholarDock) {
    auto* tabs = static_cast<QTabWidget*>(m_pScholarDock->widget());
    statistics = static_cast<CStatisticsView*>(tabs->widget(0));
    queryRun = static_cast<CQueryRunView*>(tabs->widget(1));
    queryRunShown = m_pScholarDock->isVisible() && tabs->currentIndex() == 1;
  }
  if (m_pScholar) {
    delete m_pScholar->Concordance();
    delete m_pScholar;
    m_pScholar = nullptr;
  }
  platform::SetDataFolder(path);
  m_pLeftForm->ReopenDataSet();
  if (m_pScholarDock) {
    m_pScholar = new CScholar(m_pLeftForm, this);
    m_pScholar->Attach();
    m_pScholar->SetViews(statistics, queryRunShown ? queryRun.data() : nullptr);
  }
  // Clears the page view, slider and label, since they showed a page of the previous collection.
  m_pBookView->Navigate2(QStringLiteral("about:blank"));
  SetPageSliderRange(0, 0, true);
  SetPageSliderPos(0);
  SetPageLabel(QString());
  CRecentCollections::Add(path);
  UpdateTitle();
  UpdateCommandUI();
  return true;
}

// The data folder is compared with the program folder after both are made absolute and clean.
QString CMainFrame::CollectionTitle() const {
  // The collection installed beside the program has a name of its own, not its folder's ("bin").
  const QString folder = QDir::cleanPath(QFileInfo(platform::DataFolder()).absoluteFilePath());
  if (folder == QDir::cleanPath(QFileInfo(platform::ProgramFolder()).absoluteFilePath()))
    return QStringLiteral("標準コレクション");
  return CollectionName(folder);
}

void CMainFrame::UpdateTitle() {
  setWindowTitle(m_strCaption + QStringLiteral(" - ") + CollectionTitle());
}

void CMainFrame::OpenBuildDialog() {
  // A single build dialog is reused while it exists; it is deleted when closed. A finished build
  // opens the new folder.
  if (!m_pBuildDlg) {
    m_pBuildDlg = new CBuildCollectionDlg(this);
    m_pBuildDlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_pBuildDlg, &CBuildCollectionDlg::Built, this, [this](const QString& folder) {
      OpenCollection(folder);
    });
  }
  // Window-modal without a loop of its own: the build reports while it runs.
  m_pBuildDlg->open();
  m_pBuildDlg->raise();
}

void CMainFrame::ShowCollectionInfo() {
  const CollectionFigures figures =
      ReadFigures(platform::DataFolder(), m_pLeftForm->Index(), m_pLeftForm->Catalogue());
  // Any earlier info dialog is replaced, so its figures never outlast a change of collection.
  delete m_pInfoDlg;
  m_pInfoDlg = new CCollectionInfoDlg(figures, this);
  m_pInfoDlg->setAttribute(Qt::WA_DeleteOnClose);
  m_pInfoDlg->open();
}

// Filters the view itself and, after every load, its focus proxy, which is the surface that
// receives the drag.
void CMainFrame::CatchFolderDrops() {
  m_pBookView->installEventFilter(this);
  // The page's surface comes with the first page.
  connect(m_pBookView, &QWebEngineView::loadFinished, this, [this] {
    if (QWidget* surface = m_pBookView->focusProxy()) surface->installEventFilter(this);
  });
}

// Only folder drags are taken. Enter and move accept, a drop goes on to dropEvent, and every other
// event passes on so the page keeps its own drag handling.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    if (!DroppedFolder(drop->mimeData()).isEmpty()) {
      if (type == QEvent::Drop)
        dropEvent(drop);
      else
        drop->acceptProposedAction();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFolder(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

// Accepts the drop before opening, and OpenCollection reports a folder that is not a data set.
void CMainFrame::dropEvent(QDropEvent* event) {
  const QString folder = DroppedFolder(event->mimeData());
  if (folder.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  OpenCollection(folder);
}
