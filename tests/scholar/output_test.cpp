// Concordance orders, CSV/TSV tables and citations.
#include <gtest/gtest.h>

#include "core/codeconverter.h"
#include "scholar/citation.h"
#include "scholar/concordance.h"
#include "scholar/table.h"

using namespace tenseki;
using namespace tenseki::scholar;

namespace {

ConcordanceLine Line(uint32_t record, uint32_t offset, const char* left, const char* hit,
                     const char* right) {
  ConcordanceLine l;
  l.record = record;
  l.occ.offset = offset;
  l.occ.anchor = int32_t(offset);
  l.occ.left = Utf8ToUtf16(left);
  l.occ.hit = Utf8ToUtf16(hit);
  l.occ.right = Utf8ToUtf16(right);
  return l;
}

// Takes the lines by value, sorts that copy, and labels each line "record/offset" so that an
// expected order reads as a short list; the offsets are unique within each record, so every label
// names one line.
std::vector<std::string> Order(std::vector<ConcordanceLine> lines, ConcordanceOrder order) {
  SortConcordance(lines, order);
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(std::to_string(l.record) + "/" + std::to_string(l.occ.offset));
  return out;
}

TEST(Concordance, Orders) {
  const std::vector<ConcordanceLine> lines = {
      Line(9, 0, "甲乙", "天", "丙"),  // left read outward: 乙甲
      Line(2, 5, "乙甲", "天", "乙"),  // 甲乙
      Line(2, 1, "丁乙", "天", "甲"),  // 乙丁
      Line(1, 7, "乙", "天", "乙"),    // 乙 (shorter first)
      Line(3, 0, "乙甲", "靝", "甲"),  // another form
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(Order(lines, ConcordanceOrder::Collection), (V{"1/7", "2/1", "2/5", "3/0", "9/0"}));
  // Left context is compared read outward from the hit, so "乙" (1/7) precedes "乙丁" (2/1), which
  // precedes "乙甲" (9/0); 2/5 and 3/0 both read "甲乙" and keep collection order.
  EXPECT_EQ(Order(lines, ConcordanceOrder::Left), (V{"1/7", "2/1", "9/0", "2/5", "3/0"}));
  // Right context compares from the hit forward: 丙 before 乙 before 甲. The tied pairs 1/7 with 2/5
  // and 2/1 with 3/0 stay in record order.
  EXPECT_EQ(Order(lines, ConcordanceOrder::Right), (V{"9/0", "1/7", "2/5", "2/1", "3/0"}));
  // The four lines with hit 天 keep collection order, and the one with 靝 follows them.
  EXPECT_EQ(Order(lines, ConcordanceOrder::Hit), (V{"1/7", "2/1", "2/5", "9/0", "3/0"}));
  // A supplementary character sorts by its code point, above the BMP.
  const std::vector<ConcordanceLine> wide = {Line(1, 0, "", "天", "\xF0\xA0\x80\x80"),
                                             Line(2, 0, "", "天", "\xEF\xBC\x81")};
  EXPECT_EQ(Order(wide, ConcordanceOrder::Right), (V{"2/0", "1/0"}));
}

// CSV quotes a cell only when it holds a comma, a quote, LF or CR, doubles quotes inside it and
// ends each record with CRLF. Tabs stay bare. TSV never quotes: it turns LF, CR and tab into a
// space and ends each record with LF.
TEST(Table, CsvAndTsvRecords) {
  struct Case {
    std::vector<std::string> cells;
    const char* csv;
    const char* tsv;
  };
  const Case cases[] = {
      {{"類別", "3"}, "類別,3\r\n", "類別\t3\n"},
      {{"a,b", "say \"x\""}, "\"a,b\",\"say \"\"x\"\"\"\r\n", "a,b\tsay \"x\"\n"},
      {{"line\nbreak", "tab\there", "cr\r"}, "\"line\nbreak\",tab\there,\"cr\r\"\r\n",
       "line break\ttab here\tcr \n"},
      {{"", ""}, ",\r\n", "\t\n"},
  };
  for (const Case& c : cases) {
    std::string csv, tsv;
    AppendRecord(csv, c.cells, TableFormat::Csv);
    AppendRecord(tsv, c.cells, TableFormat::Tsv);
    EXPECT_EQ(csv, c.csv);
    EXPECT_EQ(tsv, c.tsv);
  }
  TableFormat f = TableFormat::Csv;
  // Upper-case input parses; an unknown name returns false.
  EXPECT_TRUE(ParseTableFormat("TSV", f));
  EXPECT_EQ(f, TableFormat::Tsv);
  EXPECT_FALSE(ParseTableFormat("xlsx", f));
}

TEST(Table, ResultAndConcordanceTables) {
  std::vector<HitRow> rows(2);
  rows[0] = {u"經部", u"論語", u"學而, 第一", 3, 2, 4};
  rows[1] = {u"史部", u"史記", u"本紀", 9, 1, 1};
  Occurrence o;
  o.anchor = 2;
  o.left = u"子曰";
  o.hit = u"學";
  o.right = u"而\"時";
  // Of each HitRow, only the first three fields, the page and the count are written; the value 3
  // appears nowhere. A null occurrence leaves the three context cells empty.
  EXPECT_EQ(ResultTable(rows, {&o, nullptr}, TableFormat::Csv),
            "類別,書名,巻,頁,箇所数,左文脈,検索語,右文脈\r\n"
            "經部,論語,\"學而, 第一\",2,4,子曰,學,\"而\"\"時\"\r\n"
            "史部,史記,本紀,1,1,,,\r\n");
  // The first member of each ConcordanceLine indexes rows. 1 picks 史部, while 7 is past both rows,
  // so the book cells come out empty and the page and count as 0.
  std::vector<ConcordanceLine> lines = {ConcordanceLine{1, 9, o}, ConcordanceLine{7, 0, o}};
  EXPECT_EQ(ConcordanceTable(lines, rows, TableFormat::Tsv),
            "類別\t書名\t巻\t頁\t箇所数\tアンカー\t左文脈\t検索語\t右文脈\n"
            "史部\t史記\t本紀\t1\t1\t2\t子曰\t學\t而\"時\n"
            "\t\t\t0\t0\t2\t子曰\t學\t而\"時\n");
}

// The Japanese form is author「title」（『book』locator）, and each missing part drops out with its
// brackets. With no author, title or locator, it falls back to volume and "N頁"; a page of -1 drops
// the page as well.
TEST(Citation, ComposedSourcesLeaveOutWhatIsMissing) {
  const CitationSource poem{u"集部", u"全唐詩", u"第六冊 李迥秀—崔顥", u"全唐詩 185", 185,
                            u"王維", u"山居秋暝", u"卷一百二十六", 7};
  // Copies the full poem source and applies one change to the copy.
  auto with = [&](auto change) {
    CitationSource s = poem;
    change(s);
    return s;
  };
  struct Case {
    const char* what;
    CitationSource source;
    const char* japanese;
    const char* western;
  } cases[] = {
      {"full piece", poem, "王維「山居秋暝」（『全唐詩』卷一百二十六）",
       "王維, \"山居秋暝,\" in 全唐詩, 卷一百二十六."},
      {"no title", with([](CitationSource& s) { s = {u"經部", u"論語", u"學而第一", u"", 1, u"", u"", u"學而篇"}; }),
       "『論語』學而篇", "論語, 學而篇."},
      {"no author", with([](CitationSource& s) { s.author.clear(); }), "「山居秋暝」（『全唐詩』卷一百二十六）",
       "\"山居秋暝,\" in 全唐詩, 卷一百二十六."},
      {"no locator", with([](CitationSource& s) { s.locator.clear(); }), "王維「山居秋暝」（『全唐詩』）",
       "王維, \"山居秋暝,\" in 全唐詩."},
      {"no piece", with([](CitationSource& s) { s.author = s.title = s.locator = u""; }),
       "（『全唐詩』第六冊 李迥秀—崔顥、185頁）", "全唐詩, 第六冊 李迥秀—崔顥, p. 185."},
      {"no piece, no page", CitationSource{u"", u"論語", u"學而", u"", -1}, "（『論語』學而）", "論語, 學而."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(FormatCitation(kDefaultCitationFormat, u"子曰", c.source)), std::string("子曰\n") + c.japanese)
        << c.what;
    EXPECT_EQ(Utf16ToUtf8(FormatCitation(kWesternCitationFormat, u"子曰", c.source)), std::string("子曰\n") + c.western)
        << c.what;
  }
}

TEST(Citation, FieldsAndBraces) {
  CitationSource src{u"經部", u"論語", u"學而", u"論語 學而 2", 2, u"孔子", u"學而", u"學而篇", 1};
  struct Case {
    const char16_t* format;
    const char* out;
  };
  // Doubled braces give literal braces, and unknown or unclosed fields are copied as written. A
  // format without {text} gets the text and a newline in front; an empty format gives the text
  // alone.
  const Case cases[] = {
      {u"{category}/{book}/{volume}/{page}/{pagetitle}: {text}", "經部/論語/學而/2/論語 學而 2: 子曰"},
      {u"{author}|{title}|{locator}|{number}|{text}", "孔子|學而|學而篇|1|子曰"},
      {u"{{text}} {text} }} {unknown {source", "{text} 子曰 } {unknown {source"},
      {u" — {book}", "子曰 — 論語"},  // no {text}: the text goes first
      {u"", "子曰"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(FormatCitation(c.format, u"子曰", src)), c.out) << Utf16ToUtf8(c.format);
  // A page of -1 and a number of 0 both print as empty fields.
  src.page = -1;
  src.number = 0;
  EXPECT_EQ(Utf16ToUtf8(FormatCitation(u"{text}[{page}][{number}]", u"x", src)), "x[][]");
}

}  // namespace
