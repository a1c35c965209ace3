// CViewForms: the reader's choice of character forms and punctuation, applied to
// the text between the tags of a page as it is written; tags and attributes pass unchanged.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <string>

namespace opencc {
class SimpleConverter;
}

enum class ViewForm : int {
  Stored = 0,       // 原文のまま
  Traditional = 1,  // 繁体字 (OpenCC s2t)
  Japanese = 2,     // 日本の字体 (s2t, then t2jp)
};

class CViewForms {
 public:
  CViewForms();
  ~CViewForms();
  CViewForms(const CViewForms&) = delete;
  CViewForms& operator=(const CViewForms&) = delete;

  void SetForm(ViewForm form) { m_form = form; }
  ViewForm Form() const { return m_form; }
  void SetPunctuation(bool shown) { m_bPunctuation = shown; }
  bool Punctuation() const { return m_bPunctuation; }
  // Stored forms with punctuation: pages are written byte for byte as composed.
  bool IsIdentity() const { return m_form == ViewForm::Stored && m_bPunctuation; }

  // False when the conversion tables of `form` cannot be loaded; `why` says why.
  bool Available(ViewForm form, QString* why = nullptr) const;

  // The page with every text run converted (runs that are not valid UTF-8 and
  // the contents of script and style elements are left as they are).
  QByteArray Apply(const QByteArray& page) const;
  // One text run, as Apply converts it.
  QString ConvertText(const QString& text) const;
  static bool IsPunctuation(char32_t c);

 private:
  // The converter of an OpenCC configuration, loaded once; null when it fails.
  const opencc::SimpleConverter* Converter(const std::string& config) const;
  std::string ConvertRun(const std::string& run) const;

  ViewForm m_form = ViewForm::Stored;
  bool m_bPunctuation = true;
  mutable std::map<std::string, std::unique_ptr<opencc::SimpleConverter>> m_converters;
  mutable std::map<std::string, QString> m_failures;  // configuration -> reason
};
