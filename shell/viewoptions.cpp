#include "shell/viewoptions.h"

#include <QSettings>

#include "panel/leftform.h"
#include "platform/qt/platform.h"
#include "shell/bookview.h"
#include "shell/mainfrm.h"

namespace tenseki::shell {

namespace {
const QString kFormKey = QStringLiteral("Reading/CharacterForms");
const QString kPunctuationKey = QStringLiteral("Reading/Punctuation");
}  // namespace

CViewOptions::CViewOptions(CMainFrame* frame) : QObject(frame), m_pFrame(frame) {
  auto profile = platform::Profile();
  const int form = profile->value(kFormKey, 0).toInt();
  // A form whose tables are missing falls back to the stored one, silently at start.
  const ViewForm wanted = form == 1 ? ViewForm::Traditional : form == 2 ? ViewForm::Japanese : ViewForm::Stored;
  m_forms.SetForm(m_forms.Available(wanted) ? wanted : ViewForm::Stored);
  m_forms.SetPunctuation(profile->value(kPunctuationKey, true).toBool());
  m_pPanel = frame->m_pLeftForm;
  if (m_pPanel) m_pPanel->SetViewForms(&m_forms);
}

CViewOptions::~CViewOptions() {
  if (m_pPanel && m_pPanel->ViewForms() == &m_forms) m_pPanel->SetViewForms(nullptr);
}

bool CViewOptions::SetForm(ViewForm form) {
  QString why;
  if (!m_forms.Available(form, &why)) {
    platform::MessageBox(m_pFrame, QStringLiteral("字体を変換する表 (OpenCC) を読み込めませんでした。\n%1").arg(why));
    m_pFrame->UpdateCommandUI();
    return false;
  }
  if (form != m_forms.Form()) {
    m_forms.SetForm(form);
    platform::Profile()->setValue(kFormKey, int(form));
    Reshow();
  }
  m_pFrame->UpdateCommandUI();
  return true;
}

void CViewOptions::SetPunctuation(bool shown) {
  if (shown != m_forms.Punctuation()) {
    m_forms.SetPunctuation(shown);
    platform::Profile()->setValue(kPunctuationKey, shown);
    Reshow();
  }
  m_pFrame->UpdateCommandUI();
}

void CViewOptions::Reshow() {
  CLeftForm* panel = m_pPanel;
  CBookView* view = m_pFrame->m_pBookView;
  if (!panel || !view || view->IsBlank()) return;
  // The page on display is written again from its composed bytes and loaded at
  // the same address (its anchor, when it has one).
  const QString address = view->GetLocationURL();
  if (panel->RewritePageFile(address.section(QLatin1Char('#'), 0, 0))) m_pFrame->Navigate2(address);
}

}  // namespace tenseki::shell
