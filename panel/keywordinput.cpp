/*
 * Text helpers for rare characters in the keyword field. They turn "U+XXXX" notation into
 * characters and filter a selection down to the characters fit for a keyword. Two functions act on
 * the panel's field: one inserts text at the cursor, the other expands notation in place. Both use
 * ReadValue only as a gate.
 */
#include "panel/keywordinput.h"

#include <QRegularExpression>
#include <QTabWidget>

#include "panel/htmlctrl.h"
#include "panel/leftform.h"

namespace tenseki::panel {

namespace {
const QRegularExpression& Notation() {
  // Greedy: "U+30421" reads as five digits, not as four digits followed by "1".
  static const QRegularExpression re(QStringLiteral("[Uu]\\+([0-9A-Fa-f]{4,6})"));
  return re;
}

bool IsCharacter(char32_t cp) {
  // Rejects C0 controls, DEL and the C1 range, surrogates, and anything past U+10FFFF.
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  return cp <= 0x10FFFF;
}
}  // namespace

std::optional<char32_t> ParseCodePoint(const QString& notation) {
  QRegularExpressionMatch m =
      Notation().match(notation.trimmed(), 0, QRegularExpression::NormalMatch,
                       QRegularExpression::AnchorAtOffsetMatchOption);
  // The match must cover the whole trimmed string, so trailing text such as "U+3042x" is refused.
  if (!m.hasMatch() || m.capturedLength(0) != notation.trimmed().size()) return std::nullopt;
  bool ok = false;
  const char32_t cp = m.captured(1).toUInt(&ok, 16);
  if (!ok || !IsCharacter(cp)) return std::nullopt;
  return cp;
}

QString ExpandCodePoints(const QString& text) {
  QString out;
  qsizetype at = 0;
  for (auto it = Notation().globalMatch(text); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    out += text.mid(at, m.capturedStart(0) - at);
    if (auto cp = ParseCodePoint(m.captured(0)))
      out += QString::fromUcs4(&*cp, 1);
    else
      out += m.captured(0);
    at = m.capturedEnd(0);
  }
  return out + text.mid(at);
}

QString KeywordCharacters(const QString& selection, int maxChars) {
  QString out;
  int count = 0;
  for (char32_t cp : selection.toUcs4()) {
    if (count >= maxChars) break;
    // Only kept characters count toward maxChars, so skipped spaces and ASCII do not use up the
    // limit.
    if (cp < 0x80 || !IsCharacter(cp) || QChar::isSpace(cp) || cp == 0x3000) continue;
    out += QString::fromUcs4(&cp, 1);
    ++count;
  }
  return out;
}

bool InsertIntoKeywordField(CLeftForm* panel, const QString& text) {
  CHtmlCtrl* field = panel ? panel->KeywordField() : nullptr;
  if (!field || text.isEmpty()) return false;
  panel->ShowSearchTab();
  // QLineEdit::insert replaces any selected text.
  field->insert(text);
  field->setFocus(Qt::OtherFocusReason);
  return true;
}

bool ExpandCodePointsInField(CLeftForm* panel) {
  CHtmlCtrl* field = panel ? panel->KeywordField() : nullptr;
  if (!field) return false;
  QString value;
  // The value read is not used; the call only refuses when no page is loaded or a composition is
  // open.
  if (field->ReadValue(value) != CHtmlCtrl::Read::Value) return false;
  const QString expanded = ExpandCodePoints(field->text());
  // When nothing changed, setText is skipped.
  if (expanded == field->text()) return false;
  field->setText(expanded);
  return true;
}

}  // namespace tenseki::panel
