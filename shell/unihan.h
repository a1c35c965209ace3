// Readings and meanings of CJK characters from Unihan's readings file (installed
// with unicode-data): Japanese on and kun, Mandarin, and the English definition.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace tenseki::shell {

struct CharReadings {
  QString on;          // 音読み in katakana (kJapaneseOn)
  QString kun;         // 訓読み in hiragana (kJapaneseKun)
  QString mandarin;    // pinyin (kMandarin)
  QString definition;  // English (kDefinition)
  bool IsEmpty() const { return on.isEmpty() && kun.isEmpty() && mandarin.isEmpty() && definition.isEmpty(); }
};

// Romanized Japanese as Unihan spells it ("GAKU", "MANABU") in kana: katakana
// when katakana is true, else hiragana; readings apart by "、". Letters that make
// no kana stay as they are.
QString RomajiToKana(const QString& romaji, bool katakana);

class CUnihanReadings {
 public:
  // Reads the fields above from the text of Unihan_Readings.txt.
  void Parse(const QByteArray& text);
  CharReadings Of(char32_t cp) const { return m_readings.value(cp); }
  bool IsEmpty() const { return m_readings.isEmpty(); }

  // The installed file, read once on first use (Unihan_Readings.txt, else the
  // .bz2 through bzcat); empty when it is not there.
  static const CUnihanReadings& Installed();
  static QStringList InstalledPaths();  // where it is looked for, in order

 private:
  QHash<char32_t, CharReadings> m_readings;
};

}  // namespace tenseki::shell
