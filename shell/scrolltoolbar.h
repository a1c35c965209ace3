// CSCrollToolBar: the navigation toolbar: ten command buttons, the page slider
// and the page label. Owns its controls; the panel pointer is not owned.
#pragma once

#include <QAction>
#include <functional>

#include "shell/xtoolbar.h"

class CLeftForm;
class CXEdit;
class CXSliderCtrl;

class CSCrollToolBar : public CXToolBar {
  Q_OBJECT

 public:
  explicit CSCrollToolBar(QWidget* parent = nullptr);

  // The toolbar's item table: ten buttons, separators and the two placeholders.
  static QList<Item> ToolbarResource();
  // Builds buttons (with the command actions actionFor gives), slider and label.
  bool Create(const std::function<QAction*(int)>& actionFor);

  // The end of a slider movement: shows the page at the slider's position.
  void OnEndTrack();
  void SetPageLabel(const QString& text);
  // The label for the panel's reading position: "page/pages" within the volume
  // ("2/12"); empty while no volume is read.
  void ShowReadingPosition();

  CXSliderCtrl* m_wndPageSlider = nullptr;
  CXEdit* m_wndPageLabel = nullptr;
  CLeftForm* m_pLeftForm = nullptr;
};
