// The bracket's champion view: the trophy, the champion's name, the full bracket map with the
// champion, "Again" and the share button for a "Bracket Champion" card. Its buttons ignore
// presses for a moment (PressGuard), as it comes up under quickly tapping fingers.
//
// Ownership: `shares` and `clock` must outlive the view. Threading: UI thread only.
#pragma once

#include "app/screens/bracket/bracket_map_view.h"
#include "app/screens/bracket/bracket_model.h"

#include <QPushButton>
#include <QWidget>

#include <functional>

namespace vaylo {

class Clock;
class ShareCardService;
struct CosmeticTheme;

struct BracketChampionView {
    QWidget* view = nullptr;  // a scroll area
    BracketMapView* map = nullptr;
    QPushButton* again = nullptr;
};

// Builds the view of the model's champion in `parent`, at least `viewHeight` high (less the
// margins); the share card takes the theme's name and colours. `onAgain` on "Again".
BracketChampionView buildBracketChampionView(const BracketModel& model, int viewHeight,
                                             const CosmeticTheme& theme, ShareCardService& shares,
                                             const Clock& clock, std::function<void()> onAgain,
                                             QWidget* parent);

}  // namespace vaylo
