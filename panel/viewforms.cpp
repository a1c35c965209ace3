/*
 * Converts the text between HTML tags to another set of character forms through OpenCC, and can
 * drop punctuation, while tags, comments and script or style contents are copied byte for byte.
 * Apply cuts the page into tags and text runs and hands each run to ConvertText. ConvertText
 * passes the run through the configurations Chain lists for the current form, then filters
 * punctuation. Converter caches each configuration's converter or failure reason, and Available
 * and ConvertRun share that cache.
 */
#include "panel/viewforms.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

#ifdef TENSEKI_HAVE_OPENCC
#include <opencc/opencc.h>
#endif

namespace {
// OpenCC configurations, by name first (OpenCC's own data folder), then by path.
constexpr const char* kDataFolder = "/usr/share/opencc/";

// The OpenCC configurations a form is converted through, in order.
std::vector<const char*> Chain(ViewForm form) {
  // Stored needs no configuration, so its empty chain makes ConvertRun return the run unchanged
  // and Available return true.
  switch (form) {
    case ViewForm::Traditional:
      return {"s2t.json"};
    case ViewForm::Japanese:
      return {"s2t.json", "t2jp.json"};
    case ViewForm::Stored:
      break;
  }
  return {};
}

// Only the page byte is lowered, so word must be given in lower case; running past the end of
// bytes counts as no match.
bool StartsWithNoCase(const QByteArray& bytes, qsizetype at, const char* word) {
  for (qsizetype k = 0; word[k]; ++k)
    if (at + k >= bytes.size() || QChar::toLower(uchar(bytes[at + k])) != uchar(word[k])) return false;
  return true;
}

// The end of the tag or comment that starts at `at` (one past '>'); quoted
// attribute values may hold '>'.
qsizetype TagEnd(const QByteArray& page, qsizetype at) {
  if (StartsWithNoCase(page, at, "<!--")) {
    const qsizetype end = page.indexOf("-->", at + 4);
    return end < 0 ? page.size() : end + 3;
  }
  // quote holds the open quote character, or 0; a '>' inside a quoted value, as in <a
  // title="a>b">, does not end the tag.
  char quote = 0;
  for (qsizetype i = at + 1; i < page.size(); ++i) {
    const char c = page[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return page.size();
}
}  // namespace

CViewForms::CViewForms() = default;
CViewForms::~CViewForms() = default;

bool CViewForms::IsPunctuation(char32_t c) {
  switch (c) {
    case U'。': case U'，': case U'、': case U'；': case U'：': case U'？': case U'！':
    case U'「': case U'」': case U'『': case U'』': case U'（': case U'）': case U'《':
    case U'》': case U'〈': case U'〉': case U'…': case U'—': case U'“': case U'”':
    case U'‘': case U'’': case U'．': case U'﹁': case U'﹂': case U'﹃': case U'﹄':
    case U'【': case U'】': case U'〖': case U'〗': case U'｛': case U'｝': case U'［':
    case U'］': case U'〝': case U'〟': case U'―': case U'⋯':
    case U',': case U'?': case U'!': case U'(': case U')': case U'[': case U']':
      return true;
    default:
      return false;
  }
}

const opencc::SimpleConverter* CViewForms::Converter(const std::string& config) const {
#ifdef TENSEKI_HAVE_OPENCC
  if (auto it = m_converters.find(config); it != m_converters.end()) return it->second.get();
  if (m_failures.count(config)) return nullptr;
  QString why;
  // A bare name is tried first, then the same name under kDataFolder; the first to construct is
  // cached, and after two failures the last exception's text is kept.
  for (const std::string& name : {config, std::string(kDataFolder) + config}) {
    try {
      auto converter = std::make_unique<opencc::SimpleConverter>(name);
      return m_converters.emplace(config, std::move(converter)).first->second.get();
    } catch (const std::exception& e) {
      why = QString::fromLocal8Bit(e.what());
    }
  }
  m_failures[config] = why;
#else
  m_failures[config] = QStringLiteral("OpenCC なしで作られています");
#endif
  return nullptr;
}

bool CViewForms::Available(ViewForm form, QString* why) const {
  for (const char* config : Chain(form))
    if (!Converter(config)) {
      // For Japanese with t2jp.json missing, why becomes the name, a full-width colon and the
      // reason Converter has just stored.
      if (why) *why = QString::fromLatin1(config) + QStringLiteral("：") + m_failures[config];
      return false;
    }
  return true;
}

std::string CViewForms::ConvertRun(const std::string& run) const {
  std::string text = run;
#ifdef TENSEKI_HAVE_OPENCC
  // Pure ASCII text has nothing to convert, so it skips the converters.
  if (std::all_of(run.begin(), run.end(), [](char c) { return uchar(c) < 0x80; })) return run;
  for (const char* config : Chain(m_form)) {
    const opencc::SimpleConverter* converter = Converter(config);
    if (!converter) break;  // tables missing: the forms stay as stored
    try {
      text = converter->Convert(text);
    } catch (const std::exception&) {
      // A converter that throws partway through the chain gives back the original run, not a
      // half-converted one.
      return run;
    }
  }
#endif
  return text;
}

QString CViewForms::ConvertText(const QString& text) const {
  QString out = m_form == ViewForm::Stored
                    ? text
                    : QString::fromStdString(ConvertRun(text.toStdString()));
  if (!m_bPunctuation) {
    QString kept;
    kept.reserve(out.size());
    // This works on code points, so characters outside the BMP are never split.
    for (char32_t c : out.toUcs4())
      if (!IsPunctuation(c)) kept.append(QString::fromUcs4(&c, 1));
    out = kept;
  }
  return out;
}

QByteArray CViewForms::Apply(const QByteArray& page) const {
  if (IsIdentity()) return page;
  QByteArray out;
  out.reserve(page.size() + page.size() / 8);
  qsizetype i = 0;
  while (i < page.size()) {
    if (page[i] == '<') {
      const qsizetype end = TagEnd(page, i);
      // Only the opening tag is checked; after <script or <style, the text up to the first closing
      // script or style tag is copied raw.
      const bool raw = StartsWithNoCase(page, i, "<script") || StartsWithNoCase(page, i, "<style");
      out.append(page.constData() + i, end - i);
      i = end;
      if (raw) {
        // Up to the closing tag, unchanged.
        qsizetype stop = i;
        while (stop < page.size() && !StartsWithNoCase(page, stop, "</script") &&
               !StartsWithNoCase(page, stop, "</style"))
          ++stop;
        out.append(page.constData() + i, stop - i);
        i = stop;
      }
      continue;
    }
    qsizetype next = page.indexOf('<', i);
    if (next < 0) next = page.size();
    // Each text run is decoded on its own; a run with an invalid UTF-8 byte is copied unchanged
    // instead of converted.
    const QByteArray run = page.mid(i, next - i);
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(run);
    if (decode.hasError())
      out.append(run);
    else
      out.append(ConvertText(text).toUtf8());
    i = next;
  }
  return out;
}
