// CLeftForm: the navigation and search panel; owns the only CIndex and the reading position.
// The host (IReaderHost) must outlive it; the window and its tools use it through IPanelView.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/catalogue.h"
#include "core/index.h"
#include "panel/contents.h"
#include "panel/contentstree.h"
#include "panel/panelview.h"
#include "panel/readerhost.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QFrame;
class CHtmlCtrl;
class CSortListCtrl;
class CToolTipResourceButton;
class CViewForms;

// Control ids, used as the controls' object names ("1011") and as their
// "ctrlId" property.
enum LeftFormControl : int {
  IDC_KEYWORD_EDIT = 1001, IDC_PROMPT = 1004, IDC_RESULTS = 1007, IDC_CONTENTS = 1009,
  IDC_TABS = 1010, IDC_SEARCH = 1011, IDC_AND = 1019, IDC_OR = 1020, IDC_METHOD_GROUP = 1022,
  IDC_SUMMARY = 1030, IDC_RANGE_GROUP = 1033, IDC_SCOPE_PATH = 1035, IDC_KEYWORD = 1041,
  IDC_SCOPE_WHOLE = 1042, IDC_SCOPE_MAIN = 1043, IDC_SCOPE_NOTES = 1044,
  IDC_SCOPE_GROUP = 1045, IDC_PREV_PAGE = 1055, IDC_NEXT_PAGE = 1057, IDC_PAGE_EDIT = 1058,
  IDC_PAGE_COUNT = 1059, IDC_VARIANTS = 1061, IDC_SEPARATOR = 1062,
  IDC_EXCLUDE_LABEL = 1063, IDC_EXCLUDE = 1064, IDC_NEAR = 1065, IDC_NEAR_DISTANCE = 1066,
  IDC_NO_CROSS = 1067, IDC_WITHIN_PIECE = 1068,
};

class CLeftForm : public QWidget, public IPanelView {
  Q_OBJECT

 public:
  // Opens m_index on the data folder ("Index", whole-text index); a failure is
  // reported by the facade and the panel goes on with it closed.
  CLeftForm(IReaderHost* host, QWidget* parent = nullptr);
  ~CLeftForm() override;  // closes the facade, deletes the three page files

  // Called once by the window after creating the panel: keyword field, tabs,
  // list columns, tree icons, catalogue and tree, paging buttons.
  void OnInitialUpdate();
  // Opens the data folder again (after it changed) and starts over as at start:
  // catalogue and tree, no reading position, no results, the keyword field
  // empty. False when the index could not be opened (reported as at start).
  bool ReopenDataSet();

  // Shows a stored page of the volume in slot (with useFirstPage 1 its first
  // page, else page) through "windows.html" in the page folder.
  void ShowPage(int slot, int useFirstPage, int page) override;

  // ---- IPanelView ----
  int32_t CurrentEntry() const override { return m_nCurEntry; }
  int32_t CurrentPage() const override { return m_nCurPage; }
  void SetPosition(int32_t slot, int32_t page) override {
    m_nCurEntry = slot;
    m_nCurPage = page;
  }
  const QString& PageFile() const override { return m_strPageFile; }
  const QString& HitFile() const override { return m_strHitFile; }
  int32_t HitRecord() const override { return m_nHitRecord; }
  int32_t HitCount() const override { return m_nHitCount; }
  int32_t CurrentHit() const override { return m_nCurHit; }
  void SetCurrentHit(int32_t hit) override { m_nCurHit = hit; }
  int32_t EntryCount() const override { return m_nNextEntry - 1; }
  const CatalogueEntry& Entry(int32_t slot) const override;
  const std::vector<CatalogueEntry>& Catalogue() const override { return m_catalogue; }
  CContentsTree* ContentsControl() const override { return m_treeContents; }
  PanelQuery Query() const override;
  const std::vector<SearchNodeTag>& Rows() const override { return m_vecResults; }
  CSortListCtrl* ResultList() const override { return m_listResults; }
  CIndex& Index() override { return m_index; }
  const CIndex& Index() const override { return m_index; }
  void SetViewForms(const CViewForms* forms) override { m_pViewForms = forms; }
  const CViewForms* ViewForms() const override { return m_pViewForms; }
  bool HasKeywordField() const override { return m_htmlInput != nullptr; }

  // ---- Operations (also driven directly by the tests) ----
  void LayoutControls();
  void LoadCatalogue();
  void OnContentsSelChanged();
  void OnSearch();
  void OnScopeWhole() { Reopen(INDEX_WHOLE, SCOPE_WHOLE); }
  void OnScopeMain() { Reopen(INDEX_MAIN, SCOPE_MAIN); }
  void OnScopeNotes() { Reopen(INDEX_NOTES, SCOPE_NOTES); }
  // Rows of the hits in m_arrHitRecords/m_arrHitCounts inside range (none
  // without a range) into m_vecResults; empties the hit arrays. Returns the
  // occurrences in range.
  int64_t BuildResults(const ContentsNodeTag* range);
  // Shows the rows of these hits inside range: the list pages, the summary
  // and the first list page.
  void ShowHitRows(const ContentsNodeTag* range, std::vector<uint32_t> records,
                   std::vector<uint32_t> counts) override;
  // The node a search in range slot covers: the root for kWholeCollection, else
  // the catalogue slot's node; null for 0 and slots outside the slot table.
  const ContentsNodeTag* RangeNode(int slot) const;
  // The contents tree read from the catalogue, its root and a slot's node (null: none).
  const tenseki::scholar::CatalogueTree& Contents() const override { return m_contents; }
  const ContentsNodeTag& RootNode() const { return m_contents.Root(); }
  const ContentsNodeTag* SlotNode(int slot) const { return m_contents.Slot(slot); }
  void ShowListPage();
  void UpdatePageCounter();
  void ArrangeResultArea();
  void GotoTypedListPage();
  void OnPrevListPage();
  void OnNextListPage();
  void OnResultItemChanged();
  void UpdateData(bool saveAndValidate);  // true: controls -> members
  // Shows the search tab and puts the cursor in the keyword field, its text
  // selected; false when there is no keyword field.
  bool FocusKeywordField();
  // Renders record's hit page for these keywords and opens it at anchor, as
  // choosing a result row does at anchor 0; false when nothing could be shown.
  // With `near` (a near-by distance) only the occurrences that took part are
  // marked, as on the result's own hit page.
  bool ShowHitPageAt(int32_t record, int32_t anchor, const QString& keywords, int32_t scope,
                     bool variants, int near = 0);
  // The hit page of a result row of the last search: with a near-by search
  // only the occurrences that took part are marked. Returns the anchors.
  int32_t RenderResultPage(int32_t record, ByteString& html);
  // The near-by distance of the last search, or 0 when it was not near-by.
  int NearDistanceOfSearch() const { return m_bNear ? m_nNearDistance : 0; }
  // Where the occurrences the search counts start on `record`: those taking
  // part in a near-by match of `keywords` within `near`, or, under the
  // punctuation option, those spanning no break (for the concordance and the
  // contexts); empty when none do.
  std::vector<uint32_t> NearStartsFor(uint32_t record, const QString& keywords, int near, bool variants);
  // True when the last search marks only some occurrences (near-by, or the
  // punctuation option with pieces and breaks in the data set): the hit pages,
  // contexts and concordance then take NearStartsFor.
  bool SearchMarksSome() const { return NearDistanceOfSearch() > 0 || m_index.NoCrossBreaks(); }
  // The search options of the pieces: 句読点をまたがない, 同じ作品内.
  bool NoCrossPunctuation() const { return m_bNoCross; }
  bool WithinPiece() const { return m_bWithinPiece; }
  // Makes catalogue slot `slot` (kWholeCollection: every record) the search
  // range, shown in the tree without opening a page; false when there is no such range.
  bool SetSearchRange(int slot) override;
  // Writes the page file at path again from the page last composed for it,
  // through the view options as they are now; false when there is none.
  bool RewritePageFile(const QString& path);

  // Puts a request into the search tab as the user would: shows the tab, the
  // text part (reopening the index when it changes), and/or and variants; with
  // setOptions also near-by with its distance and the exclusion; then the
  // keywords into the field. OnSearch runs it.
  struct Request {
    QString keywords;
    int32_t scope = 0;
    int32_t andOr = 0;
    bool variants = true;
    bool setOptions = false;
    bool near = false;
    int32_t distance = 10;
    QString excluded;
    int noCross = -1, withinPiece = -1;  // 0/1 set the option; -1 leaves it
  };
  void FillRequest(const Request& r);
  // The keyword field (null when not created) and the tab that holds it.
  CHtmlCtrl* KeywordField() const { return m_htmlInput; }
  void ShowSearchTab();

  // The control with this id (object name), or null.
  QWidget* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  // The folder the listing "kvr.txt" goes to (the per-user cache folder).
  static QString ListingFolder();

  // ---- State and controls the panel tests, the scholar tests and the
  // benchmarks drive directly; the window and its tools use IPanelView ----
  std::vector<CatalogueEntry> m_catalogue;  // kCatalogueSlots entries; slot 0 all zero
  int32_t m_nNextEntry = 1;                 // entries loaded + 1
  CContentsTree* m_treeContents = nullptr;  // owned by the panel (Qt parent)
  int32_t m_nHitCount = 0;  // anchors on the hit page shown last
  int32_t m_nCurHit = 0;    // current anchor on it, from 0
  QString m_strHitFile;     // path of the hit page written last
  int32_t m_nHitRecord = -1;  // store record of that hit page; -1 none
  CIndex m_index;
  // Catalogue slot of the search range, kWholeCollection for every record; 0 none.
  uint16_t m_nScopeEntry = kWholeCollection;
  std::vector<SearchNodeTag> m_vecResults;
  int32_t m_nListPages = 0;
  int32_t m_nCurListPage = 0;  // 1-based; 0 none
  QString m_strPageFile;
  QTabWidget* m_tabPanel = nullptr;
  QPushButton* m_btnSearch = nullptr;
  CSortListCtrl* m_listResults = nullptr;
  QLineEdit* m_editKeyword = nullptr;  // hidden 1001
  CHtmlCtrl* m_htmlInput = nullptr;    // keyword field 1041 (null when not created)
  QCheckBox* m_chkVariants = nullptr;
  QRadioButton* m_radNear = nullptr;
  QSpinBox* m_spinNear = nullptr;
  QCheckBox* m_chkNoCross = nullptr;     // 1067
  QCheckBox* m_chkWithinPiece = nullptr;  // 1068
  bool m_bNoCross = true;       // profile Search/NoCrossPunctuation
  bool m_bWithinPiece = false;  // profile Search/WithinPiece
  QRadioButton* m_radScope[3] = {};

 signals:
  // For the window's tools: a search filled the result list; a list page was
  // shown; a hit page of this record was opened.
  void SearchFinished();
  void ListPageShown();
  void HitPageShown(int record);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // ---- Reading position, request and range of the panel's own ----
  int32_t m_nCurPage = 0;   // page being read in the current volume
  int32_t m_nCurEntry = 0;  // catalogue slot of that volume; 0 none
  int32_t m_nAndOr = 0;        // 0 and, 1 or
  bool m_bNear = false;        // near-by search (radio 1065) instead of and/or
  QString m_strExclude;        // exclusion keywords (field 1064); empty: none
  int32_t m_bVariants = 1;     // check box 1061
  int32_t m_nScope = SCOPE_WHOLE;  // text part for hit marking
  QString m_strKeyword;        // keyword of the last request (U+3000-separated after a query)
  QString m_strScopePath = QString::fromUtf16(kWholeCollectionName);
  // Converts the text of every page written (reader's forms, punctuation);
  // set by the window, null: pages are written as composed.
  const CViewForms* m_pViewForms = nullptr;
  int32_t m_nNearDistance = 10;  // spin box 1066, 1..kMaxNearDistance
  // Range and text part of the last search run (browsing the tree or choosing
  // a text part later changes m_nScopeEntry and m_nScope, not these).
  uint16_t m_nSearchRange = 0;
  QString m_strSearchRangePath;
  int32_t m_nSearchScope = SCOPE_WHOLE;
  int32_t m_nScopeRadio = 0;   // 0 whole, 1 main, 2 notes (radios 1042..1044)
  std::vector<uint32_t> m_arrHitRecords;
  std::vector<uint32_t> m_arrHitCounts;
  bool m_bHitFileToggle = true;  // next hit page goes to "windows1.html"
  QString m_strHitFile1, m_strHitFile2;
  tenseki::scholar::CatalogueTree m_contents;  // slot n is catalogue slot n
  QGroupBox* m_grpMethod = nullptr;
  QLabel* m_stcScopePath = nullptr;
  QLabel* m_stcPrompt = nullptr;
  CToolTipResourceButton* m_btnPrevPage = nullptr;
  CToolTipResourceButton* m_btnNextPage = nullptr;
  QLineEdit* m_editPage = nullptr;
  QRadioButton* m_radAnd = nullptr;
  QRadioButton* m_radOr = nullptr;
  QLineEdit* m_editExclude = nullptr;
  QLabel* m_stcPageCount = nullptr;
  QLabel* m_stcSummary = nullptr;
  QLabel* m_stcExclude = nullptr;
  QGroupBox* m_grpScope = nullptr;
  QGroupBox* m_grpRange = nullptr;
  QFrame* m_lineSeparator = nullptr;
  QIcon m_imgTree;  // tree items: picture 160, 159 while selected

  void CreateControls();
  // Exclusion field and near-by radio with its distance (leftform_options.cpp).
  void CreateSearchOptions();
  // Reads them into m_bNear, m_nNearDistance, m_strExclude; false with a
  // message when they cannot be searched with this query.
  bool ReadSearchOptions(const std::u16string& query);
  void Reopen(int32_t kind, int32_t scope);
  // Opens m_index of this kind on the data folder; a failure's message names the
  // file and the reason on its second line.
  bool OpenIndex(int32_t kind);
  void WatchKeys(QWidget* root);
  void OnEnterKey(QObject* from);
  // Page files: the private page folder, found again when it was missing.
  bool EnsurePageFiles();
  // path: one of m_strPageFile, m_strHitFile1, m_strHitFile2 (renewed first).
  bool WritePageFile(const QString& path, const QByteArray& bytes);
  QHash<QString, QByteArray> m_composedPages;  // page file -> bytes as composed
  void ReportPageFolderProblem();
  void Navigate(const QString& address);

  IReaderHost* m_pHost;
  bool m_bLayingOut = false;
  bool m_bPageFolderReported = false;
  const QEvent* m_pLastEnter = nullptr;  // the Enter key event already routed
  QPointer<QWidget> m_pEnterReceiver;     // where it arrived first
};
