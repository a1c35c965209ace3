// CPreferencesDlg (設定): the reader's settings in one dialog: the reading view's
// typeface, size, theme and vertical text, the citation format, and the search
// options kept in the profile. OK applies and keeps them; the dialog owns its controls.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "shell/readingstyle.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace tenseki::shell {

// The search settings of the profile (section "Search").
struct SearchPreferences {
  bool variantsAtStart = true;     // 異体字の関連 checked when the reader starts
  bool noCrossPunctuation = true;  // 句読点をまたがない
  bool withinPiece = false;        // 同じ作品内
  int rowsPerPage = 100;           // rows per page of the result list

  static constexpr int kMinRows = 20;
  static constexpr int kMaxRows = 1000;
  static SearchPreferences Load();  // values out of range fall back to the defaults
  void Save() const;
  bool operator==(const SearchPreferences&) const = default;
};

class CPreferencesDlg : public QDialog {
  Q_OBJECT

 public:
  CPreferencesDlg(const ReadingStyle& style, QWidget* parent = nullptr);

  // The style chosen (the zoom kept as it was); the search settings and the
  // citation format are stored by accept().
  ReadingStyle Style() const;
  SearchPreferences Search() const;
  QString CitationFormatText() const;
  void accept() override;

  QComboBox* Typeface() const { return m_cmbTypeface; }
  QFontComboBox* Family() const { return m_cmbFamily; }
  QSpinBox* Size() const { return m_spinSize; }
  QRadioButton* Dark() const { return m_radDark; }
  QCheckBox* Vertical() const { return m_chkVertical; }
  QPlainTextEdit* Citation() const { return m_editCitation; }
  QCheckBox* VariantsAtStart() const { return m_chkVariants; }
  QCheckBox* NoCrossPunctuation() const { return m_chkPunctuation; }
  QCheckBox* WithinPiece() const { return m_chkPiece; }
  QSpinBox* Rows() const { return m_spinRows; }

 private:
  ReadingStyle m_style;
  QComboBox* m_cmbTypeface = nullptr;  // ゴシック体, 明朝体, or the family below
  QFontComboBox* m_cmbFamily = nullptr;
  QSpinBox* m_spinSize = nullptr;
  QRadioButton* m_radLight = nullptr;
  QRadioButton* m_radDark = nullptr;
  QCheckBox* m_chkVertical = nullptr;
  QPlainTextEdit* m_editCitation = nullptr;
  QCheckBox* m_chkVariants = nullptr;
  QCheckBox* m_chkPunctuation = nullptr;
  QCheckBox* m_chkPiece = nullptr;
  QSpinBox* m_spinRows = nullptr;
};

}  // namespace tenseki::shell
