// Window tests of the reader's forms, punctuation and saved searches: a data set whose
// 論語 pages are stored in simplified characters with punctuation, and the window on it.
#pragma once

#include <QRegularExpression>
#include <QStringList>

#include "aids_fixture.h"

namespace tenseki::shelltest {

// Slots: 1 經部, 2 論語, 3 學而 (records 0, 1), 4 詩經, 5 周南 (record 2). 學 and 学
// are variants. Record 0 holds 学而 once; record 1 学 and 而 twice each.
enum ScholarViewSlot : int { kSvCategory = 1, kSvLunyu = 2, kSvXueer = 3, kSvShijing = 4, kSvZhounan = 5 };

class ScholarViewTest : public ReaderAidsTest {
 protected:
  void SetUp() override;
  // The tags of a page, in order (anchors and marks among them).
  static QStringList Tags(const QByteArray& html);
  static QByteArray ReadAll(const QString& path);
  // The text the reading view holds (what a copy takes).
  QString ShownText();
};

}  // namespace tenseki::shelltest
