// How a toss of the dice maps onto the throw: the energy of a release from its recent speed and
// its drag length, and the direction it goes. Shared by every screen that lets the user toss dice
// by hand (the dice roller, the dice race).
#pragma once

#include "app/tactile/gesture.h"

namespace vaylo {

struct DiceRoll3dResponse {
    static constexpr double kMinEnergy = 0.18;

    // 0.18..1 from the recent speed (shorter sides of the area per second) and the drag length
    // (as a share of the shorter side); either alone can carry the toss. A non-finite argument
    // gives the floor.
    static double energyFromToss(double flickSpeed, double dragRatio);

    // The drag's direction when it is finite and at least 1 px long, else the tail's when it is
    // finite and not tiny, else straight up the screen (0, -1).
    static GesturePoint tossDirection(GesturePoint drag, GesturePoint tailDirection);
};

}  // namespace vaylo
