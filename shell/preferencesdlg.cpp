/*
 * Builds the settings dialog from a ReadingStyle and the profile, and reads its controls back as
 * values. The constructor fills three groups (reading view, citation format, search) from the
 * style passed in, from CitationFormat() and from SearchPreferences::Load(). Style() and Search()
 * only read the controls back and store nothing. accept() saves the search settings and the
 * citation format before closing, but leaves the reading style to the caller, which reads Style()
 * after exec. SearchPreferences::Load and Save move the four search values to and from the profile
 * under the Search/ keys.
 */
#include "shell/preferencesdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/qt/platform.h"
#include "shell/citationdlg.h"

namespace tenseki::shell {

namespace {
// Keys shared by Load and Save; renaming one makes Load fall back to the default, because the
// value stays under the old key.
const QString kVariantsKey = QStringLiteral("Search/VariantsAtStart");
const QString kPunctuationKey = QStringLiteral("Search/NoCrossPunctuation");
const QString kPieceKey = QStringLiteral("Search/WithinPiece");
const QString kRowsKey = QStringLiteral("Search/RowsPerPage");
// Indexes of m_cmbTypeface's items in the order the constructor adds them; the constructor and
// Style() translate between these and the serif and fontFamily fields.
enum Typeface { kSans, kSerif, kFamily };
}  // namespace

// Each field starts at the struct's default and takes the profile value, with that default passed
// as the fallback for a missing key. The row count alone is range-checked: a stored 500 is kept,
// while a stored 5, 5000 or non-number leaves 100.
SearchPreferences SearchPreferences::Load() {
  auto profile = platform::Profile();
  SearchPreferences p;
  p.variantsAtStart = profile->value(kVariantsKey, p.variantsAtStart).toBool();
  p.noCrossPunctuation = profile->value(kPunctuationKey, p.noCrossPunctuation).toBool();
  p.withinPiece = profile->value(kPieceKey, p.withinPiece).toBool();
  bool ok = false;
  // The ok flag catches a stored value that does not convert to an integer.
  const int rows = profile->value(kRowsKey, p.rowsPerPage).toInt(&ok);
  if (ok && rows >= kMinRows && rows <= kMaxRows) p.rowsPerPage = rows;
  return p;
}

// Writes all four values each time, including ones the user did not change.
void SearchPreferences::Save() const {
  auto profile = platform::Profile();
  profile->setValue(kVariantsKey, variantsAtStart);
  profile->setValue(kPunctuationKey, noCrossPunctuation);
  profile->setValue(kPieceKey, withinPiece);
  profile->setValue(kRowsKey, rowsPerPage);
}

CPreferencesDlg::CPreferencesDlg(const ReadingStyle& style, QWidget* parent)
    : QDialog(parent), m_style(style) {
  setObjectName(QStringLiteral("preferences"));
  setWindowTitle(QStringLiteral("設定"));
  auto* layout = new QVBoxLayout(this);

  auto* reading = new QGroupBox(QStringLiteral("閲覧画面"), this);
  auto* form = new QFormLayout(reading);
  m_cmbTypeface = new QComboBox(reading);
  m_cmbTypeface->addItems({QStringLiteral("ゴシック体"), QStringLiteral("明朝体"),
                           QStringLiteral("書体を指定する")});
  m_cmbFamily = new QFontComboBox(reading);
  m_cmbFamily->setWritingSystem(QFontDatabase::TraditionalChinese);
  // The family combo is set before the typeface index, so choosing 書体を指定する later shows the stored
  // face.
  if (!style.fontFamily.isEmpty()) m_cmbFamily->setCurrentFont(QFont(style.fontFamily));
  // A family name takes precedence over serif: a non-empty fontFamily selects the third item even
  // when serif is set.
  m_cmbTypeface->setCurrentIndex(!style.fontFamily.isEmpty() ? kFamily : style.serif ? kSerif : kSans);
  // The family combo is usable only under the third choice, both at start and after every change
  // of typeface.
  m_cmbFamily->setEnabled(m_cmbTypeface->currentIndex() == kFamily);
  connect(m_cmbTypeface, &QComboBox::currentIndexChanged, m_cmbFamily,
          [this](int i) { m_cmbFamily->setEnabled(i == kFamily); });
  m_spinSize = new QSpinBox(reading);
  // The range starts one below the smallest real size, and QSpinBox shows the special text at its
  // minimum, so that extra value stands for the page's own size.
  m_spinSize->setRange(ReadingStyle::kMinFontPixels - 1, ReadingStyle::kMaxFontPixels);
  m_spinSize->setSpecialValueText(QStringLiteral("頁の大きさのまま"));
  m_spinSize->setSuffix(QStringLiteral(" px"));
  // A fontPixels of 0 or less (the page's own size) is shown as that special minimum.
  m_spinSize->setValue(style.fontPixels > 0 ? style.fontPixels : ReadingStyle::kMinFontPixels - 1);
  auto* theme = new QWidget(reading);
  auto* themeRow = new QHBoxLayout(theme);
  themeRow->setContentsMargins(0, 0, 0, 0);
  m_radLight = new QRadioButton(QStringLiteral("明るい(&H)"), theme);
  m_radDark = new QRadioButton(QStringLiteral("暗い(&D)"), theme);
  (style.dark ? m_radDark : m_radLight)->setChecked(true);
  themeRow->addWidget(m_radLight);
  themeRow->addWidget(m_radDark);
  themeRow->addStretch();
  m_chkVertical = new QCheckBox(QStringLiteral("縦書き(&W)"), reading);
  m_chkVertical->setChecked(style.vertical);
  form->addRow(QStringLiteral("書体(&T)："), m_cmbTypeface);
  form->addRow(QStringLiteral("指定する書体(&Y)："), m_cmbFamily);
  form->addRow(QStringLiteral("文字の大きさ(&S)："), m_spinSize);
  form->addRow(QStringLiteral("配色："), theme);
  form->addRow(m_chkVertical);
  layout->addWidget(reading);

  auto* citation = new QGroupBox(QStringLiteral("出典付きでコピーの書式"), this);
  auto* citationBox = new QVBoxLayout(citation);
  // The editor starts from the stored citation format, not from anything in the style.
  m_editCitation = new QPlainTextEdit(CitationFormat(), citation);
  // Tab moves focus instead of typing a tab character into the format.
  m_editCitation->setTabChangesFocus(true);
  // Height of three text lines plus 12 pixels for the frame.
  m_editCitation->setFixedHeight(m_editCitation->fontMetrics().lineSpacing() * 3 + 12);
  citationBox->addWidget(m_editCitation);
  layout->addWidget(citation);

  // These boxes start from the profile; a caller can overwrite them through the accessors before
  // exec.
  const SearchPreferences search = SearchPreferences::Load();
  auto* searchBox = new QGroupBox(QStringLiteral("検索"), this);
  auto* searchForm = new QFormLayout(searchBox);
  m_chkVariants = new QCheckBox(QStringLiteral("起動時に「異体字の関連」に印を付ける(&V)"), searchBox);
  m_chkVariants->setChecked(search.variantsAtStart);
  m_chkPunctuation = new QCheckBox(QStringLiteral("句読点をまたがない(&P)"), searchBox);
  m_chkPunctuation->setChecked(search.noCrossPunctuation);
  m_chkPiece = new QCheckBox(QStringLiteral("同じ作品内(&K)"), searchBox);
  m_chkPiece->setChecked(search.withinPiece);
  m_spinRows = new QSpinBox(searchBox);
  // The spin box keeps its value within the same bounds Load checks, so a saved value is always
  // accepted when read back.
  m_spinRows->setRange(SearchPreferences::kMinRows, SearchPreferences::kMaxRows);
  m_spinRows->setSingleStep(10);
  m_spinRows->setSuffix(QStringLiteral(" 行"));
  m_spinRows->setValue(search.rowsPerPage);
  searchForm->addRow(m_chkVariants);
  searchForm->addRow(m_chkPunctuation);
  searchForm->addRow(m_chkPiece);
  searchForm->addRow(QStringLiteral("結果の一覧の一頁の行数(&R)："), m_spinRows);
  layout->addWidget(searchBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Copies m_style and overwrites the fields shown here. Typeface index 1 gives serif true with an
// empty family; index 2 gives serif false and the family chosen in the combo.
ReadingStyle CPreferencesDlg::Style() const {
  ReadingStyle s = m_style;
  const int typeface = m_cmbTypeface->currentIndex();
  s.serif = typeface == kSerif;
  s.fontFamily = typeface == kFamily ? m_cmbFamily->currentFont().family() : QString();
  // The special minimum value maps back to 0, meaning the page's own size.
  s.fontPixels = m_spinSize->value() >= ReadingStyle::kMinFontPixels ? m_spinSize->value() : 0;
  s.dark = m_radDark->isChecked();
  s.vertical = m_chkVertical->isChecked();
  return s;
}

SearchPreferences CPreferencesDlg::Search() const {
  SearchPreferences p;
  p.variantsAtStart = m_chkVariants->isChecked();
  p.noCrossPunctuation = m_chkPunctuation->isChecked();
  p.withinPiece = m_chkPiece->isChecked();
  p.rowsPerPage = m_spinRows->value();
  return p;
}

QString CPreferencesDlg::CitationFormatText() const { return m_editCitation->toPlainText(); }

// Stores the search options and the citation format before closing. The reading style is not saved
// here; a cancelled dialog stores nothing.
void CPreferencesDlg::accept() {
  Search().Save();
  SetCitationFormat(CitationFormatText());
  QDialog::accept();
}

}  // namespace tenseki::shell
