// Pieces and breaks: where a page's text breaks, the two files as written and
// read, and searches that refuse a match across a break or a piece, checked
// against a plain scan of the pages.
#include <gtest/gtest.h>

#include <random>

#include "core/breaks.h"
#include "core/index.h"
#include "core/pieces.h"
#include "render/render.h"
#include "support/fixtures.h"

using namespace tenseki;
using namespace tenseki::test;

namespace {

// Opens a note inside a cell: text up to </font> counts as notes, not main text, as the cases
// below show.
const std::string kNote = "<font size=-1 color=\"#993366\">";
// Each kItem in a cell starts a new piece.
const std::string kItem = kItemOpen;

// Lets a braced list stand as a vector in the case tables.
std::vector<uint32_t> V(std::initializer_list<uint32_t> v) { return v; }

TEST(PageBreaks, MarksSentenceMarksLineEndsAndBlocksPerScope) {
  struct Case {
    const char* what;
    std::string cell;
    std::vector<uint32_t> whole, main, notes;
  };
  // A break is the index of the character after a mark in that scope. 甲，乙。丙、丁 keeps 甲乙丙丁, so its
  // breaks are 1, 2 and 3. In the note case the whole text 甲注注乙 breaks at 2, the notes 注注 break at
  // 1, and the main text 甲乙 has no break.
  const Case cases[] = {
      {"clause and sentence marks", "甲，乙。丙、丁", V({1, 2, 3}), V({1, 2, 3}), {}},
      {"quotes and brackets are no breaks", "曰「學而」《詩》", {}, {}, {}},
      {"a run of marks is one break", "甲。」「乙", V({1}), V({1}), {}},
      {"line ends and block tags", "甲<br>乙</div><div>丙", V({1, 2}), V({1, 2}), {}},
      {"half-width and vertical forms", "甲,乙︒丙", V({1, 2}), V({1, 2}), {}},
      {"a mark in a note breaks the notes and the whole text only",
       "甲" + kNote + "注，注</font>乙", V({2}), {}, V({1})},
      {"a note between main characters does not break them", "甲" + kNote + "注</font>乙", {}, {}, {}},
      {"marks before the first character are none", "。甲乙", {}, {}, {}},
  };
  for (const Case& c : cases) {
    PageBreaks b;
    ExtractPageBreaks(MakePage("t", "", c.cell), 1, b);
    EXPECT_EQ(b.whole.breaks, c.whole) << c.what;
    EXPECT_EQ(b.main.breaks, c.main) << c.what;
    EXPECT_EQ(b.notes.breaks, c.notes) << c.what;
    IndexedText text;
    ExtractIndexedText(MakePage("t", "", c.cell), 1, text);
    EXPECT_EQ(b.whole.size, text.whole.size()) << c.what;
    EXPECT_EQ(b.main.size, text.main.size()) << c.what;
    EXPECT_EQ(b.notes.size, text.notes.size()) << c.what;
  }
  PageBreaks b;
  ExtractPageBreaks(MakePage("t", "", kItem + "甲乙</div>" + kItem + "丙" + kNote + "注</font></div>"), 1, b);
  // These are piece starts per scope. The whole text 甲乙丙注 starts its pieces at 0 and 2, while the
  // notes, empty in the first piece, start both at 0.
  EXPECT_EQ(b.whole.items, V({0, 2}));
  EXPECT_EQ(b.main.items, V({0, 2}));
  EXPECT_EQ(b.notes.items, V({0, 0}));
}

TEST(PieceFile, ReadsWhatWasWrittenAndRefusesDamage) {
  TempDir dir;
  std::vector<PieceEntry> pieces(3);
  pieces[0] = PieceEntry{0, {0, 0, 0}, 1, 10, kNoPiece, "春曉", "孟浩然", "卷一"};
  pieces[1] = PieceEntry{0, {12, 0, 12}, 2, 30, kNoPiece, "", "", ""};
  pieces[2] = PieceEntry{2, {5, 1, 4}, 1, 8, 0, "靜夜思", "李白", ""};
  std::string error;
  ASSERT_TRUE(WritePieceFile(dir.File(kPiecesFileName), 3, pieces, &error)) << error;
  PieceTable table;
  ASSERT_TRUE(table.Open(dir.path(), 3, &error)) << error;
  ASSERT_EQ(table.Count(), 3u);
  EXPECT_EQ(table.Get(0).author, "孟浩然");
  EXPECT_EQ(table.Get(2).twin, 0u);
  struct Where {
    uint32_t record, pos;
    int32_t kind;
    uint32_t piece;
  };
  // A start triple is read by kind: entry 2's {5, 1, 4} starts it at 5 for kind 0, at 1 for kind 1
  // and at 4 for kind 2. A piece runs on across records, so position 99 of record 1 is still piece
  // 1.
  for (const Where& w : {Where{0, 0, 0, 0}, Where{0, 11, 0, 0}, Where{0, 12, 0, 1}, Where{1, 99, 0, 1},
                         Where{2, 4, 0, 1}, Where{2, 5, 0, 2}, Where{2, 3, 2, 1}, Where{2, 4, 2, 2},
                         Where{2, 0, 1, 1}})
    EXPECT_EQ(table.Find(w.record, w.pos, w.kind), w.piece) << w.record << ":" << w.pos << "/" << w.kind;
  EXPECT_EQ(table.OnRecords(0, 0), std::make_pair(0u, 2u));
  EXPECT_EQ(table.OnRecords(1, 1), std::make_pair(2u, 2u));
  EXPECT_EQ(table.End(1, 0), std::make_pair(2u, 5u));

  // Made for another store, cut short, or with a string past the pool: refused with a reason.
  EXPECT_FALSE(table.Open(dir.path(), 4, &error));
  EXPECT_NE(error.find("another store"), std::string::npos) << error;
  const std::string good = ReadFile(dir.File(kPiecesFileName));
  // The damaged files are one byte short, only 20 bytes long, and full length with four bytes at
  // offset 60 set to 0xFF.
  const std::string damaged[] = {good.substr(0, good.size() - 1), good.substr(0, 20),
                                 good.substr(0, 32 + 7 * 4) + std::string(4, '\xFF') + good.substr(32 + 8 * 4)};
  for (const std::string& bytes : damaged) {
    WriteFile(dir.File(kPiecesFileName), bytes);
    error.clear();
    EXPECT_FALSE(table.Open(dir.path(), 3, &error));
    EXPECT_FALSE(error.empty());
  }
  // Out of order: refused when written.
  std::swap(pieces[0], pieces[2]);
  EXPECT_FALSE(WritePieceFile(dir.File(kPiecesFileName), 3, pieces, &error));
}

struct RuleCase {
  const char* what;
  std::u16string query;
  int32_t kind;
  Hits on, off;
  int32_t anchorsPerHit = 1;  // one per literal, one more in each "?" gap
};

void RunRuleCases(const TempDir& dir, const std::vector<RuleCase>& cases) {
  CIndex index;
  for (const RuleCase& c : cases) {
    ASSERT_TRUE(index.Open(dir.path(), "Index", c.kind));
    for (bool on : {true, false}) {
      index.SetNoCrossBreaks(on);
      std::u16string q = c.query;
      index.AndSearch(q, true, false);
      EXPECT_EQ(HitsOf(index), on ? c.on : c.off) << c.what << (on ? " (on)" : " (off)");
      // The hit page marks what was counted.
      for (size_t i = 0; i < index.GetHitRecords().size(); ++i) {
        const uint32_t r = index.GetHitRecords()[i];
        std::vector<uint32_t> starts;
        const bool some = index.QueryStarts(r, c.query, 0, false, starts);
        // QueryStarts is expected to give starts only with the rule on; with the rule off,
        // RenderHitPage gets no starts.
        EXPECT_EQ(some, on) << c.what;
        ByteString html;
        const int32_t scope = c.kind == INDEX_MAIN ? SCOPE_MAIN : c.kind == INDEX_NOTES ? SCOPE_NOTES : SCOPE_WHOLE;
        // The hit page's anchors must equal the counted hits times the anchors per hit, so marking
        // and counting agree.
        EXPECT_EQ(RenderHitPage(index, int32_t(r), html, c.query, scope, false, some ? &starts : nullptr),
                  int32_t(index.GetHitCounts()[i]) * c.anchorsPerHit)
            << c.what << " record " << r;
      }
    }
    index.Close();
  }
}

TEST(BreakRule, RefusesMatchesAcrossMarksLinesAndPieces) {
  TempDir dir;
  const std::vector<std::string> texts = {
      "明月。明月",                                                // 0
      "明，月",                                                    // 1
      kItem + "春風楊</div>" + kItem + "柳絮春</div>",            // 2: two pieces
      "曰「學而」",                                                // 3
      "明，花月",                                                  // 4
      "明" + kNote + "注，云</font>月",                            // 5
      "天<br>下",                                                  // 6
  };
  BuildDataSet(dir, texts);
  WritePiecesAndBreaks(dir, texts);
  // Record 0 (明月。明月) counts 2 either way. Record 1 (明，月) counts only with the rule off, because
  // its mark falls between the two characters. For 明?月, record 4 (明，花月) matches only with the rule
  // off, with the ? standing for 花 across the mark. In the main text, record 5 reads 明月 because
  // its mark lies in the note, so it counts with the rule on too.
  RunRuleCases(dir, {
      {"a phrase across a mark", u"明月", INDEX_WHOLE, {{0}, {2}}, {{0, 1}, {2, 1}}},
      {"a phrase across a piece", u"楊柳", INDEX_WHOLE, {{}, {}}, {{2}, {1}}},
      {"* across a piece", u"春*春", INDEX_WHOLE, {{}, {}}, {{2}, {1}}, 2},
      {"* inside a piece", u"春*楊", INDEX_WHOLE, {{2}, {1}}, {{2}, {1}}, 2},
      {"quotes break nothing", u"曰學", INDEX_WHOLE, {{3}, {1}}, {{3}, {1}}},
      {"? across a mark", u"明?月", INDEX_WHOLE, {{}, {}}, {{4}, {1}}, 3},
      {"a line end", u"天下", INDEX_WHOLE, {{}, {}}, {{6}, {1}}},
      {"main text: the note's mark is not there", u"明月", INDEX_MAIN, {{0, 5}, {2, 1}}, {{0, 1, 5}, {2, 1, 1}}},
  });
}

// The counts under the rule against a scan of every page's characters,
// breaks and piece starts, for random pages and keywords of every shape.
struct Scan {
  std::vector<std::vector<uint32_t>> text, breaks, pieces;  // per record, whole text
};

// A break at m sits before character m, so a match over p to e is free when no break lies in (p,
// e]. In 明月明月 with a break at 2, 明月 at 0 and 明月 at 2 are both free.
bool SpanFree(const std::vector<uint32_t>& marks, uint32_t from, uint32_t to) {  // none in (from, to]
  for (uint32_t m : marks)
    if (m > from && m <= to) return false;
  return true;
}

// Occurrences a query counts of `segments` (each a string of characters, '?'
// any one) joined by "*", on one record. Leading "?" of the first segment may
// stand before the text's start, as the index counts them.
uint32_t ScanCount(const Scan& s, size_t r, const std::vector<std::u16string>& segments) {
  const auto& t = s.text[r];
  // A literal before the text's start fails; a '?' there is allowed, and the break check then
  // starts from 0.
  auto at = [&](const std::u16string& seg, int64_t p) {
    if (p + int64_t(seg.size()) > int64_t(t.size())) return false;
    for (size_t i = 0; i < seg.size(); ++i)
      if (seg[i] != u'?' && (p + int64_t(i) < 0 || t[size_t(p) + i] != seg[i])) return false;
    return SpanFree(s.breaks[r], uint32_t(std::max<int64_t>(p, 0)), uint32_t(p + int64_t(seg.size()) - 1));
  };
  // chain(k, p, start): segment k at p, and the rest chained, with no piece start after `start`.
  std::function<bool(size_t, int64_t, uint32_t)> chain = [&](size_t k, int64_t p, uint32_t start) {
    if (!at(segments[k], p)) return false;
    // Piece starts are checked once, over the whole chain from the first segment's start to the
    // last segment's end.
    if (k + 1 == segments.size()) return SpanFree(s.pieces[r], start, uint32_t(p + int64_t(segments[k].size()) - 1));
    const int64_t from = p + int64_t(segments[k].size());
    // Each later segment is tried at every position after the previous one. The texts here have at
    // most 44 characters, so the 300 limit never cuts a chain.
    for (int64_t q = from; q <= from + 300 && q < int64_t(t.size()); ++q)
      if (chain(k + 1, q, start)) return true;
    return false;
  };
  // Leading '?' let a match start before the text. ?甲乙 is tried from position -1, and 甲乙 at 0 and
  // 1 then counts, with its start clamped to 0.
  int64_t lead = 0;
  while (size_t(lead) < segments[0].size() && segments[0][size_t(lead)] == u'?') ++lead;
  uint32_t n = 0;
  for (int64_t p = -lead; p < int64_t(t.size()); ++p) n += chain(0, p, uint32_t(std::max<int64_t>(p, 0)));
  return n;
}

TEST(BreakRule, AgreesWithAScanOfThePages) {
  // A fixed seed gives the same pages on every run.
  std::mt19937 rng(7);
  // 甲 appears twice in the list, so it is drawn half the time.
  const char* alphabet[] = {"甲", "乙", "丙", "甲"};
  std::vector<std::string> texts;
  for (int r = 0; r < 60; ++r) {
    std::string t;
    const int n = 5 + int(rng() % 40);
    for (int i = 0; i < n; ++i) {
      // Of 20 draws, one each gives a comma, a full stop, a piece break or a quote; the other 16
      // give a character.
      const uint32_t x = rng() % 20;
      if (x == 0) t += "，";
      else if (x == 1) t += "。";
      else if (x == 2) t += "</div>" + kItem;
      else if (x == 3) t += "「";
      else t += alphabet[rng() % 4];
    }
    texts.push_back(kItem + t + "</div>");
  }
  TempDir dir;
  BuildDataSet(dir, texts);
  WritePiecesAndBreaks(dir, texts);
  Scan scan;
  for (size_t r = 0; r < texts.size(); ++r) {
    const ByteString page = PagesFromTexts({texts[r]})[0].html;  // the same cell, page number 1
    IndexedText text;
    ExtractIndexedText(MakePage("t", "", texts[r]), 1, text);
    PageBreaks b;
    ExtractPageBreaks(MakePage("t", "", texts[r]), 1, b);
    // The scan uses the same extractors as the index, so only the rule itself is checked.
    scan.text.push_back(text.whole);
    scan.breaks.push_back(b.whole.breaks);
    scan.pieces.push_back(b.whole.items);
  }
  const std::vector<std::vector<std::u16string>> queries = {
      {u"甲乙"}, {u"甲甲"}, {u"甲乙丙"}, {u"甲?丙"}, {u"?甲乙"}, {u"甲", u"乙"}, {u"甲乙", u"丙"}, {u"甲", u"乙", u"丙"},
      {u"甲?", u"?乙"}, {u"丙", u"丙"},
  };
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  index.SetNoCrossBreaks(true);
  for (const auto& segs : queries) {
    std::u16string q;
    for (size_t k = 0; k < segs.size(); ++k) q += (k ? u"*" : u"") + segs[k];
    Hits expected;
    for (size_t r = 0; r < texts.size(); ++r)
      if (const uint32_t n = ScanCount(scan, r, segs)) {
        expected.records.push_back(uint32_t(r));
        expected.counts.push_back(n);
      }
    for (bool pairs : {true, false}) {
      index.SetUsePairFile(pairs);
      std::u16string query = q;
      index.AndSearch(query, true, false);
      EXPECT_EQ(HitsOf(index), expected) << Utf16ToUtf8(q) << (pairs ? " with pairs" : "");
      for (size_t i = 0; i < expected.records.size(); ++i) {
        std::vector<uint32_t> starts;
        index.KeywordStarts(expected.records[i], q, false, starts);
        EXPECT_EQ(starts.size(), expected.counts[i]) << Utf16ToUtf8(q) << " record " << expected.records[i];
      }
    }
  }
}

TEST(WithinPiece, NearAndExclusionStayInsideOnePiece) {
  TempDir dir;
  const std::vector<std::string> texts = {
      kItem + "春風楊柳</div>" + kItem + "離別</div>",  // 0: 離別 in the next piece
      kItem + "春風離別楊柳</div>",                    // 1: in the same piece
      kItem + "春風楊柳",                              // 2: a piece running on to 3
      "離別</div>" + kItem + "春風</div>",             // 3: ... which holds 離別
  };
  BuildDataSet(dir, texts);
  // Pieces by hand: record 3's first part continues record 2's piece.
  std::vector<PieceEntry> pieces = {
      PieceEntry{0, {0, 0, 0}, 1, 4, kNoPiece, "a", "", ""}, PieceEntry{0, {4, 0, 4}, 2, 2, kNoPiece, "b", "", ""},
      PieceEntry{1, {0, 0, 0}, 3, 6, kNoPiece, "c", "", ""}, PieceEntry{2, {0, 0, 0}, 4, 6, kNoPiece, "d", "", ""},
      PieceEntry{3, {2, 0, 2}, 5, 2, kNoPiece, "e", "", ""},
  };
  WritePiecesAndBreaks(dir, texts, &pieces);
  CIndex index;
  ASSERT_TRUE(index.Open(dir.path(), "Index", INDEX_WHOLE));
  struct Case {
    const char* what;
    bool within;
    Hits expected;
  };
  // Page by page, records 0, 1 and 3 hold 離別 and drop out, which leaves record 2 with its two
  // words. Piece by piece, record 0 stays because 離別 is in the next piece. Record 2 goes because
  // its piece d reaches into record 3's 離別, and record 3 keeps 春風 in piece e.
  for (const Case& c : {Case{"page by page", false, {{2}, {2}}}, Case{"piece by piece", true, {{0, 3}, {2, 1}}}}) {
    index.SetWithinPiece(c.within);
    std::u16string q = u"春風 楊柳";
    index.OrSearch(q, true, false);
    const std::u16string ran = u"春風 楊柳";
    index.ExcludeSearch(u"離別", false, &ran, 0);
    EXPECT_EQ(HitsOf(index), c.expected) << c.what;
  }
  // Within 10, each of records 0, 1 and 3 has both words page by page, but only record 1 has them
  // in one piece.
  for (const Case& c : {Case{"page by page", false, {{0, 1, 3}, {1, 1, 1}}}, Case{"piece by piece", true, {{1}, {1}}}}) {
    index.SetWithinPiece(c.within);
    std::u16string q = u"春風 離別";
    index.NearSearch(q, 10, true, false);
    EXPECT_EQ(HitsOf(index), c.expected) << "near, " << c.what;
  }
}

}  // namespace
