/*
 * Single-line keyword field whose look comes from a bundled HTML page. LoadFromResource takes the
 * last text input in the page, keeps its name and placeholder, and styles the field from its style
 * attribute. Only declarations a line edit can use are kept. While an input-method composition is
 * open, ReadValue withholds the text. The inputMethodEvent and focusOutEvent overrides keep that
 * composition flag current.
 */
#include "panel/htmlctrl.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Attributes of one tag, names lower-cased.
QHash<QString, QString> Attributes(const QString& tag) {
  // Matches name=value pairs whose value is double-quoted, single-quoted or bare up to white space
  // or '>'. The tag name has no '=', so it never matches.
  static const QRegularExpression re(
      QStringLiteral(R"re(([A-Za-z-]+)\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+)))re"));
  QHash<QString, QString> out;
  for (auto it = re.globalMatch(tag); it.hasNext();) {
    auto m = it.next();
    QString value = m.captured(3);
    if (value.isEmpty()) value = m.captured(4);
    if (value.isEmpty()) value = m.captured(5);
    // A repeated name overwrites the earlier one, so the last occurrence wins.
    out.insert(m.captured(1).toLower(), value);
  }
  return out;
}

// The CSS declarations of a style attribute that a text field can take.
QString FieldStyle(const QString& style) {
  static const QStringList kept = {QStringLiteral("font-family"), QStringLiteral("font-size"),
                                   QStringLiteral("color"),       QStringLiteral("background-color"),
                                   QStringLiteral("padding"),     QStringLiteral("border"),
                                   QStringLiteral("border-radius")};
  QStringList out;
  // Declarations without a colon and properties outside the list are dropped; names are
  // lower-cased and values kept as written.
  for (const QString& decl : style.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    int colon = decl.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    QString name = decl.left(colon).trimmed().toLower();
    QString value = decl.mid(colon + 1).trimmed();
    if (!kept.contains(name)) continue;
    if (name == QLatin1String("font-family")) {
      QStringList families;
      for (const QString& f : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        families << QLatin1Char('"') + f.trimmed().remove(QLatin1Char('"')) + QLatin1Char('"');
      value = families.join(QLatin1String(", "));
    }
    out << name + QStringLiteral(": ") + value;
  }
  return out.join(QLatin1String("; "));
}
}  // namespace

CHtmlCtrl::CHtmlCtrl(QWidget* parent) : QLineEdit(parent) {
  setAttribute(Qt::WA_InputMethodEnabled, true);
}

CHtmlCtrl* CHtmlCtrl::CreateFromStatic(int id, QWidget* parent) {
  if (!parent) return nullptr;
  QString name = QString::number(id);
  // Only direct children are searched, by the decimal id as object name.
  QWidget* placeholder = parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
  if (!placeholder) return nullptr;
  QRect rect = placeholder->geometry();
  // The placeholder goes before the new control is made, and the new control takes over its name
  // and rectangle.
  delete placeholder;
  auto* ctrl = new CHtmlCtrl(parent);
  ctrl->setObjectName(name);
  ctrl->setProperty("ctrlId", id);
  ctrl->setGeometry(rect);
  // A child added to a parent that is already visible stays hidden until shown.
  ctrl->show();
  return ctrl;
}

bool CHtmlCtrl::LoadFromResource(const QString& name) {
  // Resource names are lower-cased, so "INPUT.HTM" and "input.htm" load the same page.
  QFile file(QStringLiteral(":/panel/") + name.toLower());
  if (!file.open(QIODevice::ReadOnly)) return false;
  QString page = QString::fromUtf8(file.readAll());

  static const QRegularExpression inputTag(QStringLiteral("<input\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
  QString field;
  for (auto it = inputTag.globalMatch(page); it.hasNext();) {
    QString tag = it.next().captured(0);
    // An input with no type attribute counts as a text input.
    QString type = Attributes(tag).value(QStringLiteral("type"), QStringLiteral("text")).toLower();
    if (type == QLatin1String("text")) field = tag;  // the last text input wins
  }
  if (field.isEmpty()) return false;

  auto attrs = Attributes(field);
  m_strFieldName = attrs.value(QStringLiteral("name"));
  setPlaceholderText(attrs.value(QStringLiteral("placeholder")));
  QString css = FieldStyle(attrs.value(QStringLiteral("style")));
  // The class-name selector applies the declarations to this control only.
  setStyleSheet(QStringLiteral("CHtmlCtrl { %1 }").arg(css));
  // Set only on success, so a failed load leaves the earlier state as it was.
  m_bDocument = true;
  return true;
}

CHtmlCtrl::Read CHtmlCtrl::ReadValue(QString& value) const {
  // value is left untouched unless Value is returned.
  if (!m_bDocument) return Read::NoDocument;
  if (m_bComposing) return Read::Absent;
  value = text();
  value.replace(QChar(0x3000), QChar(0x0020));
  return Read::Value;
}

void CHtmlCtrl::inputMethodEvent(QInputMethodEvent* event) {
  // A commit comes with an empty preedit string, which ends the composing state.
  m_bComposing = !event->preeditString().isEmpty();
  QLineEdit::inputMethodEvent(event);
}

void CHtmlCtrl::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);  // commits an open composition
  // Cleared after the base class has handled the focus loss, so the committed text counts as
  // settled.
  m_bComposing = false;
}
