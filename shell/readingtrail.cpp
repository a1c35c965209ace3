/*
 * Keeps a back-and-forward list of the places the reading view has shown, with one index as the
 * current place. Navigated queues one deferred Take per turn of the event loop. Take reads the
 * shown place from the panel and view and records it. Go moves the index first and then reopens
 * that place, either through the panel's hit page or through CReaderAids::GoTo.
 */
#include "shell/readingtrail.h"

#include <QTimer>

#include "panel/leftform.h"
#include "shell/bookview.h"
#include "shell/mainfrm.h"
#include "shell/readeraids.h"

namespace tenseki::shell {

// Hit places compare by record and query but not by hit index, so stepping between hits of one
// page is one place; plain places compare by slot and page.
bool ReadingPlace::SamePage(const ReadingPlace& o) const {
  if (IsHit() != o.IsHit()) return false;
  if (IsHit())
    return record == o.record && keywords == o.keywords && scope == o.scope &&
           variants == o.variants && near == o.near;
  return slot == o.slot && page == o.page;
}

CReadingTrail::CReadingTrail(CMainFrame* frame, CReaderAids* aids)
    : QObject(frame), m_pFrame(frame), m_pAids(aids) {}

void CReadingTrail::Navigated() {
  // Volume and page steps set the position after the page is asked for; the
  // place is taken when the event loop comes round.
  if (m_bPending) return;
  m_bPending = true;
  QTimer::singleShot(0, this, &CReadingTrail::Take);
}

bool CReadingTrail::PlaceShown(ReadingPlace& place) const {
  const CLeftForm* f = m_pFrame->m_pLeftForm;
  const CBookView* view = m_pFrame->m_pBookView;
  if (!f || !view || view->IsBlank()) return false;
  // The anchor after '#' is dropped, so every hit anchor of one file gives the same path.
  const QString path = view->GetLocationURL().section(QLatin1Char('#'), 0, 0);
  if (path.isEmpty()) return false;
  if (path == f->HitFile() && f->HitRecord() >= 0) {
    const PanelQuery q = f->Query();
    place.record = f->HitRecord();
    place.hit = f->CurrentHit();
    place.keywords = q.keywords;
    place.scope = q.scope;
    place.variants = q.variants;
    place.near = f->NearDistanceOfSearch();
    return true;
  }
  if (path == f->PageFile() && f->CurrentEntry() > 0) {
    place.slot = f->CurrentEntry();
    place.page = f->CurrentPage();
    return true;
  }
  return false;
}

void CReadingTrail::Take() {
  m_bPending = false;
  ReadingPlace place;
  if (!PlaceShown(place)) return;
  if (m_nCurrent >= 0 && m_places[size_t(m_nCurrent)].SamePage(place)) {
    m_places[size_t(m_nCurrent)].hit = place.hit;  // a step between hits of one page
    return;
  }
  // Forward entries past the current place go before the new one is appended; with m_nCurrent at
  // -1 the list is emptied.
  m_places.resize(size_t(m_nCurrent + 1));
  m_places.push_back(place);
  // Past kMaxPlaces the oldest place is dropped, and the newest stays current.
  if (int(m_places.size()) > kMaxPlaces) m_places.erase(m_places.begin());
  m_nCurrent = int(m_places.size()) - 1;
}

void CReadingTrail::Go(int delta) {
  const int target = m_nCurrent + delta;
  if (target < 0 || target >= int(m_places.size())) return;
  CLeftForm* f = m_pFrame->m_pLeftForm;
  if (!f) return;
  // The place becomes current first: showing it is then no new visit.
  m_nCurrent = target;
  const ReadingPlace& p = m_places[size_t(target)];
  if (p.IsHit())
    f->ShowHitPageAt(p.record, p.hit, p.keywords, p.scope, p.variants, p.near);
  else
    m_pAids->GoTo(p.slot, p.page);
}

void CReadingTrail::Clear() {
  m_places.clear();
  m_nCurrent = -1;
}

}  // namespace tenseki::shell
