// The race's die on the dice stage: one six-sided die in the 3D dice room (or the stage's flat
// view where the machine cannot draw 3D), thrown through the stage's controller, which draws
// the face from its secure source before the throw. The room takes the active theme's colours.
//
// Ownership: the stage widget is a child of `parent`; this object deletes it before its
// controller goes. Threading: UI thread only.
#pragma once

#include "app/screens/games/dazod_avuzod/race_die.h"
#include "app/widgets/dice3d/dice3d_controller.h"

#include <QPointer>

namespace vaylo {

struct CosmeticTheme;

class StageRaceDie final : public RaceDie {
public:
    // The stage's timers run on `scheduler`, which must outlive the die.
    StageRaceDie(Scheduler& scheduler, const CosmeticTheme& theme, bool reducedMotion,
                 QWidget* parent);
    ~StageRaceDie() override;

    // The die area's stage settings: one d6, no antialiasing, camera 0.98 away at target height
    // 1 and 27 degrees of elevation, the theme's room and die colours.
    static Dice3dStageSettings settingsFor(const CosmeticTheme& theme, bool reducedMotion);

    QWidget* view() override { return m_stage; }
    bool isReady() const override { return m_controller.isReady(); }
    QCoro::Task<int> roll(GestureStrength gesture, bool reducedMotion) override;
    void beginPickup(QPointF point) override { m_controller.beginPickup(point); }
    void movePickup(QPointF point) override { m_controller.movePickup(point); }
    void releasePickupForRoll() override { m_controller.releasePickupForRoll(); }
    void cancelPickup() override { m_controller.cancelPickup(); }
    void resetView() override { m_controller.resetView(); }
    void setPictureScale(double scale) override;

private:
    Dice3dController m_controller;
    QPointer<Dice3dStageView> m_stage;
};

}  // namespace vaylo
