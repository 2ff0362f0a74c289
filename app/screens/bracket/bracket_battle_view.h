// The bracket's battle view: the match's heading, the two battle cards with the "VS" sign between
// them (a "CLASH" badge while a fate battle runs), the "Let Fate Battle" button and the compact
// bracket map with the current match marked. The view shows the model's current match; picks go
// out through the callbacks.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/bracket/bracket_battle_card.h"
#include "app/screens/bracket/bracket_map_view.h"
#include "app/screens/bracket/bracket_model.h"

#include <QPushButton>
#include <QWidget>

#include <functional>

namespace vaylo {

class AnimatedValue;
class BusySpinner;

// "VS", or while a fate battle runs, a rounded "CLASH" badge; switches over 140 ms.
class ClashSign : public QWidget {
public:
    explicit ClashSign(QWidget* parent);
    void setClash(bool clash);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimatedValue* m_value;
};

// The outlined "Let Fate Battle" button; while busy it reads "Battling...", shows a spinner and
// is disabled.
class FateButton : public QPushButton {
public:
    FateButton(int height, QWidget* parent);
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BusySpinner* m_spinner;
};

struct BracketBattleView {
    QWidget* view = nullptr;  // a scroll area
    BracketBattleCard* left = nullptr;
    BracketBattleCard* right = nullptr;
    ClashSign* sign = nullptr;
    FateButton* fate = nullptr;
    BracketMapView* map = nullptr;
};

// Builds the view of the model's current match in `parent`; `tight` (less than 720 high) makes
// it smaller. `onPick(right)` on a card's tap, `onFate` on the fate button.
BracketBattleView buildBracketBattleView(const BracketModel& model, bool tight,
                                         std::function<void(bool right)> onPick,
                                         std::function<void()> onFate, QWidget* parent);

}  // namespace vaylo
