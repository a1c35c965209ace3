// The catalogue, the contents tree and the plain page display.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <climits>
#include <unordered_map>

#include "panel/htmlctrl.h"
#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "platform/qt/platform.h"

namespace {
QByteArray ListingLine(const CatalogueEntry& e) {
  QByteArray line;
  if (e.level == 2) line += '\t';
  if (e.level == 3) line += "\t\t";
  std::u16string name = tenseki::EntryName(e);
  line += "name=" + QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toUtf8();
  line += "\tdocID=" + QByteArray::number(e.docID);
  line += "\tdocNo=" + QByteArray::number(e.docNo);
  line += "\tcurFileName=" + QByteArray::number(e.curFileName) + '\n';
  return line;
}
}  // namespace

void CLeftForm::LoadCatalogue() {
  // The last item inserted at each level: the tree parent of the next entry
  // one level down. A map, so any level fits.
  std::unordered_map<int32_t, QTreeWidgetItem*> lastItems;
  QByteArray listing;

  std::vector<CatalogueEntry> entries;
  QString path = tenseki::platform::DataFolder() + QStringLiteral("/kvr.dir");
  auto status = tenseki::ReadCatalogue(QFile::encodeName(path).toStdString(), entries,
                                       kMaxCatalogueEntries);
  if (status == tenseki::CatalogueStatus::Missing) {
    tenseki::platform::MessageBox(this, QStringLiteral("you delete data file!"));
  }

  m_contents = tenseki::scholar::CatalogueTree(entries);
  m_treeContents->setUpdatesEnabled(false);
  // The whole collection heads the tree, above the categories; it stands for
  // no catalogue entry.
  QTreeWidgetItem* whole = nullptr;
  if (!entries.empty()) {
    whole = new QTreeWidgetItem;
    whole->setText(0, QString::fromUtf16(kWholeCollectionName));
    whole->setIcon(0, m_imgTree);
    whole->setData(0, Qt::UserRole, kWholeCollection);
    m_treeContents->addTopLevelItem(whole);
  }
  for (const CatalogueEntry& entry : entries) {
    const int slot = m_nNextEntry;
    m_catalogue[slot] = entry;
    listing += ListingLine(entry);

    QTreeWidgetItem* treeParent = nullptr;
    if (entry.level != 1 && entry.level > INT32_MIN) {
      auto it = lastItems.find(entry.level - 1);
      if (it != lastItems.end()) treeParent = it->second;
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, NodeText(m_contents.Slot(slot)));
    item->setIcon(0, m_imgTree);
    item->setData(0, Qt::UserRole, slot);
    if (treeParent)
      treeParent->addChild(item);
    else
      m_treeContents->addTopLevelItem(item);
    lastItems[entry.level] = item;
    ++m_nNextEntry;
  }
  m_treeContents->setUpdatesEnabled(true);
  // A fresh panel searches the whole collection.
  if (whole) m_treeContents->SelectItem(whole);

  if (status == tenseki::CatalogueStatus::TooLong) {
    tenseki::platform::MessageBox(
        this, QStringLiteral("目録ファイル kvr.dir の項目が多すぎます。最初の %1 項目だけを読みました。")
                  .arg(kMaxCatalogueEntries));
  }

  // The listing goes to the per-user cache folder: written into the current
  // folder it would replace any file of that name wherever the program starts,
  // and it is made again at every start, so nothing is lost when it is removed.
  QString folder = ListingFolder();
  if (!folder.isEmpty() && QDir().mkpath(folder))
    tenseki::platform::WriteFileSafely(folder + QStringLiteral("/kvr.txt"), listing);
}

void CLeftForm::OnContentsSelChanged() {
  QTreeWidgetItem* item = m_treeContents->SelectedItem();
  if (!item) return;
  const int slot = CContentsTree::ItemSlot(item);
  m_nScopeEntry = static_cast<uint16_t>(slot & 0xFFFF);
  m_strScopePath = CContentsTree::ItemPath(item);
  m_stcScopePath->setText(m_strScopePath);

  // A volume also opens its first page; the whole collection, a category and a
  // book are ranges only.
  if (slot != kWholeCollection && item->childCount() == 0 && slot > 0 && slot < kCatalogueSlots) {
    const CatalogueEntry& e = m_catalogue[slot];
    m_nCurEntry = slot;
    m_nCurPage = e.curFileName;
    ShowPage(slot, 1, 1);
    if (m_pHost) {
      int64_t last = int64_t{e.curFileName} + e.docNo - 1;
      m_pHost->SetPageSliderRange(e.curFileName,
                                  static_cast<int>(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX)),
                                  true);
      m_pHost->SetPageSliderPos(e.curFileName);
      // The label counts pages within the volume: the first of docNo.
      m_pHost->SetPageLabel(QStringLiteral("1/%1").arg(e.docNo));
    }
  }
}

const CatalogueEntry& CLeftForm::Entry(int32_t slot) const {
  static const CatalogueEntry kEmpty{};
  if (slot <= 0 || slot >= int32_t(m_catalogue.size())) return kEmpty;
  return m_catalogue[size_t(slot)];
}

const ContentsNodeTag* CLeftForm::RangeNode(int slot) const {
  if (slot == kWholeCollection) return &m_contents.Root();
  return m_contents.RangeNode(slot);
}

void CLeftForm::ShowPage(int slot, int useFirstPage, int page) {
  if (slot < 0 || slot >= kCatalogueSlots) return;
  const CatalogueEntry& e = m_catalogue[slot];
  if (useFirstPage == 1) page = e.curFileName;

  QByteArray bytes;
  bool found = false;
  try {
    uint32_t record = 0, size = 0;
    if (m_index.FindRecord(static_cast<uint32_t>(e.docID) - 1u, page, record) &&
        m_index.GetRecordSize(record, size)) {
      std::vector<uint8_t> buffer(size_t{size} + 2);
      if (m_index.ReadRecord(record, buffer.data())) {
        bytes = QByteArray(reinterpret_cast<const char*>(buffer.data()), size);
        found = true;
      }
    }
  } catch (const tenseki::platform::FileException&) {
    found = false;  // a read error of the store: say so on the page instead
  }
  if (!found) {
    // No record carries this page (or it cannot be read): a short notice
    // instead of whatever record the look-up stopped at.
    bytes = QStringLiteral(
                "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                "charset=UTF-8\"><title></title></head><body><p style=\"margin:2em;color:#666\">"
                "この頁（%1）はデータの中に見つかりませんでした。</p></body></html>")
                .arg(page)
                .toUtf8();
  }
  if (!WritePageFile(m_strPageFile, bytes)) return;
  Navigate(m_strPageFile);
}

bool CLeftForm::ReopenDataSet() {
  m_index.Close();
  const bool opened = OpenIndex(INDEX_WHOLE);
  m_nScope = SCOPE_WHOLE;
  m_nScopeRadio = 0;
  // Nothing of the data set before stays: position, hit page and results.
  m_nCurPage = 0;
  m_nCurEntry = 0;
  m_nHitCount = 0;
  m_nCurHit = 0;
  m_strHitFile.clear();
  m_nHitRecord = -1;
  m_strKeyword.clear();
  m_editKeyword->clear();
  if (m_htmlInput) m_htmlInput->clear();
  m_listResults->clear();
  m_vecResults.clear();
  m_arrHitRecords.clear();
  m_arrHitCounts.clear();
  m_nListPages = 0;
  m_nCurListPage = 0;
  m_stcSummary->setText(QStringLiteral("検索集計："));
  // The catalogue and the tree are read afresh; the tree's first item, the
  // whole collection, becomes the search range.
  m_treeContents->clear();
  std::fill(m_catalogue.begin(), m_catalogue.end(), CatalogueEntry{});
  m_contents = tenseki::scholar::CatalogueTree();
  m_nNextEntry = 1;
  m_nScopeEntry = kWholeCollection;
  m_strScopePath = QString::fromUtf16(kWholeCollectionName);
  m_stcScopePath->setText(m_strScopePath);
  LoadCatalogue();
  UpdateData(false);
  m_tabPanel->setCurrentIndex(0);
  ArrangeResultArea();
  return opened;
}
