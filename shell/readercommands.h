// Command numbers of the reading aids (vertical text, reading comfort, bookmarks,
// rare characters). They lie above the reader's original commands and never reuse one.
#pragma once

enum ReaderAidCommand : int {
  ID_VIEW_VERTICAL = 33101,     // 縦書き (checked while on)
  ID_VIEW_ZOOM_IN = 33102,      // 文字を大きく ("+" in the reading view)
  ID_VIEW_ZOOM_OUT = 33103,     // 文字を小さく ("-" in the reading view)
  ID_VIEW_ZOOM_RESET = 33104,   // 標準の大きさ ("0" in the reading view)
  ID_VIEW_FONT = 33105,         // 書体と文字の大きさ...
  ID_VIEW_THEME_LIGHT = 33106,  // 明るい配色
  ID_VIEW_THEME_DARK = 33107,   // 暗い配色
  ID_VIEW_TYPEFACE_SANS = 33108,   // ゴシック体 (Noto Sans CJK)
  ID_VIEW_TYPEFACE_SERIF = 33109,  // 明朝体 (Noto Serif CJK)

  ID_BOOKMARK_ADD = 33111,      // しおりを挟む...
  ID_BOOKMARK_LIST = 33112,     // しおりの一覧...
  ID_RESTORE_POSITION = 33113,  // 起動時に前回の頁を開く (checked while on)
  ID_CLEAR_HISTORY = 33114,     // 検索履歴を消す

  ID_PICK_CHARACTER = 33121,  // 選んだ字を検索語に入れる
  ID_CHAR_INFO = 33122,       // 文字情報...

  ID_NAV_BACK = 33141,     // 戻る (Alt+Left): the place the reading view showed before
  ID_NAV_FORWARD = 33142,  // 進む (Alt+Right)
  ID_FIND_IN_PAGE = 33143,  // 頁内を検索 (Ctrl+Shift+F): the find bar over the reading view
  ID_PREFERENCES = 33144,   // 設定...: the settings in one dialog
};
