// What the navigation panel asks of the main window: the reading view, the
// toolbar's page slider and label, and the caption. The main window implements
// it; panel tests use a fake.
#pragma once

#include <QString>

class IReaderHost {
 public:
  virtual ~IReaderHost() = default;
  // Opens an address in the reading view: "about:blank" or a local file path,
  // optionally followed by "#" and an anchor name.
  virtual void Navigate2(const QString& address) = 0;
  virtual void SetPageSliderRange(int min, int max, bool redraw) = 0;
  virtual void SetPageSliderPos(int pos) = 0;
  virtual void SetPageLabel(const QString& text) = 0;
  virtual void SetCaption(const QString& text) = 0;
};
