// The citation format: kept in the user profile (Citation/Format), edited in
// CCitationFormatDlg with a preview. The dialog owns its controls.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tenseki::shell {
QString CitationFormat();  // the user's format, or the default one
void SetCitationFormat(const QString& format);  // an empty format restores the default
}  // namespace tenseki::shell

class CCitationFormatDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CCitationFormatDlg(QWidget* parent = nullptr);
  QPlainTextEdit* Editor() const { return m_editFormat; }
  QLabel* Preview() const { return m_stcPreview; }
  QPushButton* JapanesePreset() const { return m_btnJapanese; }
  QPushButton* WesternPreset() const { return m_btnWestern; }
  void accept() override;  // stores the format

 private:
  void UpdatePreview();
  QPlainTextEdit* m_editFormat = nullptr;
  QLabel* m_stcPreview = nullptr;
  QPushButton* m_btnJapanese = nullptr;
  QPushButton* m_btnWestern = nullptr;
};
