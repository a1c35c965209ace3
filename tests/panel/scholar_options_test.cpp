// The search tab's exclusion field and near-by method, through the real widgets:
// which pages stay, the summary, and the marks on the hit page written.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "panel/htmlctrl.h"
#include "panel/sortlistctrl.h"
#include "panel_fixture.h"

namespace tenseki::test {
namespace {

class ScholarOptionsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // 學 and 学 are variants. Page 4: 天 at 0 and 11, 地 at 3.
    VolumeSpec volume{"學而第一", {"學而時習之", "溫故而知新", "学而不厭", "天玄黃地宇宙洪荒日月辰天"}};
    BuildCollection(data, {{"經部", {{"論語", {volume}}}}}, {{0x5B78, 0x5B66}});
    panel = MakePanel(320, 700);
    panel->m_tabPanel->setCurrentIndex(1);
    field = qobject_cast<CHtmlCtrl*>(panel->Control(IDC_KEYWORD));
    ASSERT_NE(field, nullptr);
  }
  void Search(const QString& keyword, const QString& excluded = QString()) {
    panel->ControlAs<QLineEdit>(IDC_EXCLUDE)->setText(excluded);
    field->setText(keyword);
    QTest::mouseClick(panel->m_btnSearch, Qt::LeftButton);
  }
  QStringList Pages() {
    QStringList pages;
    for (int r = 0; r < panel->m_listResults->RowCount(); ++r) pages << panel->m_listResults->Text(r, 3);
    return pages;
  }
  QString Summary() { return Text(panel->Control(IDC_SUMMARY)); }
  // Anchors in the hit page file written for result row `row`.
  int AnchorsOnHitPage(int row) {
    panel->m_listResults->setCurrentItem(panel->m_listResults->topLevelItem(row));
    const std::string html = ReadFile(panel->m_strHitFile.toStdString());
    int n = 0;
    for (size_t at = html.find("<a name=\""); at != std::string::npos; at = html.find("<a name=\"", at + 1)) ++n;
    return n;
  }

  std::unique_ptr<CLeftForm> panel;
  CHtmlCtrl* field = nullptr;
};

TEST_F(ScholarOptionsTest, ExclusionDropsPagesWithTheQuerysVariants) {
  struct Case {
    const char* excluded;
    bool variants;
    QStringList pages;
  };
  const Case cases[] = {
      {"", true, {"1", "2", "3"}},
      {"學", true, {"2"}},       // 学 on page 3 is a form of 學
      {"學", false, {"2", "3"}},  // without variants it is another character
      {"知　厭", true, {"1"}},    // any of several keywords
      {"不*", true, {"1", "2"}},  // wildcards as in a query
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.excluded);
    panel->m_chkVariants->setChecked(c.variants);
    Search(QStringLiteral("而"), QString::fromUtf8(c.excluded));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_EQ(Summary(), QStringLiteral("全部で %1 頁で、%1 箇所でした。").arg(c.pages.size()));
    EXPECT_EQ(panel->m_index.GetHitRecords().size(), size_t(c.pages.size()));
  }
}

TEST_F(ScholarOptionsTest, BadOptionsAreRefusedAndTheLastResultsStay) {
  Search(QStringLiteral("而"));
  ASSERT_EQ(Pages().size(), 3);
  struct Case {
    const char* keyword;
    const char* excluded;
    bool near;
    const char* message;
  };
  const Case cases[] = {
      {"而", "abc", false, "含まない語に使えない文字"},
      {"而", "", true, "近接検索には"},  // one keyword cannot be near another
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    messages.clear();
    (c.near ? panel->m_radNear : panel->ControlAs<QRadioButton>(IDC_AND))->setChecked(true);
    Search(QString::fromUtf8(c.keyword), QString::fromUtf8(c.excluded));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.message))) << messages[0].toStdString();
    EXPECT_EQ(Pages().size(), 3);
    EXPECT_FALSE(panel->Query().near);
    EXPECT_TRUE(panel->Query().excluded.isEmpty());
  }
}

TEST_F(ScholarOptionsTest, NearSearchKeepsPagesWithinTheDistanceAndMarksOnlyThoseOccurrences) {
  EXPECT_FALSE(panel->m_spinNear->isEnabled());
  QTest::mouseClick(panel->m_radNear, Qt::LeftButton);
  EXPECT_TRUE(panel->m_spinNear->isEnabled());
  EXPECT_EQ(panel->m_spinNear->value(), 10);
  EXPECT_EQ(panel->m_spinNear->minimum(), 1);
  EXPECT_EQ(panel->m_spinNear->maximum(), 300);

  struct Case {
    int distance;
    int pages;
    int anchors;  // on the hit page: 天@0 and 地@3; 天@11 is 8 away
  };
  for (Case c : {Case{2, 0, 0}, Case{3, 1, 2}, Case{8, 1, 3}}) {
    SCOPED_TRACE(c.distance);
    panel->m_spinNear->setValue(c.distance);
    Search(QStringLiteral("天 地"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_TRUE(panel->m_radNear->isChecked());  // the choice stays after the search
    ASSERT_EQ(Pages().size(), c.pages);
    if (!c.pages) continue;
    EXPECT_EQ(Summary(), QStringLiteral("全部で 1 頁で、%1 箇所でした。").arg(c.anchors - 1));
    EXPECT_EQ(AnchorsOnHitPage(0), c.anchors);
    EXPECT_EQ(panel->m_nHitCount, c.anchors);  // next/previous hit walk these marks
  }

  // Back to "and": every occurrence is marked again.
  QTest::mouseClick(panel->ControlAs<QRadioButton>(IDC_AND), Qt::LeftButton);
  EXPECT_FALSE(panel->m_spinNear->isEnabled());
  Search(QStringLiteral("天 地"));
  EXPECT_FALSE(panel->Query().near);
  EXPECT_EQ(AnchorsOnHitPage(0), 3);
}

}  // namespace
}  // namespace tenseki::test
