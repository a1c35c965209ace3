// The reader's own forms and punctuation through the real window: the page files
// written, the tags they keep, the text the view shows and the profile.
#include <QFile>

#include "panel/leftform.h"
#include "panel/sortlistctrl.h"
#include "scholar_view_fixture.h"
#include "shell/viewoptions.h"

namespace tenseki::shelltest {
namespace {

using tenseki::shell::ID_VIEW_FORM_JAPANESE;
using tenseki::shell::ID_VIEW_FORM_STORED;
using tenseki::shell::ID_VIEW_FORM_TRADITIONAL;
using tenseki::shell::ID_VIEW_PUNCTUATION;

TEST_F(ScholarViewTest, FormsAndPunctuationChangeTheTextOnlyAndAreKept) {
  if (QString why; !Aids()->ViewOptions()->Forms().Available(ViewForm::Japanese, &why))
    GTEST_SKIP() << "no OpenCC tables: " << why.toStdString();
  Select(kSvXueer);
  const QString file = Panel()->m_strPageFile;
  ASSERT_TRUE(WaitForPage(file));
  // The page as composed: written with no view options at all.
  const CViewForms* forms = Panel()->ViewForms();
  Panel()->SetViewForms(nullptr);
  ASSERT_TRUE(Panel()->RewritePageFile(file));
  const QByteArray composed = ReadAll(file);
  Panel()->SetViewForms(forms);
  ASSERT_TRUE(composed.contains("学而时习之"));

  struct Case {
    int command;
    const char* shown;    // in the file and in the view's text
    const char* missing;  // in neither
    int form;             // kept in the profile
    bool punctuation;
  };
  const Case cases[] = {
      {ID_VIEW_FORM_TRADITIONAL, "學而時習之，不亦說乎？", "时", 1, true},
      {ID_VIEW_FORM_JAPANESE, "学而時習之，不亦説乎？", "說", 2, true},
      {ID_VIEW_PUNCTUATION, "学而時習之不亦説乎有朋", "，", 2, false},
      {ID_VIEW_FORM_STORED, "学而时习之不亦说乎有朋", "“", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ASSERT_TRUE(frame->RunCommand(c.command));
    const QByteArray written = ReadAll(file);
    EXPECT_TRUE(written.contains(c.shown)) << written.toStdString();
    EXPECT_FALSE(written.contains(c.missing));
    EXPECT_EQ(Tags(written), Tags(composed));  // markup, title tags and all, untouched
    // The view loads the page again: its text (what a copy takes) follows.
    const QString shown = QString::fromUtf8(c.shown), missing = QString::fromUtf8(c.missing);
    EXPECT_TRUE(WaitFor([&] {
      const QString text = ShownText();
      return text.contains(shown) && !text.contains(missing);
    })) << ShownText().toStdString();
    EXPECT_EQ(View()->GetLocationURL(), file);
    EXPECT_EQ(ProfileValue("Reading/CharacterForms").toInt(), c.form);
    EXPECT_EQ(Aids()->ViewOptions()->Forms().Punctuation(), c.punctuation);
  }
  // Back to the stored forms with punctuation: the very bytes composed.
  ASSERT_TRUE(frame->RunCommand(ID_VIEW_PUNCTUATION));
  EXPECT_EQ(ReadAll(file), composed);

  // The choice outlives the window; the first page shown is converted.
  ASSERT_TRUE(frame->RunCommand(ID_VIEW_FORM_TRADITIONAL));
  ASSERT_TRUE(frame->RunCommand(ID_VIEW_PUNCTUATION));
  Restart();
  EXPECT_EQ(Aids()->ViewOptions()->Forms().Form(), ViewForm::Traditional);
  EXPECT_FALSE(Aids()->ViewOptions()->Forms().Punctuation());
  Select(kSvXueer);
  ASSERT_TRUE(WaitForPage(Panel()->m_strPageFile));
  EXPECT_TRUE(ReadAll(Panel()->m_strPageFile).contains("學而時習之不亦說乎"));
}

TEST_F(ScholarViewTest, HitPagesKeepTheirAnchorsAndMarksInEveryForm) {
  if (QString why; !Aids()->ViewOptions()->Forms().Available(ViewForm::Japanese, &why))
    GTEST_SKIP() << "no OpenCC tables: " << why.toStdString();
  Search(QStringLiteral("學"));  // 学 on both pages, through the variants
  ASSERT_EQ(Panel()->m_listResults->RowCount(), 2);
  const int row = Panel()->m_listResults->RowRecord(0) == 1 ? 0 : 1;  // record 1: 学 twice
  Panel()->m_listResults->setCurrentItem(Panel()->m_listResults->topLevelItem(row));
  const QString file = Panel()->m_strHitFile;
  ASSERT_TRUE(WaitForPage(file + "#0000"));
  const QByteArray marked = ReadAll(file);
  ASSERT_EQ(marked.count("<a name=\""), 2);

  for (int command : {ID_VIEW_FORM_TRADITIONAL, ID_VIEW_FORM_JAPANESE, ID_VIEW_PUNCTUATION}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(frame->RunCommand(command));
    ASSERT_TRUE(WaitForPage(file + "#0000"));  // shown again at the same anchor
    const QByteArray written = ReadAll(file);
    EXPECT_EQ(Tags(written), Tags(marked));
    EXPECT_EQ(written.count("<a name=\""), 2);
  }
  EXPECT_TRUE(ReadAll(file).contains("而不思則罔思而不"));
  // Next hit walks the same marks.
  EXPECT_EQ(Panel()->m_nHitCount, 2);
}

TEST(ViewFormsFilter, ConvertsBetweenTagsOnly) {
  CViewForms forms;
  forms.SetPunctuation(false);
  struct Case {
    const char* page;
    const char* expected;
  };
  const Case cases[] = {
      // Attributes, comments, script and style keep their punctuation and forms.
      {"<a title=\"说，>了\" name=\"0001\">说，</a>", "<a title=\"说，>了\" name=\"0001\">说</a>"},
      {"<!-- 说，--><b>说，</b>", "<!-- 说，--><b>说</b>"},
      {"<script>var a='，';</script>，。", "<script>var a='，';</script>"},
      {"<style>p:after{content:'。'}</style>甲。", "<style>p:after{content:'。'}</style>甲"},
      // A run that is not UTF-8 is left as it is; &amp; keeps its ';'.
      {"\xff\xfe，<br>&amp;，", "\xff\xfe，<br>&amp;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(forms.Apply(QByteArray(c.page)), QByteArray(c.expected));
  }
  forms.SetPunctuation(true);
  const QByteArray page("<b>甲，</b>");
  EXPECT_TRUE(forms.IsIdentity());
  EXPECT_EQ(forms.Apply(page).constData(), page.constData());  // the same bytes, not a copy
}

}  // namespace
}  // namespace tenseki::shelltest
