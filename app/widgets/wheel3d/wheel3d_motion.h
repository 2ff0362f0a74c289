// The stage's own two springs: the stretch of the rotor that follows the user's pull and the
// presentation turn of the whole wheel that lays a settled winner level. Each frame uses at most
// 0.05 s of elapsed time in sub-steps of at most 1/120 s, so a stalled frame never makes them
// jump; under reduced motion both jump straight to their targets.
#pragma once

namespace vaylo {

// Wraps an angle into [-pi, pi].
double wheel3dWrapAngle(double angle);

struct Wheel3dStageMotion {
    double presentationAngle = 0;
    double presentationTarget = 0;
    double presentationVelocity = 0;
    double stretch = 0;
    double stretchVelocity = 0;
    double stretchTarget = 0;
    double direction = 0;
    double directionVelocity = 0;
    double directionTarget = 0;

    void advanceJelly(double elapsedSeconds, bool reducedMotion);
    void advancePresentation(double elapsedSeconds, bool reducedMotion);
};

}  // namespace vaylo
