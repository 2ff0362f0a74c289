// The quest's run phase: stats bar, map, battle card, approach cards and dice panel, stacked in
// one column (scrolling only when the sections' minimums exceed the height) or, landscape, the
// battle card beside the approach cards over the dice panel. The view only places its sections;
// the screen hands each section its state. After every placement it calls `onLaidOut`, since
// what the sections show depends on the sizes they got (`compact`, the design heights).
//
// Ownership: `dice` must outlive the view (its dice panel attaches a stage to it). Threading: UI
// thread only.
#pragma once

#include "app/screens/games/rizoz_azaz/quest_view_model.h"
#include "app/widgets/dice3d/dice3d_controller.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

namespace vaylo {

struct CosmeticTheme;
class QuestRoll3dStage;

namespace quest {

class ApproachCard;
class BattleCard;
class DicePanel;
class QuestMap;
class StatsBar;

class RunView : public QWidget {
public:
    // `battleStage` empty: the real battle stage; `diceStage` makes the dice stage.
    RunView(bool landscape, Dice3dController& dice, const CosmeticTheme& theme,
            const Dice3dStageFactory& diceStage,
            const std::function<QuestRoll3dStage*(QWidget* parent)>& battleStage, int dieSides,
            std::function<void(bool)> onStageReady, std::function<void()> onLaidOut,
            QWidget* parent);

    void resizeEvent(QResizeEvent*) override;

    const bool landscape;
    bool compact = false;
    double statsDesign = 74;
    double mapDesign = 92;
    double stagePreferred = 150;
    StackedLayout layout;
    StatsBar* stats;
    QuestMap* map;
    BattleCard* battle;
    std::vector<ApproachCard*> approaches;
    DicePanel* dicePanel;

private:
    void placeStacked(double w, double h);
    void placeLandscape(double w, double h);
    // Two rows of two cards filling the area.
    void placeGrid(const QRectF& area, double gap);

    std::function<void()> m_onLaidOut;
    QScrollArea* m_scroll;
    QWidget* m_content;
};

}  // namespace quest
}  // namespace vaylo
