// Command numbers of the scholar tools: a block of their own (332xx) above the
// reader's commands and the reading aids' 331xx, never reusing a number.
#pragma once

enum ScholarCommand : int {
  ID_SCHOLAR_CONCORDANCE = 33201,         // 用例一覧
  ID_SCHOLAR_STATISTICS = 33202,          // 検索の統計
  ID_SCHOLAR_QUERY_RUN = 33203,           // 検索した字形
  ID_SCHOLAR_EXPORT_ROWS = 33204,         // 検索結果を書き出す
  ID_SCHOLAR_EXPORT_CONCORDANCE = 33205,  // 用例一覧を書き出す
  ID_EDIT_COPY_CITATION = 33206,          // 出典付きでコピー
  ID_EDIT_CITATION_FORMAT = 33207,        // 引用の書式
};
