#include "shell/citationdlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "platform/qt/platform.h"
#include "scholar/citation.h"

namespace {
const QString kKey = QStringLiteral("Citation/Format");
QString DefaultFormat() { return QString::fromUtf16(tenseki::scholar::kDefaultCitationFormat); }
}  // namespace

namespace tenseki::shell {

QString CitationFormat() {
  const QString format = platform::Profile()->value(kKey).toString();
  return format.isEmpty() ? DefaultFormat() : format;
}

void SetCitationFormat(const QString& format) {
  auto profile = platform::Profile();
  if (format.isEmpty() || format == DefaultFormat())
    profile->remove(kKey);
  else
    profile->setValue(kKey, format);
  profile->sync();
}

}  // namespace tenseki::shell

CCitationFormatDlg::CCitationFormatDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("引用の書式"));
  auto* help = new QLabel(
      QStringLiteral("「出典付きでコピー」で選択した本文のあとに付ける出典の書式です。次の記号が置き換わります：\n"
                     "{text} 選択した本文（300字まで）　{book} 書名　{volume} 巻　{page} 頁\n"
                     "{category} 類別　{title} 頁の表題　（{{ と }} は { と } になります）"),
      this);
  help->setWordWrap(true);
  m_editFormat = new QPlainTextEdit(tenseki::shell::CitationFormat(), this);
  m_editFormat->setTabChangesFocus(true);
  m_editFormat->setMinimumHeight(80);
  m_stcPreview = new QLabel(this);
  m_stcPreview->setTextFormat(Qt::PlainText);
  m_stcPreview->setWordWrap(true);
  m_stcPreview->setFrameShape(QFrame::StyledPanel);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* reset = buttons->addButton(QStringLiteral("既定に戻す"), QDialogButtonBox::ResetRole);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(help);
  layout->addWidget(m_editFormat);
  layout->addWidget(new QLabel(QStringLiteral("見本："), this));
  layout->addWidget(m_stcPreview);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(reset, &QPushButton::clicked, this, [this] { m_editFormat->setPlainText(DefaultFormat()); });
  connect(m_editFormat, &QPlainTextEdit::textChanged, this, &CCitationFormatDlg::UpdatePreview);
  UpdatePreview();
  resize(520, 320);
}

void CCitationFormatDlg::UpdatePreview() {
  tenseki::scholar::CitationSource sample{u"經部", u"論語", u"學而第一", u"論語 學而第一 1", 1};
  m_stcPreview->setText(QString::fromStdU16String(tenseki::scholar::FormatCitation(
      m_editFormat->toPlainText().toStdU16String(), u"子曰學而時習之不亦說乎", sample)));
}

void CCitationFormatDlg::accept() {
  tenseki::shell::SetCitationFormat(m_editFormat->toPlainText());
  QDialog::accept();
}
