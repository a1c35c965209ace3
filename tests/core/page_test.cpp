/*
 * Tests two page parsers. ParsePage turns a page into three nodes: the title and the first two
 * table cells. SplitSegments cuts one node's text into main-text and note segments. Each helper
 * takes over the nodes the parser allocates, copies out their text and deletes them, so a case
 * compares plain strings.
 */
#include "core/page.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

using namespace tenseki::test;

namespace {

// Each node's text is read before the node is deleted, and the texts stay in list order, so the
// vector lines up with the expected parts.
std::vector<std::string> Parse(const std::string& page) {
  std::list<HTMLNode*> nodes;
  ParsePage(Bytes(page), nodes);
  std::vector<std::string> parts;
  for (HTMLNode* n : nodes) {
    parts.push_back(Str(*n->m_pText));
    delete n;
  }
  return parts;
}

// The cases show the tag rules: only lowercase title tags and uppercase TD tags count. Only the
// first two cells are kept, and three parts come back even for an empty page.
TEST(ParsePage, ThreeParts) {
  struct Case {
    std::string page;
    std::vector<std::string> parts;
  } cases[] = {
      {"<title>A</title><TD>B</TD><TD>C</TD>", {"A", "B", "C"}},
      {"<title>A</title><td>B</td>", {"A", "", ""}},
      {"<TITLE>A</TITLE><TD>B</TD>", {"", "", ""}},
      {"<title>A<TD>B</TD><TD>C</TD>", {"ABC", "", ""}},  // no title end: never reaches the cells
      {"<title>A</title ><TD>B</TD>", {"A</title >B", "", ""}},
      {"<html><head><title>T</title></head><TD width=80>x<br>y</TD><br>z<TD>C</TD>tail", {"T", "x<br>y", "C"}},
      {"<title>A</title><TD>a<table><tr><TD>b</TD>c</TD><TD>d</TD>", {"A", "a<table><tr>b", "d"}},
      {"<title>T</title><TD>1</TD><TD>2</TD><TD>3</TD>", {"T", "1", "2"}},
      {"<title>a>b</title><TDx>p<x<TD>q</TD>", {"a>b", "p<x<TD>q", ""}},
      {"<title>T</title><TD>ab<i", {"T", "ab", ""}},
      {"<title>T</title><TD><title>x</TD>", {"T", "<title>x", ""}},
      {"", {"", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.page), c.parts) << c.page;
}

std::vector<std::pair<int, std::string>> Split(const std::string& text) {
  HTMLNode node(Bytes(text));
  std::list<Seg*> segs;
  SplitSegments(node, segs);
  std::vector<std::pair<int, std::string>> out;
  for (Seg* s : segs) {
    out.emplace_back(s->m_nType, Str(*s->m_pText));
    delete s;
  }
  return out;
}

// Only the exact font tag in `note` opens a note. The first closing font tag ends it, even after a
// nested font tag. In every case here a main segment comes first, even if it is empty.
TEST(SplitSegments, MainTextAndAnnotations) {
  const std::string note = "<font size=-1 color=\"#993366\">";
  struct Case {
    std::string text;
    std::vector<std::pair<int, std::string>> segs;
  } cases[] = {
      {"x" + note + "note</font>y", {{SEG_MAIN, "x"}, {SEG_NOTE, "note"}, {SEG_MAIN, "y"}}},
      {note + "note", {{SEG_MAIN, ""}, {SEG_NOTE, "note"}}},
      {"a" + note + "n</font>", {{SEG_MAIN, "a"}, {SEG_NOTE, "n"}, {SEG_MAIN, ""}}},
      {"</font>a", {{SEG_MAIN, "</font>a"}}},
      {"<font color=\"#993366\">z", {{SEG_MAIN, "<font color=\"#993366\">z"}}},
      {note + "a<b>c</b>" + note + "d</font>e",
       {{SEG_MAIN, ""}, {SEG_NOTE, "a<b>c</b>"}, {SEG_NOTE, "d"}, {SEG_MAIN, "e"}}},
      {note + "a<font x>b</font>c</font>", {{SEG_MAIN, ""}, {SEG_NOTE, "a<font x>b"}, {SEG_MAIN, "c</font>"}}},
      {"", {{SEG_MAIN, ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.segs) << c.text;
}

}  // namespace
