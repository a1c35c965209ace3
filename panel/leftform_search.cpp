// The search request: reading and checking the keyword, running the query,
// and the text-part radios that reopen the facade.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "panel/htmlctrl.h"
#include "panel/keywordinput.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "platform/qt/platform.h"

namespace {
const QString kNoRange = QStringLiteral("検索範囲をまた指定していません。");
const QString kNoKeyword = QStringLiteral("何かキーワードを入力して検索をして下さい。");
const QString kBadKeyword = QStringLiteral(
    "キーワードに使えない文字（半角の英字・数字・記号）が含まれています。"
    "漢字・かなと、ワイルドカードの ? と * で入力して下さい。");
const QString kCorruptIndex = QStringLiteral(
    "索引の一部が壊れているため、見つからなかった箇所があるかもしれません。\n"
    "tenseki-cli verify でデータを点検して下さい。");

// A wait cursor for the span of a long piece of work.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString WithSpaces(QString s) {
  s.replace(QChar(0x3000), QChar(0x0020));
  return s;
}
}  // namespace

void CLeftForm::OnSearch() {
  m_nCurHit = 0;
  // Code-point notation ("U+20000") becomes the character, in the field too.
  tenseki::panel::ExpandCodePointsInField(this);
  UpdateData(true);
  const QString previous = m_strKeyword;
  m_strKeyword = WithSpaces(m_editKeyword->text());

  if (m_htmlInput) {
    QString value;
    switch (m_htmlInput->ReadValue(value)) {
      case CHtmlCtrl::Read::Absent:
        return;  // the field has no settled value yet: the request ends silently
      case CHtmlCtrl::Read::Value:
        m_strKeyword = value;
        break;
      case CHtmlCtrl::Read::NoDocument:
        break;
    }
  }

  auto finish = [this] {
    UpdateData(false);
    if (m_bNear && m_radNear) m_radNear->setChecked(true);  // UpdateData knows and/or only
    m_editKeyword->clear();
  };
  const ContentsNodeTag* range = RangeNode(m_nScopeEntry);
  if (!range) {
    tenseki::platform::MessageBox(this, kNoRange);
    finish();
    return;
  }
  if (m_strKeyword.isEmpty()) {
    m_strKeyword = previous;
    tenseki::platform::MessageBox(this, kNoKeyword);
    return;
  }
  std::u16string query = m_strKeyword.toStdU16String();
  if (m_index.CountKeywords(query) == 0) {
    // The facade would refuse this query and keep the previous hit list; the
    // previous request stays in force as a whole (list, summary, keyword) and
    // the user learns why nothing happened.
    const bool blank = m_strKeyword.trimmed().isEmpty();
    m_strKeyword = previous;
    tenseki::platform::MessageBox(this, blank ? kNoKeyword : kBadKeyword);
    return;
  }
  if (!ReadSearchOptions(query)) {
    m_strKeyword = previous;
    return;
  }

  // An index file cut in place since the open would end the program at the
  // first read past its end: the search is refused with the file's name.
  if (const std::string changed = m_index.ChangedFiles(); !changed.empty()) {
    m_strKeyword = previous;
    tenseki::platform::MessageBox(
        this, QStringLiteral("コレクションのファイルが開いている間に変わったため、検索できません。"
                             "コレクションを開き直して下さい。\n%1")
                  .arg(QString::fromStdString(changed)));
    return;
  }
  WaitCursor wait;
  if (m_bNear)
    m_index.NearSearch(query, uint32_t(m_nNearDistance), true, m_bVariants != 0);
  else if (m_nAndOr == 1)
    m_index.OrSearch(query, true, m_bVariants != 0);
  else
    m_index.AndSearch(query, true, m_bVariants != 0);
  // Pages holding an excluded keyword leave the hit list before the range applies.
  if (!m_strExclude.isEmpty()) {
    const std::u16string ran = m_strKeyword.toStdU16String();
    m_index.ExcludeSearch(m_strExclude.toStdU16String(), m_bVariants != 0, &ran,
                          m_bNear ? uint32_t(m_nNearDistance) : 0);
  }
  m_strKeyword = QString::fromStdU16String(query);
  m_nSearchRange = m_nScopeEntry;
  m_strSearchRangePath = m_strScopePath;
  m_nSearchScope = m_nScope;

  ShowHitRows(range, m_index.GetHitRecords(), m_index.GetHitCounts());
  finish();
  // A damaged list ends its keyword's walk early: what was found is shown, and
  // the user learns that more may be missing.
  if (m_index.LastQueryHitCorruption()) tenseki::platform::MessageBox(this, kCorruptIndex);
  emit SearchFinished();
}

void CLeftForm::ShowSearchTab() { m_tabPanel->setCurrentIndex(1); }

void CLeftForm::FillRequest(const Request& r) {
  ShowSearchTab();
  if (r.scope != m_nScope) {
    if (r.scope == 1)
      OnScopeMain();
    else if (r.scope == 2)
      OnScopeNotes();
    else
      OnScopeWhole();
  }
  m_nScopeRadio = r.scope;
  m_nAndOr = r.andOr;
  m_bVariants = r.variants ? 1 : 0;
  UpdateData(false);
  if (r.setOptions) {
    if (r.near) m_radNear->setChecked(true);
    m_spinNear->setValue(r.distance);
    m_editExclude->setText(r.excluded);
  }
  if (r.noCross >= 0 && m_chkNoCross) m_chkNoCross->setChecked(r.noCross != 0);
  if (r.withinPiece >= 0 && m_chkWithinPiece) m_chkWithinPiece->setChecked(r.withinPiece != 0);
  if (m_htmlInput) m_htmlInput->setText(r.keywords);
}

PanelQuery CLeftForm::Query() const {
  PanelQuery q;
  q.keywords = m_strKeyword;
  q.andOr = m_nAndOr;
  q.near = m_bNear;
  q.nearDistance = m_nNearDistance;
  q.excluded = m_strExclude;
  q.scope = m_nScope;
  q.variants = m_bVariants != 0;
  q.rangeSlot = m_nScopeEntry;
  q.rangePath = m_strScopePath;
  q.searchRange = m_nSearchRange;
  q.searchRangePath = m_strSearchRangePath;
  q.searchScope = m_nSearchScope;
  q.noCross = m_bNoCross;
  q.withinPiece = m_bWithinPiece;
  return q;
}

void CLeftForm::Reopen(int32_t kind, int32_t scope) {
  {
    WaitCursor wait;
    m_index.Close();
    OpenIndex(kind);
  }
  m_nScope = scope;
}
