/*
 * Decides whether a folder holds an openable data set and describes collections for the reader.
 * CheckDataSet checks the files, then probe-opens the index and reads the catalogue. Folder
 * picking goes through a replaceable picker, and the recent list lives in the profile. ReadFigures
 * and CountCharacters collect the figures that FiguresText lays out, with CountCharacters reading
 * every page and able to stop midway.
 */
#include "shell/collection.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include "core/filelist.h"
#include "core/index.h"
#include "core/writer.h"
#include "platform/os/message.h"
#include "platform/qt/platform.h"

namespace tenseki::shell {

namespace {
const QString kRecentKey = QStringLiteral("Collections/Recent");

// The files without which the reader cannot show or search anything.
const char* const kRequiredFiles[] = {"Index-fl.h", "Index-fl.cnt", "Index-idx.h", "Index-idx.m",
                                      "kvr.dir"};
// Every file of a data set, for its size on disk.
const char* const kDataSetFiles[] = {
    "Index-fl.h",          "Index-fl.cnt",        "Index-idx.h",      "Index-idx.m",
    "Index_content-idx.h", "Index_content-idx.m", "Index_desc-idx.h", "Index_desc-idx.m",
    "yitizi.txt",          "kvr.dir",             "Back.gif",         "Index-idx.pairs",
    "Index_content-idx.pairs", "Index_desc-idx.pairs"};

// Empty by default, so PickFolder falls back to the real dialog until a test installs a picker.
FolderPicker& Picker() {
  static FolderPicker picker;
  return picker;
}

QString Cannot(const QString& folder, const QString& why) {
  return QStringLiteral("コレクションを開けませんでした。\n%1\n%2").arg(QDir::toNativeSeparators(folder), why);
}
}  // namespace

// Checks in order: the folder exists, it is a folder, the required files are present, then
// readable, then the index opens, then the catalogue reads. Missing files are reported before
// unreadable ones, and success is the empty string.
QString CheckDataSet(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.exists()) return Cannot(folder, QStringLiteral("フォルダーがありません。"));
  if (!info.isDir()) return Cannot(folder, QStringLiteral("フォルダーではありません。"));
  QStringList missing, unreadable;
  for (const char* name : kRequiredFiles) {
    const QFileInfo file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.exists())
      missing += QLatin1String(name);
    else if (!file.isFile() || !file.isReadable())
      unreadable += QLatin1String(name);
  }
  if (!missing.isEmpty())
    return Cannot(folder, QStringLiteral("データセットのファイルがありません：%1").arg(missing.join(QStringLiteral("、"))));
  if (!unreadable.isEmpty())
    return Cannot(folder, QStringLiteral("読めないファイルがあります：%1").arg(unreadable.join(QStringLiteral("、"))));
  // The headers as the panel reads them; the core's own box is kept back, the
  // reason goes into ours.
  const std::string dir = QFile::encodeName(folder).toStdString();
  // The core's message handler is silenced during the probe and restored right after, with no
  // return in between, so its error goes only into our message.
  platform::SetMessageHandler([](std::string_view) {});
  CIndex probe;
  const bool opened = probe.Open(dir, "Index", INDEX_WHOLE);
  const QString why = QString::fromStdString(probe.LastError());
  probe.Close();
  platform::InstallCoreMessageHandler();
  // Falls back to a generic reason when the index gives no error text.
  if (!opened) return Cannot(folder, why.isEmpty() ? QStringLiteral("索引を読めません。") : why);
  std::vector<CatalogueEntry> entries;
  const CatalogueStatus status = ReadCatalogue(dir + "/kvr.dir", entries, kMaxCatalogueEntries);
  // Only a missing or unreadable catalogue rejects the folder; other statuses pass.
  if (status == CatalogueStatus::Missing || status == CatalogueStatus::ReadError)
    return Cannot(folder, QStringLiteral("目録ファイル kvr.dir を読めません。"));
  return QString();
}

QString PickFolder(QWidget* parent, const QString& caption, const QString& start) {
  if (Picker()) return Picker()(caption);
  return QFileDialog::getExistingDirectory(parent, caption, start);
}

void SetFolderPickerForTesting(FolderPicker picker) { Picker() = std::move(picker); }

// "/data/x/" cleans to "/data/x" and gives "x"; the root has an empty file name, so the cleaned
// path itself is returned.
QString CollectionName(const QString& folder) {
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString name = QFileInfo(clean).fileName();
  return name.isEmpty() ? clean : name;
}

QStringList CRecentCollections::Load() {
  return platform::Profile()->value(kRecentKey).toStringList();
}

// Moves an equal entry to the front: [A, B, C] plus B gives [B, A, C]. The list is then cut to
// kMaxEntries from the end.
void CRecentCollections::Add(const QString& folder) {
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  QStringList list = Load();
  list.removeAll(clean);
  list.prepend(clean);
  while (list.size() > kMaxEntries) list.removeLast();
  platform::Profile()->setValue(kRecentKey, list);
}

CollectionFigures ReadFigures(const QString& folder, CIndex& index,
                              const std::vector<CatalogueEntry>& catalogue) {
  CollectionFigures f;
  f.folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // Index figures stay zero when no index is open.
  if (index.IsOpen()) {
    f.pages = index.Store().GetRecordCount();
    f.contentBytes = index.Store().GetContentSize();
    f.variantGroups = index.VariantGroups().size();
  }
  // Slot 0 of the catalogue is skipped. Levels 1, 2 and 3 count as categories, books and volumes,
  // and other levels count nowhere.
  for (size_t slot = 1; slot < catalogue.size(); ++slot) {
    const int32_t level = catalogue[slot].level;
    f.categories += level == 1;
    f.books += level == 2;
    f.volumes += level == 3;
  }
  for (const char* name : kDataSetFiles) {
    const QFileInfo file(f.folder + QLatin1Char('/') + QLatin1String(name));
    // Only files that exist add to the size, so optional files may be absent.
    if (file.isFile()) f.fileBytes += uint64_t(file.size());
  }
  // The store's header is written by the build, and by nothing after it.
  const QFileInfo store(f.folder + QStringLiteral("/Index-fl.h"));
  if (store.isFile()) f.built = store.lastModified();
  return f;
}

bool CountCharacters(const QString& folder, int64_t& characters, int64_t& noteCharacters,
                     const std::atomic<bool>* stop, QString* why) {
  // Outputs are zeroed first. After a failure they hold the sums up to the failing page.
  characters = noteCharacters = 0;
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  CFileList store;
  if (!store.Open(QFile::encodeName(folder).toStdString(), "Index"))
    return fail(QStringLiteral("頁のファイルを開けません"));
  ByteString page;
  IndexedText text;
  // Runs on a thread of its own: a read error of the OS (or memory running
  // out) must come back as an answer, never leave the thread as an exception.
  try {
    for (uint32_t r = 0; r < store.GetRecordCount(); ++r) {
      int32_t number = 0;
      // The stop flag is checked before each page, so cancelling takes effect within one page.
      if (stop && *stop) return fail(QStringLiteral("取り消しました"));
      if (!store.ReadPage(int32_t(r), page, number))
        return fail(QStringLiteral("頁 %1 を読めません").arg(r));
      ExtractIndexedText(page, number, text);
      characters += int64_t(text.whole.size());
      noteCharacters += int64_t(text.notes.size());
    }
  } catch (const std::exception& e) {
    return fail(QStringLiteral("読み込みに失敗しました（%1）").arg(QString::fromLocal8Bit(e.what())));
  }
  return true;
}

QString FiguresText(const CollectionFigures& f) {
  // A Japanese locale for digit grouping; mb uses decimal megabytes, so 12,345,678 bytes show as
  // "12.3 MB".
  const QLocale c(QLocale::Japanese, QLocale::Japan);  // digits grouped by thousands
  auto mb = [&](uint64_t bytes) { return c.toString(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB"); };
  QStringList lines;
  // The character line has three states: an error, still counting while characters is -1, or the
  // count with its notes.
  lines << QStringLiteral("名前：%1").arg(CollectionName(f.folder))
        << QStringLiteral("フォルダー：%1").arg(QDir::toNativeSeparators(f.folder))
        << QStringLiteral("頁数：%1").arg(c.toString(qulonglong(f.pages)))
        << (!f.countError.isEmpty() ? QStringLiteral("文字数：数えられませんでした（%1）").arg(f.countError)
            : f.characters < 0      ? QStringLiteral("文字数：数えています…")
                             : QStringLiteral("文字数：%1（うち注釈 %2）")
                                   .arg(c.toString(qlonglong(f.characters)), c.toString(qlonglong(f.noteCharacters))))
        << QStringLiteral("本文の大きさ：%1").arg(mb(f.contentBytes))
        << QStringLiteral("異体字グループ：%1").arg(c.toString(qulonglong(f.variantGroups)))
        << QStringLiteral("目録：%1 類、%2 書、%3 巻")
               .arg(c.toString(f.categories), c.toString(f.books), c.toString(f.volumes))
        << QStringLiteral("ファイルの大きさ：%1").arg(mb(f.fileBytes))
        << QStringLiteral("作成日時：%1")
               .arg(f.built.isValid() ? f.built.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                      : QStringLiteral("不明"));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace tenseki::shell
