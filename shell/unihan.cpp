/*
 * Turns the romanized Japanese readings of the Unihan readings file into kana and builds a table
 * of readings per code point. Parse walks the text line by line and keeps four fields. On readings
 * go through RomajiToKana to katakana and kun readings to hiragana. RomajiToKana splits a value at
 * spaces and converts each word with OneReading. Installed fills the table once per process from
 * the first known path that yields entries.
 */
#include "shell/unihan.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tenseki::shell {

namespace {
// Kana of the Hepburn syllables Unihan uses, longest spellings first at each point.
struct Syllable {
  const char* roman;
  const char16_t* kana;  // hiragana
};
const Syllable kSyllables[] = {
    {"KYA", u"きゃ"}, {"KYU", u"きゅ"}, {"KYO", u"きょ"}, {"SHA", u"しゃ"}, {"SHU", u"しゅ"},
    {"SHO", u"しょ"}, {"CHA", u"ちゃ"}, {"CHU", u"ちゅ"}, {"CHO", u"ちょ"}, {"NYA", u"にゃ"},
    {"NYU", u"にゅ"}, {"NYO", u"にょ"}, {"HYA", u"ひゃ"}, {"HYU", u"ひゅ"}, {"HYO", u"ひょ"},
    {"MYA", u"みゃ"}, {"MYU", u"みゅ"}, {"MYO", u"みょ"}, {"RYA", u"りゃ"}, {"RYU", u"りゅ"},
    {"RYO", u"りょ"}, {"GYA", u"ぎゃ"}, {"GYU", u"ぎゅ"}, {"GYO", u"ぎょ"}, {"JYA", u"じゃ"},
    {"JYU", u"じゅ"}, {"JYO", u"じょ"}, {"BYA", u"びゃ"}, {"BYU", u"びゅ"}, {"BYO", u"びょ"},
    {"PYA", u"ぴゃ"}, {"PYU", u"ぴゅ"}, {"PYO", u"ぴょ"}, {"SHI", u"し"},   {"CHI", u"ち"},
    {"TSU", u"つ"},   {"JA", u"じゃ"},  {"JU", u"じゅ"},  {"JO", u"じょ"},  {"JI", u"じ"},
    {"KA", u"か"},    {"KI", u"き"},    {"KU", u"く"},    {"KE", u"け"},    {"KO", u"こ"},
    {"SA", u"さ"},    {"SU", u"す"},    {"SE", u"せ"},    {"SO", u"そ"},    {"TA", u"た"},
    {"TE", u"て"},    {"TO", u"と"},    {"NA", u"な"},    {"NI", u"に"},    {"NU", u"ぬ"},
    {"NE", u"ね"},    {"NO", u"の"},    {"HA", u"は"},    {"HI", u"ひ"},    {"FU", u"ふ"},
    {"HE", u"へ"},    {"HO", u"ほ"},    {"MA", u"ま"},    {"MI", u"み"},    {"MU", u"む"},
    {"ME", u"め"},    {"MO", u"も"},    {"YA", u"や"},    {"YU", u"ゆ"},    {"YO", u"よ"},
    {"RA", u"ら"},    {"RI", u"り"},    {"RU", u"る"},    {"RE", u"れ"},    {"RO", u"ろ"},
    {"WA", u"わ"},    {"WO", u"を"},    {"GA", u"が"},    {"GI", u"ぎ"},    {"GU", u"ぐ"},
    {"GE", u"げ"},    {"GO", u"ご"},    {"ZA", u"ざ"},    {"ZU", u"ず"},    {"ZE", u"ぜ"},
    {"ZO", u"ぞ"},    {"DA", u"だ"},    {"DE", u"で"},    {"DO", u"ど"},    {"BA", u"ば"},
    {"BI", u"び"},    {"BU", u"ぶ"},    {"BE", u"べ"},    {"BO", u"ぼ"},    {"PA", u"ぱ"},
    {"PI", u"ぴ"},    {"PU", u"ぷ"},    {"PE", u"ぺ"},    {"PO", u"ぽ"},    {"A", u"あ"},
    {"I", u"い"},     {"U", u"う"},     {"E", u"え"},     {"O", u"お"},
};

// Example: "GAKKOU" gives GA→が, then a doubled K gives っ, then KO→こ and U→う, so the result is
// がっこう. "KAN" gives か plus ん for the final N.
QString OneReading(const QString& word, bool katakana) {
  const QString w = word.toUpper();
  QString out;
  int i = 0;
  while (i < w.size()) {
    const QChar c = w[i];
    // A doubled consonant is a small tsu; n before a consonant or at the end is ん.
    if (i + 1 < w.size() && c == w[i + 1] && c.isLetter() && !QStringLiteral("AEIOUN").contains(c)) {
      out += QChar(0x3063);
      ++i;
      continue;
    }
    // N before Y falls through to the table, so NYA, NYU and NYO match. N before a vowel reaches
    // NA to NO.
    if (c == QLatin1Char('N') &&
        (i + 1 == w.size() || !QStringLiteral("AEIOUY").contains(w[i + 1]))) {
      out += QChar(0x3093);
      ++i;
      continue;
    }
    bool matched = false;
    for (const Syllable& s : kSyllables) {
      const QLatin1String roman(s.roman);
      if (w.mid(i, roman.size()) == roman) {
        out += QString::fromUtf16(s.kana);
        i += int(roman.size());
        matched = true;
        break;
      }
    }
    // A character that matches nothing is copied upper-cased, such as a lone consonant, a digit or
    // punctuation. Every branch advances i, so the loop always ends.
    if (!matched) out += w[i++];
  }
  // In Unicode, the hiragana block from small a to small ke lies 0x60 below its katakana. Every
  // kana made above, ん and っ included, falls in that range; copied letters do not.
  if (katakana)
    for (QChar& k : out)
      if (k.unicode() >= 0x3041 && k.unicode() <= 0x3096) k = QChar(k.unicode() + 0x60);
  return out;
}
}  // namespace

QString RomajiToKana(const QString& romaji, bool katakana) {
  QStringList readings;
  // Runs of spaces make no empty readings, and an empty value gives an empty string.
  for (const QString& word : romaji.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    readings << OneReading(word, katakana);
  return readings.join(QStringLiteral("、"));
}

// Lines have the form U+hex, tab, field, tab, value; comment and blank lines fail the U+ test. A
// value such as "GAKU KOU" for kJapaneseOn becomes "ガク、コウ". A later line for the same code point
// and field overwrites the earlier one. A last line without a newline is still read, because end
// falls back to the text size.
void CUnihanReadings::Parse(const QByteArray& text) {
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const QByteArray line = text.mid(start, end - start);
    start = end + 1;
    if (!line.startsWith("U+")) continue;
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() < 3) continue;
    bool ok = false;
    const char32_t cp = char32_t(parts[0].mid(2).toUInt(&ok, 16));
    if (!ok) continue;
    const QByteArray& field = parts[1];
    // trimmed also drops a carriage return left at the end of CRLF lines.
    const QString value = QString::fromUtf8(parts[2]).trimmed();
    if (field == "kJapaneseOn")
      m_readings[cp].on = RomajiToKana(value, true);
    else if (field == "kJapaneseKun")
      m_readings[cp].kun = RomajiToKana(value, false);
    else if (field == "kMandarin")
      m_readings[cp].mandarin = value;
    else if (field == "kDefinition")
      m_readings[cp].definition = value;
  }
}

QStringList CUnihanReadings::InstalledPaths() {
  return {QStringLiteral("/usr/share/unicode/Unihan_Readings.txt"),
          QStringLiteral("/usr/share/unicode/Unihan_Readings.txt.bz2"),
          QStringLiteral("/usr/share/unicode-data/Unihan_Readings.txt")};
}

// The static is built on the first call only. A path that is missing, unreadable, fails bzcat
// within 30 s or parses to nothing moves on to the next. If none works, the table stays empty for
// the life of the process.
const CUnihanReadings& CUnihanReadings::Installed() {
  static const CUnihanReadings readings = [] {
    CUnihanReadings r;
    for (const QString& path : InstalledPaths()) {
      if (!QFileInfo(path).isFile()) continue;
      QByteArray text;
      if (path.endsWith(QLatin1String(".bz2"))) {
        QProcess bzcat;
        bzcat.start(QStringLiteral("bzcat"), {path});
        if (bzcat.waitForFinished(30000) && bzcat.exitCode() == 0) text = bzcat.readAllStandardOutput();
      } else {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) text = f.readAll();
      }
      r.Parse(text);
      if (!r.IsEmpty()) break;
    }
    return r;
  }();
  return readings;
}

}  // namespace tenseki::shell
