// CReadingTrail: the pages and hit pages the reading view has shown, for going
// back and forward through them (Alt+Left/Right, the toolbar). A child of the window.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

class CMainFrame;

namespace tenseki::shell {

class CReaderAids;

// One place the reading view showed: a page of a volume, or a hit page of a search.
struct ReadingPlace {
  int32_t slot = 0;     // a page: the volume's catalogue slot
  int32_t page = 0;     // and its page number
  int32_t record = -1;  // a hit page: its record (-1: a page)
  int32_t hit = 0;      // the hit shown last on it
  QString keywords;     // the search that marked it
  int32_t scope = 0;
  bool variants = true;
  int near = 0;

  bool IsHit() const { return record >= 0; }
  bool SamePage(const ReadingPlace& other) const;
};

class CReadingTrail : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxPlaces = 100;
  CReadingTrail(CMainFrame* frame, CReaderAids* aids);

  // Called whenever the reading view navigates: the place shown is taken once
  // the panel has settled its position (a new place drops the forward ones).
  void Navigated();
  bool CanGoBack() const { return m_nCurrent > 0; }
  bool CanGoForward() const { return m_nCurrent + 1 < int(m_places.size()); }
  void GoBack() { Go(-1); }
  void GoForward() { Go(1); }
  void Clear();  // another collection: the places no longer apply

  const std::vector<ReadingPlace>& Places() const { return m_places; }
  int Current() const { return m_nCurrent; }  // -1 while empty

 private:
  void Take();
  bool PlaceShown(ReadingPlace& place) const;  // false for the blank view or another page
  void Go(int delta);

  CMainFrame* m_pFrame;
  CReaderAids* m_pAids;
  std::vector<ReadingPlace> m_places;
  int m_nCurrent = -1;
  bool m_bPending = false;
};

}  // namespace tenseki::shell
