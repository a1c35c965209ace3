// CHtmlCtrl: the keyword field, a single-line field (input methods welcome) styled by "INPUT.HTM".
// Owned by its Qt parent, the panel.
#pragma once

#include <QLineEdit>
#include <QString>

class CHtmlCtrl : public QLineEdit {
  Q_OBJECT

 public:
  explicit CHtmlCtrl(QWidget* parent = nullptr);

  // Replaces the parent's child with this id (object name) by a new control at
  // its rectangle, taking over the id; null, creating nothing, when the parent
  // has no such child.
  static CHtmlCtrl* CreateFromStatic(int id, QWidget* parent);

  // Loads the page (a resource name such as "input.htm"): its text input's
  // name, placeholder and style give the field its look. False when the page
  // is missing or holds no text input.
  bool LoadFromResource(const QString& name);
  bool HasDocument() const { return m_bDocument; }
  const QString& FieldName() const { return m_strFieldName; }

  // Reading the keyword when a search starts.
  enum class Read { NoDocument, Absent, Value };
  // Value: the text typed, with every U+3000 turned into U+0020. Absent while
  // an input-method composition is still open (the text is not settled yet).
  Read ReadValue(QString& value) const;

 protected:
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool m_bDocument = false;
  bool m_bComposing = false;
  QString m_strFieldName;
};
