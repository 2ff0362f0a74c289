/*
 * Builds the games' one-shot confetti emitter from fixed blast, gravity, drag and size settings,
 * taking only the emission frequency, colours, batch size and strongest blast from the caller.
 */
#include "app/screens/games/common/game_confetti.h"

#include "app/widgets/confetti_emitter.h"

#include <numbers>

namespace vaylo {

ConfettiEmitter* makeGameConfetti(QWidget* parent, double emissionFrequency,
                                  std::vector<QColor> colors, int particlesPerEmission,
                                  double maxBlastForce) {
    ConfettiEmitterSettings settings;
    settings.directionality = BlastDirectionality::directional;
    settings.blastDirection = std::numbers::pi / 2;
    settings.particlesPerEmission = particlesPerEmission;
    settings.emissionFrequency = emissionFrequency;
    settings.minBlastForce = 3;
    settings.maxBlastForce = maxBlastForce;
    settings.gravity = 0.16;
    settings.particleDrag = 0.05;
    settings.minimumSize = {20, 10};
    settings.maximumSize = {30, 15};
    // The caller's vector is taken by value and moved on, so it is not copied again here.
    settings.colors = std::move(colors);
    // Without looping the emitter runs once, for the 3 seconds passed below.
    settings.shouldLoop = false;
    return new ConfettiEmitter(parent, std::move(settings), std::chrono::seconds(3),
                               QPointF(0, -1));
}

}  // namespace vaylo
