// CViewOptions: the 表示 menu's choice of character forms (原文のまま / 繁体字 / 日本の字体)
// and 句読点を表示; kept in the profile, applied to every page the panel writes.
#pragma once

#include <QObject>
#include <QPointer>

#include "panel/viewforms.h"

class CMainFrame;
class CLeftForm;

namespace tenseki::shell {

// Command numbers of the view options and saved searches; above the reader's
// other command ranges, none reused.
enum ViewOptionCommand : int {
  ID_VIEW_FORM_STORED = 33401,       // 原文のまま
  ID_VIEW_FORM_TRADITIONAL = 33402,  // 繁体字
  ID_VIEW_FORM_JAPANESE = 33403,     // 日本の字体 (新字体)
  ID_VIEW_PUNCTUATION = 33404,       // 句読点を表示 (checked while on)
  ID_SEARCH_SAVE = 33411,            // 検索を保存...
  ID_SEARCH_SAVED = 33412,           // 保存した検索...
};

class CViewOptions : public QObject {
  Q_OBJECT

 public:
  // Reads the options from the profile and hands them to the panel (the
  // reading aids add the commands). The frame's panes must exist.
  explicit CViewOptions(CMainFrame* frame);
  ~CViewOptions() override;

  // Each keeps the choice in the profile and shows the current page again; a
  // form whose tables cannot be loaded is refused with a message (false).
  bool SetForm(ViewForm form);
  void SetPunctuation(bool shown);
  const CViewForms& Forms() const { return m_forms; }

 private:
  void Reshow();

  CMainFrame* m_pFrame;
  QPointer<CLeftForm> m_pPanel;  // borrows m_forms while both live
  CViewForms m_forms;
};

}  // namespace tenseki::shell
