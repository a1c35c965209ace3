#include "shell/jsonlist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/qt/platform.h"

namespace tenseki::shell {

namespace {
constexpr qint64 kMaxFileBytes = 64ll << 20;  // far beyond any real list

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}
}  // namespace

JsonListStatus ReadJsonList(const QString& path, const QString& format, const QString& key,
                            const QString& notThisFormat, QJsonArray& out, QString* error) {
  out = QJsonArray();
  QFile file(path);
  if (!file.exists()) return JsonListStatus::Missing;
  if (!file.open(QIODevice::ReadOnly)) {
    SetError(error, file.errorString());
    return JsonListStatus::Unreadable;
  }
  if (file.size() > kMaxFileBytes) {
    SetError(error, QStringLiteral("file too large"));
    return JsonListStatus::Corrupt;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    SetError(error, file.errorString());
    return JsonListStatus::Unreadable;
  }
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError) {
    SetError(error, QStringLiteral("offset %1: %2").arg(parse.offset).arg(parse.errorString()));
    return JsonListStatus::Corrupt;
  }
  const QJsonObject root = doc.object();
  if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != format ||
      !root.value(key).isArray()) {
    SetError(error, notThisFormat);
    return JsonListStatus::Corrupt;
  }
  out = root.value(key).toArray();
  return JsonListStatus::Ok;
}

QString SetJsonListAside(const QString& path) {
  const QString target = path + QStringLiteral(".broken-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  return QFile::rename(path, target) ? target : QString();
}

bool PrepareJsonList(QWidget* parent, const QString& path, JsonListStatus status,
                     const QString& why, const QString& what) {
  switch (status) {
    case JsonListStatus::Ok:
    case JsonListStatus::Missing:
      return true;
    case JsonListStatus::Unreadable:
      platform::MessageBox(parent, QStringLiteral("%1のファイルを読めませんでした。\n%2\n%3")
                                       .arg(what, QDir::toNativeSeparators(path), why));
      return false;
    case JsonListStatus::Corrupt:
      break;
  }
  const QString aside = SetJsonListAside(path);
  if (aside.isEmpty()) {
    platform::MessageBox(
        parent, QStringLiteral("%1のファイルが壊れていて、別の名前で残すこともできませんでした。\n%2\n%3")
                    .arg(what, QDir::toNativeSeparators(path), why));
    return false;
  }
  platform::MessageBox(
      parent, QStringLiteral("%1のファイルが壊れていたため、次の名前で残し、新しい一覧を始めます。\n%2\n（%3）")
                  .arg(what, QDir::toNativeSeparators(aside), why));
  return true;
}

}  // namespace tenseki::shell
