// Collections in the reader: whether a folder holds a data set, the list of recent
// collections in the profile, a collection's name and its figures for the information view.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/catalogue.h"

class CIndex;
class QWidget;

namespace tenseki::shell {

// Commands of the collection items in the ファイル menu.
enum CollectionCommand : int {
  ID_COLLECTION_OPEN = 33301,   // コレクションを開く... (Ctrl+O)
  ID_COLLECTION_BUILD = 33302,  // テキストからコレクションを作る...
  ID_COLLECTION_INFO = 33303,   // コレクションの情報...
  ID_COLLECTION_RECENT = 33304, // the 最近使ったコレクション submenu (its item's data only)
};

// Empty when folder holds a data set the reader can open (its files are there
// and the store, index and catalogue headers read); else a message in Japanese
// that names the folder and what is missing or unreadable.
QString CheckDataSet(const QString& folder);

// Asks for a folder (QFileDialog); empty when the user cancels. Tests install a
// picker that answers instead, with no dialog.
QString PickFolder(QWidget* parent, const QString& caption, const QString& start = QString());
using FolderPicker = std::function<QString(const QString& caption)>;
void SetFolderPickerForTesting(FolderPicker picker);  // empty: the real dialog

// The name the window shows: the folder's own name ("/" for the root).
QString CollectionName(const QString& folder);

// The recent collections, most recent first, in profile section "Collections".
class CRecentCollections {
 public:
  static constexpr int kMaxEntries = 8;
  static QStringList Load();
  // Puts folder (made absolute and clean) first, an equal older entry goes, and
  // keeps kMaxEntries.
  static void Add(const QString& folder);
};

// What the information view shows of the open collection.
struct CollectionFigures {
  QString folder;
  uint32_t pages = 0;          // records of the store
  uint64_t contentBytes = 0;   // the store's page contents
  uint64_t fileBytes = 0;      // every file of the data set
  size_t variantGroups = 0;
  uint32_t categories = 0, books = 0, volumes = 0;
  QDateTime built;  // when the store was written; invalid when unknown
  int64_t characters = -1;     // indexed characters, whole text; -1 not counted (yet)
  int64_t noteCharacters = 0;  // of them in the annotations
  QString countError;          // why the characters could not be counted
};
// Counts the indexed characters of every page of the data set in folder, as
// the build counted them (reads every page: about a second for 100,000 pages).
// False when the store cannot be opened, a page cannot be read (read errors of
// the OS included: nothing is thrown) or *stop came true; *why then says which.
bool CountCharacters(const QString& folder, int64_t& characters, int64_t& noteCharacters,
                     const std::atomic<bool>* stop, QString* why = nullptr);
// From the open index and the catalogue the panel loaded (slots 1..).
CollectionFigures ReadFigures(const QString& folder, CIndex& index,
                              const std::vector<CatalogueEntry>& catalogue);
QString FiguresText(const CollectionFigures& figures);  // lines for the view

}  // namespace tenseki::shell
