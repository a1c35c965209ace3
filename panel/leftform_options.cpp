// The search tab's options beside the query: the exclusion field (含まない語)
// and the near-by method (近接) with its distance, and the hit pages they mark.
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>

#include "panel/leftform.h"
#include "platform/qt/platform.h"
#include "render/render.h"

namespace {
// ReadSearchOptions shows this when the exclusion field holds text but yields no keyword.
const QString kBadExclude = QStringLiteral(
    "含まない語に使えない文字（半角の英字・数字・記号）が含まれています。"
    "漢字・かなと、ワイルドカードの ? と * で入力して下さい。");
// ReadSearchOptions shows this when the near-by method is chosen with fewer than two keywords.
const QString kNearNeedsTwo =
    QStringLiteral("近接検索には、キーワードを二つ以上（空白で区切って）入力して下さい。");

// The id is kept both as the object name and as the ctrlId property. The widget starts hidden, and
// LayoutControls shows it on the search tab.
template <class T>
T* MakeOption(QWidget* parent, int id) {
  T* w = new T(parent);
  w->setObjectName(QString::number(id));
  w->setProperty("ctrlId", id);
  w->hide();
  return w;
}
}  // namespace

// Runs once, from LayoutControls. Until it has run, m_radNear, m_spinNear and the checkboxes are
// null.
void CLeftForm::CreateSearchOptions() {
  m_stcExclude = MakeOption<QLabel>(this, IDC_EXCLUDE_LABEL);
  m_stcExclude->setText(QStringLiteral("含まない語"));
  m_editExclude = MakeOption<QLineEdit>(this, IDC_EXCLUDE);
  m_editExclude->setToolTip(
      QStringLiteral("これらの語（空白で区切る）のどれかを含む頁を結果から除きます。"));

  m_radNear = MakeOption<QRadioButton>(this, IDC_NEAR);
  m_radNear->setText(QStringLiteral("近接"));
  m_radNear->setToolTip(QStringLiteral("最初の語から指定の字数以内に、ほかの語がすべてある箇所"));
  // Joining m_radAnd's group with id 2 makes the near-by radio exclusive with and/or. If m_radAnd
  // has no group, the radio stays outside it.
  if (QButtonGroup* method = m_radAnd->group()) method->addButton(m_radNear, 2);
  m_spinNear = MakeOption<QSpinBox>(this, IDC_NEAR_DISTANCE);
  // QSpinBox clamps the stored distance into 1..kMaxNearDistance when it is set.
  m_spinNear->setRange(1, int(kMaxNearDistance));
  m_spinNear->setValue(m_nNearDistance);
  m_spinNear->setSuffix(QStringLiteral("字"));
  // The spin box starts disabled and then follows the radio through toggled.
  m_spinNear->setEnabled(false);
  connect(m_radNear, &QRadioButton::toggled, m_spinNear, &QWidget::setEnabled);

  // The options of the pieces, kept in the profile.
  {
    auto profile = tenseki::platform::Profile();
    // When the keys are missing, no-cross defaults to on and within-piece to off.
    m_bNoCross = profile->value(QStringLiteral("Search/NoCrossPunctuation"), true).toBool();
    m_bWithinPiece = profile->value(QStringLiteral("Search/WithinPiece"), false).toBool();
  }
  m_chkNoCross = MakeOption<QCheckBox>(this, IDC_NO_CROSS);
  m_chkNoCross->setText(QStringLiteral("句読点をまたがない"));
  m_chkNoCross->setToolTip(QStringLiteral(
      "二字以上の語が、句読点（。，、；：！？など）・改行・作品の境をまたいで一致する箇所を数えません。"));
  m_chkNoCross->setChecked(m_bNoCross);
  m_chkWithinPiece = MakeOption<QCheckBox>(this, IDC_WITHIN_PIECE);
  m_chkWithinPiece->setText(QStringLiteral("同じ作品内"));
  m_chkWithinPiece->setToolTip(QStringLiteral(
      "近接の字数と含まない語を、一つの作品（詩・詞・章）の中で見ます。"));
  m_chkWithinPiece->setChecked(m_bWithinPiece);
  // The index gets the stored options at once, before any search runs.
  m_index.SetNoCrossBreaks(m_bNoCross);
  m_index.SetWithinPiece(m_bWithinPiece);
  // Enter in the new fields searches, as in the others.
  for (QWidget* w :
       std::initializer_list<QWidget*>{m_editExclude, m_radNear, m_spinNear, m_chkNoCross, m_chkWithinPiece}) {
    w->installEventFilter(this);
    // Children are watched too, such as a spin box's inner edit. WatchKeys covers only widgets
    // that existed when it ran.
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
  }
}

// If either check fails, it returns false and no stored option changes. The near flag, distance,
// exclusions and checkboxes are committed only after both checks pass.
bool CLeftForm::ReadSearchOptions(const std::u16string& query) {
  // The options of the last search stay in force until this one is accepted.
  const bool near = m_radNear && m_radNear->isChecked();
  // Keywords separated as a query separates them (the full-width space too).
  QString excluded = m_editExclude ? m_editExclude->text() : QString();
  excluded = excluded.replace(QChar(0x3000), QChar(0x0020)).simplified();
  // An empty field is allowed. Any other text must yield at least one keyword.
  if (!excluded.isEmpty() && m_index.CountKeywords(excluded.toStdU16String()) == 0) {
    tenseki::platform::MessageBox(this, kBadExclude);
    return false;
  }
  if (near && m_index.CountKeywords(query) < 2) {
    tenseki::platform::MessageBox(this, kNearNeedsTwo);
    return false;
  }
  m_bNear = near;
  if (m_spinNear) m_nNearDistance = m_spinNear->value();
  m_strExclude = excluded;
  // The checkboxes are read and saved to the profile only when both exist. Otherwise the previous
  // values are handed to the index again.
  if (m_chkNoCross && m_chkWithinPiece) {
    m_bNoCross = m_chkNoCross->isChecked();
    m_bWithinPiece = m_chkWithinPiece->isChecked();
    auto profile = tenseki::platform::Profile();
    profile->setValue(QStringLiteral("Search/NoCrossPunctuation"), m_bNoCross);
    profile->setValue(QStringLiteral("Search/WithinPiece"), m_bWithinPiece);
  }
  m_index.SetNoCrossBreaks(m_bNoCross);
  m_index.SetWithinPiece(m_bWithinPiece);
  return true;
}

std::vector<uint32_t> CLeftForm::NearStartsFor(uint32_t record, const QString& keywords, int near,
                                               bool variants) {
  std::vector<uint32_t> starts;
  // A negative distance is passed as 0. The result of QueryStarts is ignored, so the starts may
  // come back empty.
  m_index.QueryStarts(record, keywords.toStdU16String(), uint32_t(std::max(near, 0)), variants, starts);
  return starts;
}

int32_t CLeftForm::RenderResultPage(int32_t record, ByteString& html) {
  const std::u16string keywords = m_strKeyword.toStdU16String();
  // The starts are read from the mapped postings: not past the end of a file cut since the open.
  if (const std::string changed = m_index.ChangedFiles(); record >= 0 && !changed.empty())
    throw tenseki::platform::FileException(changed);
  std::vector<uint32_t> starts;
  // A negative record, or a failed query, renders the page without near-by starts.
  if (record < 0 || !m_index.QueryStarts(uint32_t(record), keywords, uint32_t(NearDistanceOfSearch()),
                                         m_bVariants != 0, starts))
    return RenderHitPage(m_index, record, html, keywords, m_nScope, m_bVariants != 0);
  return RenderHitPage(m_index, record, html, keywords, m_nScope, m_bVariants != 0, &starts);
}

bool CLeftForm::RewritePageFile(const QString& path) {
  auto it = m_composedPages.constFind(path);
  // An empty or unknown path writes nothing and returns false.
  if (path.isEmpty() || it == m_composedPages.constEnd()) return false;
  const QByteArray composed = it.value();
  return WritePageFile(path, composed);
}

bool CLeftForm::SetSearchRange(int slot) {
  const ContentsNodeTag* node = RangeNode(slot);
  // A slot with no range node leaves the scope as it was.
  if (!node) return false;
  // The tree shows the new range without choosing it (no page opens).
  QString path;
  if (QTreeWidgetItem* item = m_treeContents->FindSlot(slot)) {
    // The tree's signals stay blocked until this block ends.
    QSignalBlocker block(m_treeContents);
    m_treeContents->SelectItem(item);
    item->setSelected(true);
    path = CContentsTree::ItemPath(item);
  } else {
    // A slot that is not in the tree takes its path from the whole-collection name or from the
    // node's text.
    path = slot == kWholeCollection ? QString::fromUtf16(kWholeCollectionName) : NodeText(node);
  }
  m_nScopeEntry = uint16_t(slot);
  m_strScopePath = path;
  m_stcScopePath->setText(path);
  return true;
}
