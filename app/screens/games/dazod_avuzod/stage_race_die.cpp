/*
 * Builds the race's six-sided die on a 3D dice stage in the theme's colours, and exposes the
 * stage's controller through RaceDie's interface. The constructor puts the controller and the
 * forwarding callbacks into the settings before the stage is created. The destructor removes the
 * stage before disposing of the controller.
 */
#include "app/screens/games/dazod_avuzod/stage_race_die.h"

#include "app/screens/games/common/game_dice.h"
#include "app/services/cosmetic_theme.h"

namespace vaylo {

Dice3dStageSettings StageRaceDie::settingsFor(const CosmeticTheme& theme, bool reducedMotion) {
    Dice3dStageSettings settings;
    settings.spec = DiceSpec::d6();
    settings.antialias = false;
    settings.centerFraming = false;
    settings.cameraDistanceScale = 0.98;
    settings.cameraTargetHeight = 1.0;
    settings.cameraElevationDegrees = 27.0;
    settings.tableColor = theme.panel;
    settings.backdropColor = theme.deepBackground;
    settings.accentColor = theme.accent;
    settings.rimColor = theme.secondary;
    settings.lookKey = theme.id.toStdString();
    settings.dieColors = themeDieColors(theme);
    settings.reducedMotion = reducedMotion;
    settings.semanticsLabel = QStringLiteral("Dice roller");
    return settings;
}

StageRaceDie::StageRaceDie(Scheduler& scheduler, const CosmeticTheme& theme, bool reducedMotion,
                           QWidget* parent) {
    Dice3dStageSettings settings = settingsFor(theme, reducedMotion);
    settings.controller = &m_controller;
    // Forwarded at call time: the screen sets its callbacks after the die is made.
    settings.onImpact = [this](const DiceImpactEvent& event) {
        if (onImpact)
            onImpact(event.speed);
    };
    settings.onReadyChanged = [this](bool ready) {
        if (onReadyChanged)
            onReadyChanged(ready);
    };
    m_stage = createDice3dStage(scheduler, std::move(settings), parent);
}

StageRaceDie::~StageRaceDie() {
    // The stage ends first (a throw in flight fails), then the controller stops forwarding.
    delete m_stage.data();
    m_controller.dispose();
}

void StageRaceDie::setPictureScale(double scale) {
    // The stage may already be gone with its parent, so the call is skipped then.
    if (m_stage)
        m_stage->setPictureScale(scale);
}

QCoro::Task<int> StageRaceDie::roll(GestureStrength gesture, bool reducedMotion) {
    auto throwing = m_controller.roll(DiceSpec::d6(), gesture, reducedMotion);
    // Returns the outcome's total, which for a single d6 is the face rolled.
    const DiceRollOutcome outcome = co_await std::move(throwing);
    co_return outcome.total();
}

}  // namespace vaylo
