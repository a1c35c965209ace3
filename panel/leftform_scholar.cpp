// The panel's entry for the scholar tools: a hit page opened at a given anchor.
#include <algorithm>

#include "panel/leftform.h"
#include "platform/qt/platform.h"
#include "render/htmlmodel.h"
#include "render/render.h"

bool CLeftForm::ShowHitPageAt(int32_t record, int32_t anchor, const QString& keywords, int32_t scope,
                              bool variants, int near) {
  ByteString html;
  int32_t anchors = 0;
  try {
    // Near-by positions come from the open index, which holds the scope's text.
    std::vector<uint32_t> starts;
    const bool onlyNear = (near > 0 || m_index.NoCrossBreaks()) && scope == m_nScope && record >= 0;
    if (onlyNear) starts = NearStartsFor(uint32_t(record), keywords, near, variants);
    anchors = RenderHitPage(m_index, record, html, keywords.toStdU16String(), scope, variants,
                                    onlyNear ? &starts : nullptr);
  } catch (const std::exception&) {
    // A read error of the store: the page is not shown, and the user is told.
    tenseki::platform::MessageBox(this, QStringLiteral("この頁を読み込めませんでした。コレクションのファイルが開いている間に変わったか、壊れています。"
                                             "コレクションを開き直して下さい。"));
    return false;
  }
  if (html.empty()) return false;
  const QString& target = m_bHitFileToggle ? m_strHitFile1 : m_strHitFile2;
  if (!WritePageFile(target, QByteArray(reinterpret_cast<const char*>(html.data()),
                                        static_cast<qsizetype>(html.size()))))
    return false;
  m_nHitCount = anchors;
  m_nCurHit = anchors > 0 ? std::clamp(anchor, 0, anchors - 1) : 0;
  Navigate(target + QLatin1Char('#') + QString::fromStdString(AnchorName(m_nCurHit)));
  m_strHitFile = target;
  m_bHitFileToggle = !m_bHitFileToggle;
  m_nHitRecord = record;
  emit HitPageShown(record);
  return true;
}
