/*
 * Builds two confetti layers on the body: a directional burst emitter and the result confetti,
 * both coloured from the theme and the room's accent. setColors recolours both while keeping the
 * burst's other settings. Each play first masks out the result text's current rectangle on both
 * layers, then fires the burst when allowed and always sets the result confetti's trigger.
 */
#include "app/screens/dice/dice_roll_celebration.h"

#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/juice_confetti.h"

#include <QRegion>

#include <numbers>

namespace vaylo {

using dice_ui::argb;

DiceRollCelebration::DiceRollCelebration(QWidget* body, const CosmeticTheme& theme,
                                         QColor roomAccent) {
    ConfettiEmitterSettings settings;
    settings.directionality = BlastDirectionality::directional;
    settings.blastDirection = std::numbers::pi / 2;
    settings.emissionFrequency = 0.04;
    settings.particlesPerEmission = 30;
    settings.minBlastForce = 3;
    settings.maxBlastForce = 8;
    settings.gravity = 0.2;
    settings.minimumSize = {20, 10};
    settings.maximumSize = {30, 15};
    settings.particleDrag = 0.05;
    settings.colors = {argb(theme.accent), argb(theme.secondary), argb(theme.tertiary), roomAccent};
    // The burst plays for 2000 ms each time play() fires it.
    m_burst = new ConfettiEmitter(body, settings, std::chrono::milliseconds(2000), {0, -1});
    m_resultConfetti = new JuiceConfetti(body, 0, {}, {0, -0.15});
}

void DiceRollCelebration::setColors(const CosmeticTheme& theme, QColor roomAccent) {
    m_resultConfetti->setColors(
        {roomAccent, argb(theme.secondary), argb(theme.tertiary), Qt::white});
    // The current settings are copied so only the colours change and the blast parameters set in
    // the constructor stay.
    ConfettiEmitterSettings settings = m_burst->simulation().settings();
    settings.colors = {argb(theme.accent), argb(theme.secondary), argb(theme.tertiary), roomAccent};
    m_burst->setSettings(std::move(settings));
}

void DiceRollCelebration::play(bool celebrate, int resultCount, bool reducedMotion) {
    // Masked where the result stands now: the deck has laid the revealed result out by the time
    // it is played, and the confetti is over long before the next one.
    for (QWidget* layer : layers()) {
        QRegion open(layer->rect());
        // A hidden or destroyed result leaves the whole layer open.
        if (m_result && m_result->isVisible())
            open -=
                QRect(layer->mapFromGlobal(m_result->mapToGlobal(QPoint(0, 0))), m_result->size());
        layer->setMask(open);
    }
    if (!reducedMotion && celebrate)
        m_burst->play();
    // Set on every call, so the result confetti can replay for each revealed result, even where
    // the burst was skipped.
    m_resultConfetti->setTrigger(resultCount);
}

QList<QWidget*> DiceRollCelebration::layers() const {
    return {m_burst, m_resultConfetti};
}

}  // namespace vaylo
