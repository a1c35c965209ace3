// Character information (文字情報): code point, index slot, posting list and variant groups
// of one character in the open index; the dialog borrows the index and must not outlive it.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class CIndex;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace tenseki::shell {

struct CharacterInfo {
  char32_t codePoint = 0;
  int32_t slot = -1;  // CharSlot: -1 when the index has no place for the character
  bool indexOpen = false;
  bool hasPostings = false;  // the open index holds a posting list at slot
  int32_t variantSlot = -1;  // the group slot a variant search uses; -1 none
  bool variantHasPostings = false;
  // With variants on, a search for the character finds these (itself included;
  // empty when it has no variants) ...
  std::vector<uint32_t> finds;
  // ... and a search for these finds it, while it does not find them (a form
  // that stands for several characters, such as 云 for 雲 and 云).
  std::vector<uint32_t> foundBy;
};

CharacterInfo DescribeCharacter(const CIndex& index, char32_t cp);

struct CharReadings;
// The report the dialog shows, as HTML; indexName names the open index (全文 ...).
// With readings, the character's readings and meaning come first.
QString CharacterReport(const CharacterInfo& info, const QString& indexName,
                        const CharReadings* readings = nullptr);

// The characters a report is asked for: the one a code-point notation names, else
// every character of text but spaces, at most kMaxCharacters.
inline constexpr int kMaxReportCharacters = 10;
std::vector<char32_t> ReportCharacters(const QString& text);

// The first character of text (a supplementary one whole), or of the character a
// code-point notation names; 0 when there is none.
char32_t FirstCharacter(const QString& text);

class CCharInfoDlg : public QDialog {
  Q_OBJECT

 public:
  // Shows characters (when not empty) at once, each with its readings; the user
  // can type other characters or a code point ("U+20000") into the field.
  CCharInfoDlg(const CIndex& index, const QString& indexName, const QString& characters,
               QWidget* parent = nullptr);

  void ShowCharacter(const QString& input);
  QString ReportText() const;  // the report as plain text
  QLineEdit* Field() const { return m_pField; }
  // Shows the button "検索語に入れる", which hands the characters shown to insert.
  void SetInsertHandler(std::function<void(const QString&)> insert);
  QPushButton* InsertButton() const { return m_btnInsert; }

 private:
  const CIndex& m_index;
  QString m_strIndexName;
  QLineEdit* m_pField = nullptr;
  QLabel* m_pGlyph = nullptr;
  QTextBrowser* m_pReport = nullptr;
  QPushButton* m_btnInsert = nullptr;
  std::function<void(const QString&)> m_insert;
  std::vector<char32_t> m_shown;  // the characters the report is about
};

}  // namespace tenseki::shell
