// Command numbers of the reader's menus, accelerators and toolbar. The numbers
// are the resource numbers the commands have always had.
#pragma once

enum ShellCommand : int {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_FILE_PRINT = 57607,  // print with the print dialog (reading view only)
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_NEXT_PANE = 57680,
  ID_PREV_PANE = 57681,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,

  ID_RIGHT_COPY = 32771,
  ID_RIGHT_SELECTALL = 32772,
  ID_VIEW_FULLSCREEN = 32774,
  ID_PRINT_SETUP = 32776,
  ID_PRINT = 32777,
  ID_SELECT_ALL = 32778,
  ID_PREV_PAGE = 32780,
  ID_NEXT_PAGE = 32781,
  ID_SLIDER_PLACE = 32787,
  ID_LABEL_PLACE = 32788,
  ID_NEXT_VOLUME = 32790,
  ID_PREV_VOLUME = 32791,
  ID_HELP_FILE = 32798,
  ID_PREV_HIT = 32805,
  ID_NEXT_HIT = 32806,

  // Commands added with the standard desktop keys, above the reading aids' 331xx.
  ID_FIND_KEYWORD = 33131,  // 検索語の入力 (Ctrl+F)
  ID_MENU_BAR = 33132,      // F10: opens the first menu of the menu bar
};

// Control numbers of the navigation toolbar.
enum ShellControl : int { IDC_PAGE_SLIDER = 101, IDC_PAGE_LABEL = 102, IDC_SPLASH_PLAYER = 104 };
