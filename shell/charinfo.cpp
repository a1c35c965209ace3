/*
 * Describes one or more characters against the open index and shows the result in a dialog.
 * DescribeCharacter gathers a character's index slot, whether it has postings, and its variant
 * groups into a CharacterInfo. CharacterReport turns that into an HTML table, with optional
 * readings first. CCharInfoDlg parses the field with ReportCharacters, builds one report per
 * character and joins them. It keeps the parsed characters in m_shown so the insert button can
 * hand exactly those to the caller's handler.
 */
#include "shell/charinfo.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "core/index.h"
#include "core/slots.h"
#include "panel/keywordinput.h"
#include "shell/unihan.h"

namespace tenseki::shell {

namespace {
// Pads the hex to at least four digits without cutting longer ones: 0x41 gives "U+0041", 0x4E00
// gives "U+4E00", 0x20000 gives "U+20000".
QString CodePointText(uint32_t cp) {
  return QStringLiteral("U+") + QStringLiteral("%1").arg(cp, 4, 16, QLatin1Char('0')).toUpper();
}

// A supplementary code point becomes a surrogate pair in the QString, so callers get the whole
// character.
QString Char(uint32_t cp) {
  char32_t c = cp;
  return QString::fromUcs4(&c, 1);
}

// A character as report text: "<" and "&" typed into the field stay characters.
QString HtmlChar(uint32_t cp) { return Char(cp).toHtmlEscaped(); }

// Each byte is cast to uint8_t before formatting so a signed char above 0x7F does not print as a
// negative number; U+4E00 gives "E4 B8 80".
QString Utf8Bytes(uint32_t cp) {
  QByteArray bytes = Char(cp).toUtf8();
  QStringList parts;
  for (char b : bytes)
    parts << QStringLiteral("%1").arg(uint8_t(b), 2, 16, QLatin1Char('0')).toUpper();
  return parts.join(QLatin1Char(' '));
}

// Inserts name and value unescaped, so callers must escape any user text first. The two-argument
// arg substitutes both at once, so a "%2" inside name is not replaced again.
QString Row(const QString& name, const QString& value) {
  return QStringLiteral(
             "<tr><th align=left valign=top style=\"padding-right:12px;white-space:nowrap\">%1</th>"
             "<td>%2</td></tr>")
      .arg(name, value);
}
}  // namespace

// hasPostings is only looked at when the index is open and the character has a slot; otherwise it
// stays false.
CharacterInfo DescribeCharacter(const CIndex& index, char32_t cp) {
  CharacterInfo info;
  info.codePoint = cp;
  info.slot = CharSlot(cp);
  info.indexOpen = index.IsOpen();
  if (info.indexOpen && info.slot >= 0)
    info.hasPostings = index.FirstBlock(uint32_t(info.slot)) != kNoList;
  uint32_t group = 0;
  if (index.FindVariantSlot(cp, group)) {
    info.variantSlot = int32_t(group);
    info.variantHasPostings = info.indexOpen && index.FirstBlock(group) != kNoList;
  }
  // A character counts in the first group that holds it: that group is what a
  // search for it finds. Later groups holding it belong to characters that
  // find it one way.
  const auto& groups = index.VariantGroups();
  // variantSlot is only non-negative after FindVariantSlot succeeded, and groups are stored from
  // kVariantSlotBase on, so the subtraction gives the group's position.
  if (info.variantSlot >= 0) info.finds = groups[size_t(info.variantSlot) - kVariantSlotBase];
  // Scans every group that contains cp, not just its own, to find members whose search reaches cp.
  for (const std::vector<uint32_t>& g : groups) {
    if (std::find(g.begin(), g.end(), uint32_t(cp)) == g.end()) continue;
    for (uint32_t other : g) {
      uint32_t slot = 0;
      if (other == uint32_t(cp) || !index.FindVariantSlot(other, slot)) continue;
      // Groups are compared by address, not content, so "their first group is this very g" holds
      // even if two groups have equal members. A member already in finds is mutual and is skipped,
      // and each member is added once.
      const auto& theirs = groups[slot - kVariantSlotBase];
      const bool mutual = std::find(info.finds.begin(), info.finds.end(), other) != info.finds.end();
      if (&theirs == &g && !mutual &&
          std::find(info.foundBy.begin(), info.foundBy.end(), other) == info.foundBy.end())
        info.foundBy.push_back(other);
    }
  }
  return info;
}

QString CharacterReport(const CharacterInfo& info, const QString& indexName,
                        const CharReadings* readings) {
  const uint32_t cp = info.codePoint;
  QString rows;
  // Readings are optional. An empty reading shows "―", and the rest are escaped because Row does
  // not escape.
  if (readings) {
    auto reading = [&](const QString& name, const QString& value) {
      rows += Row(name, value.isEmpty() ? QStringLiteral("―") : value.toHtmlEscaped());
    };
    reading(QStringLiteral("音読み"), readings->on);
    reading(QStringLiteral("訓読み"), readings->kun);
    reading(QStringLiteral("普通話"), readings->mandarin);
    reading(QStringLiteral("字義（英語）"), readings->definition);
  }
  // For example U+4E00 shows as "U+4E00（UTF-8: E4 B8 80）".
  rows += Row(QStringLiteral("符号位置"), CodePointText(cp) + QStringLiteral("（UTF-8: ") +
                                              Utf8Bytes(cp) + QStringLiteral("）"));
  // A negative slot means the index has no place for the character, so the posting and slot rows
  // are replaced by a note.
  if (info.slot < 0) {
    rows += Row(QStringLiteral("索引"),
                QStringLiteral("索引の対象にならない字です。この字では検索できません。"));
  } else {
    rows += Row(QStringLiteral("索引の字位置"), QString::number(info.slot));
    // Three outcomes: unknown while no index is open, present, or absent in the index named by
    // indexName.
    QString where;
    if (!info.indexOpen)
      where = QStringLiteral("データが開かれていないため、分かりません。");
    else if (info.hasPostings)
      where = QStringLiteral("あり（%1の索引に出てくる字です）").arg(indexName);
    else
      where = QStringLiteral("なし（%1の索引には出てきません）").arg(indexName);
    rows += Row(QStringLiteral("索引での出現"), where);
  }
  // Lists each code point as its escaped character plus its U+ form, bolds the reported character
  // itself, and joins them with "、".
  auto list = [&](const std::vector<uint32_t>& cps) {
    QStringList forms;
    for (uint32_t member : cps) {
      QString form = HtmlChar(member) + QStringLiteral(" ") + CodePointText(member);
      forms << (member == cp ? QStringLiteral("<b>%1</b>").arg(form) : form);
    }
    return forms.join(QStringLiteral("、"));
  };
  // finds holds the character itself when it has a group, so fewer than two entries means no other
  // variant.
  if (info.finds.size() < 2 && info.foundBy.empty()) {
    rows += Row(QStringLiteral("異体字"), QStringLiteral("登録された異体字はありません。"));
  } else {
    if (info.finds.size() >= 2)
      rows += Row(QStringLiteral("異体字"), list(info.finds));
    if (!info.foundBy.empty())
      rows += Row(QStringLiteral("この字も指す字"),
                  list(info.foundBy) +
                      QStringLiteral("<br>（これらの字で検索するとこの字も探しますが、この字では探しません。"
                                     "別の字も表す字や、別の語でもある字です。）"));
  }
  // Only a group of two or more gets a group slot worth reporting; its posting status again has
  // three states, unknown while the index is closed.
  if (info.finds.size() >= 2) {
    rows += Row(QStringLiteral("異体字の検索"),
                QStringLiteral("「異体字の関連」で検索すると、上の異体字をまとめて字位置 %1 で探します（%2）。")
                    .arg(info.variantSlot)
                    .arg(!info.indexOpen           ? QStringLiteral("出現は不明")
                         : info.variantHasPostings ? QStringLiteral("出現あり")
                                                   : QStringLiteral("出現なし")));
  } else {
    rows += Row(QStringLiteral("異体字の検索"),
                QStringLiteral("「異体字の関連」で検索しても、この字だけを探します。"));
  }
  return QStringLiteral("<table cellspacing=4>") + rows + QStringLiteral("</table>");
}

// A text that parses whole as a code-point notation yields only that character. Otherwise
// whitespace and U+3000 are skipped, and the cap is checked before each push, so 12 characters
// give the first 10.
std::vector<char32_t> ReportCharacters(const QString& text) {
  const QString t = text.trimmed();
  if (auto cp = panel::ParseCodePoint(t)) return {*cp};
  std::vector<char32_t> out;
  for (uint c : t.toUcs4()) {
    if (QChar::isSpace(c) || c == 0x3000) continue;
    if (int(out.size()) == kMaxReportCharacters) break;
    out.push_back(char32_t(c));
  }
  return out;
}

// Trimmed first, so leading spaces are not taken; toUcs4 keeps a supplementary character whole;
// empty text gives 0.
char32_t FirstCharacter(const QString& text) {
  const QString t = text.trimmed();
  if (auto cp = panel::ParseCodePoint(t)) return *cp;
  const QList<uint> ucs = t.toUcs4();
  return ucs.isEmpty() ? 0 : char32_t(ucs.first());
}

CCharInfoDlg::CCharInfoDlg(const CIndex& index, const QString& indexName, const QString& characters,
                           QWidget* parent)
    : QDialog(parent), m_index(index), m_strIndexName(indexName) {
  setWindowTitle(QStringLiteral("文字情報"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  m_pGlyph = new QLabel(this);
  m_pGlyph->setObjectName(QStringLiteral("glyph"));
  // Starts at 64 pixels for a single glyph; ShowCharacter resizes it by how many characters are
  // shown.
  QFont big(QStringLiteral("Noto Serif CJK JP"));
  big.setPixelSize(64);
  m_pGlyph->setFont(big);
  m_pGlyph->setMinimumSize(96, 96);
  m_pGlyph->setAlignment(Qt::AlignCenter);
  // Plain text, so a typed "<" or "&" shows as itself in the glyph box.
  m_pGlyph->setTextFormat(Qt::PlainText);
  m_pGlyph->setFrameShape(QFrame::StyledPanel);
  top->addWidget(m_pGlyph);
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel(QStringLiteral("字（いくつでも）、または符号位置（例 U+20000）："), this));
  m_pField = new QLineEdit(this);
  m_pField->setObjectName(QStringLiteral("character"));
  side->addWidget(m_pField);
  auto* show = new QPushButton(QStringLiteral("表示"), this);
  // 表示 is the default button and the close and insert buttons are not auto-default, so Enter in
  // the dialog shows rather than closes or inserts.
  show->setAutoDefault(true);
  show->setDefault(true);
  side->addWidget(show, 0, Qt::AlignLeft);
  side->addStretch();
  top->addLayout(side, 1);
  layout->addLayout(top);
  m_pReport = new QTextBrowser(this);
  m_pReport->setObjectName(QStringLiteral("report"));
  m_pReport->setMinimumSize(460, 190);
  layout->addWidget(m_pReport);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
  buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
  m_btnInsert = buttons->addButton(QStringLiteral("検索語に入れる(&K)"), QDialogButtonBox::ActionRole);
  m_btnInsert->setAutoDefault(false);
  // Hidden until SetInsertHandler installs a handler.
  m_btnInsert->hide();
  connect(m_btnInsert, &QPushButton::clicked, this, [this] {
    // Hands the shown characters as one string, and only when a handler exists and something is
    // shown.
    if (m_insert && !m_shown.empty()) m_insert(QString::fromUcs4(m_shown.data(), qsizetype(m_shown.size())));
  });
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(show, &QPushButton::clicked, this, [this] { ShowCharacter(m_pField->text()); });
  connect(m_pField, &QLineEdit::returnPressed, this, [this] { ShowCharacter(m_pField->text()); });

  // Initial characters go through the same path as typed input, so the field and report agree.
  if (!characters.isEmpty()) {
    m_pField->setText(characters);
    ShowCharacter(m_pField->text());
  } else {
    m_pReport->setHtml(QStringLiteral("調べる字を入力して「表示」を押して下さい。"));
  }
}

void CCharInfoDlg::ShowCharacter(const QString& input) {
  // m_shown is replaced on every call, even when empty, so the insert button never hands stale
  // characters.
  m_shown = ReportCharacters(input);
  m_btnInsert->setEnabled(!m_shown.empty());
  if (m_shown.empty()) {
    m_pGlyph->clear();
    m_pReport->setHtml(QStringLiteral("字が入力されていません。"));
    return;
  }
  QFont glyphFont = m_pGlyph->font();
  // One character gets 64 px, two or three get 40 px, and four to ten get 24 px.
  glyphFont.setPixelSize(m_shown.size() == 1 ? 64 : m_shown.size() <= 3 ? 40 : 24);
  m_pGlyph->setFont(glyphFont);
  m_pGlyph->setText(QString::fromUcs4(m_shown.data(), qsizetype(m_shown.size())));
  const CUnihanReadings& unihan = CUnihanReadings::Installed();
  QString html;
  for (char32_t cp : m_shown) {
    const CharReadings readings = unihan.Of(cp);
    // Per-character headings are added only when several characters share the report.
    if (m_shown.size() > 1)
      html += QStringLiteral("<h3>%1　%2</h3>").arg(HtmlChar(cp), CodePointText(cp));
    html += CharacterReport(DescribeCharacter(m_index, cp), m_strIndexName, &readings);
  }
  // The note is added once after all reports when no readings are installed.
  if (unihan.IsEmpty())
    html += QStringLiteral("<p>読みと字義は、Unihan の読みのファイル（unicode-data）がないため出せません。</p>");
  m_pReport->setHtml(html);
}

// The report's HTML rendered as plain text.
QString CCharInfoDlg::ReportText() const { return m_pReport->toPlainText(); }

void CCharInfoDlg::SetInsertHandler(std::function<void(const QString&)> insert) {
  m_insert = std::move(insert);
  // Visibility follows whether a handler is set; enabling is left to ShowCharacter.
  m_btnInsert->setVisible(bool(m_insert));
}

}  // namespace tenseki::shell
