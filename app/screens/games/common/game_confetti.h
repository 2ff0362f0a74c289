// The games' celebration: confetti blasting down from the top centre of `parent` for 3 s, blast
// force from 3, gravity 0.16, drag 0.05, pieces 20 x 10 to 30 x 15, no loop; each game picks how
// often a frame emits and the colours, and may change the batch (40 pieces) and the strongest
// blast (8).
#pragma once

#include <QColor>

#include <vector>

class QWidget;

namespace vaylo {

class ConfettiEmitter;

ConfettiEmitter* makeGameConfetti(QWidget* parent, double emissionFrequency,
                                  std::vector<QColor> colors, int particlesPerEmission = 40,
                                  double maxBlastForce = 8);

}  // namespace vaylo
