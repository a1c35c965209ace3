/*
 * Keeps the citation format in the user profile and edits it in a dialog with a live preview.
 * CitationFormat falls back to the built-in default when the profile holds no format or an empty
 * one. SetCitationFormat stores only a format that differs from the default, and removes the key
 * otherwise. The dialog loads the current format, re-renders a fixed sample on every edit, and
 * stores only on OK.
 */
#include "shell/citationdlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "platform/qt/platform.h"
#include "scholar/citation.h"

namespace {
const QString kKey = QStringLiteral("Citation/Format");
// The default comes from the scholar library's UTF-16 constant.
QString DefaultFormat() { return QString::fromUtf16(tenseki::scholar::kDefaultCitationFormat); }
}  // namespace

namespace tenseki::shell {

QString CitationFormat() {
  const QString format = platform::Profile()->value(kKey).toString();
  return format.isEmpty() ? DefaultFormat() : format;
}

// Removing the key for an empty or default format means the stored value never duplicates the
// default. sync writes the profile at once.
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
      QStringLiteral("「出典付きでコピー」で選択した本文に付ける出典の書式です。次の記号が置き換わります（分からないものは空になります）：\n"
                     "{text} 選択した本文（300字まで）\n"
                     "{source} 和文の出典　例：王維「山居秋暝」（『全唐詩』卷一百二十六）。無いものは省き、作品の分からない頁は（『書名』巻、頁）\n"
                     "{source-en} 欧文の出典　例：王維, \"山居秋暝,\" in 全唐詩, 卷一百二十六.\n"
                     "{author} 作者　{title} 作品の題　{locator} 所在（巻・篇など）　{number} 書中の作品の番号\n"
                     "{book} 書名　{volume} 巻　{page} 頁　{pagetitle} 頁の表題　{category} 類別\n"
                     "（{{ と }} は { と } になります）"),
      this);
  help->setWordWrap(true);
  // The editor starts with the effective format, the default when none is stored.
  m_editFormat = new QPlainTextEdit(tenseki::shell::CitationFormat(), this);
  m_editFormat->setTabChangesFocus(true);
  m_editFormat->setMinimumHeight(80);
  m_stcPreview = new QLabel(this);
  m_stcPreview->setTextFormat(Qt::PlainText);
  m_stcPreview->setWordWrap(true);
  m_stcPreview->setFrameShape(QFrame::StyledPanel);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* reset = buttons->addButton(QStringLiteral("既定に戻す"), QDialogButtonBox::ResetRole);
  auto* presets = new QHBoxLayout;
  presets->addWidget(new QLabel(QStringLiteral("ひな形："), this));
  m_btnJapanese = new QPushButton(QStringLiteral("和文"), this);
  m_btnWestern = new QPushButton(QStringLiteral("欧文"), this);
  presets->addWidget(m_btnJapanese);
  presets->addWidget(m_btnWestern);
  presets->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(help);
  layout->addLayout(presets);
  layout->addWidget(m_editFormat);
  layout->addWidget(new QLabel(QStringLiteral("見本："), this));
  layout->addWidget(m_stcPreview);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Reset and the two presets only replace the editor text; nothing is stored until OK.
  connect(reset, &QPushButton::clicked, this, [this] { m_editFormat->setPlainText(DefaultFormat()); });
  connect(m_btnJapanese, &QPushButton::clicked, this, [this] {
    m_editFormat->setPlainText(QString::fromUtf16(tenseki::scholar::kJapaneseCitationFormat));
  });
  connect(m_btnWestern, &QPushButton::clicked, this, [this] {
    m_editFormat->setPlainText(QString::fromUtf16(tenseki::scholar::kWesternCitationFormat));
  });
  // Text set before this connect, such as the initial format, does not trigger a preview, hence
  // the explicit call below.
  connect(m_editFormat, &QPlainTextEdit::textChanged, this, &CCitationFormatDlg::UpdatePreview);
  UpdatePreview();
  resize(560, 400);
}

// A fixed sample source and line, so the preview shows the format filled with realistic values;
// placeholders the sample cannot fill come out empty.
void CCitationFormatDlg::UpdatePreview() {
  const tenseki::scholar::CitationSource sample{u"集部",  u"全唐詩", u"第六冊", u"全唐詩 185", 185,
                                                u"王維", u"山居秋暝", u"卷一百二十六", 7};
  m_stcPreview->setText(QString::fromStdU16String(tenseki::scholar::FormatCitation(
      m_editFormat->toPlainText().toStdU16String(), u"空山新雨後，天氣晚來秋。", sample)));
}

// Cancel leaves the profile untouched; only OK stores.
void CCitationFormatDlg::accept() {
  tenseki::shell::SetCitationFormat(m_editFormat->toPlainText());
  QDialog::accept();
}
