// The games' celebration: confetti blasting down from the top centre of `parent` for 3 s, 40
// pieces a batch, blast force 3 to 8, gravity 0.16, drag 0.05, pieces 20 x 10 to 30 x 15, no
// loop; each game picks how often a frame emits and the colours.
#pragma once

#include <QColor>

#include <vector>

class QWidget;

namespace vaylo {

class ConfettiEmitter;

ConfettiEmitter* makeGameConfetti(QWidget* parent, double emissionFrequency,
                                  std::vector<QColor> colors);

}  // namespace vaylo
