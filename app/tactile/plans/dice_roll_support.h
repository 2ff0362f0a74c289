// The physics-free pieces of a simulated dice run: the per-frame tests on die positions, the
// impact recorder, the support test over the last step's contacts, and the orientations a run
// starts from. The simulation feeds them plain numbers read from its bodies.
#pragma once

#include "app/tactile/die_kind.h"
#include "app/tactile/plans/dice_roll_trajectory.h"
#include "app/tactile/tactile_math.h"

#include "toolkit/core/seeded_random.h"

#include <vector>

namespace vaylo {

// Off the table for good: below -1.5, beyond 21 on x or z, or no longer a finite pose (a
// non-finite body must never reach a replay or a camera).
bool dieEscaped(const physics::Vec3& position, const physics::Quat& orientation);
// Inside the tray: y >= -0.25, |x| < 20 and |z| < 20.
bool dieInTray(const physics::Vec3& position);

// The inner walls stand at +-12.4 and are 1 thick: their faces are 11.9 from the centre.
inline constexpr double kInnerWallFace = 11.9;
// The die's centre lies between the inner walls' faces; a die beyond them lies on or past a
// wall and never counts as landed.
bool dieInsideInnerWalls(const physics::Vec3& position);
// Radius of the ball around the die's centre that holds the whole die at that scale.
double dieBoundingRadius(DieKind kind, double scale);
// Both speeds strictly below their limits.
bool dieQuiet(double speed, double angularSpeed, double linearLimit, double angularLimit);

// One contact equation of the last engine step. i and j are the run's die indices of its two
// bodies, or -1 for the floor and walls; the normal points from body i to body j.
struct SupportContact {
    int i = -1;
    int j = -1;
    double normalY = 0.0;
};

// Whether some contact holds die `die` up: another die more than 0.4 below it, or a normal that
// points into it from below (y above 0.45 when it is body j, below -0.45 when it is body i).
bool hasSupport(const std::vector<SupportContact>& contacts, const std::vector<double>& diceCentreY,
                int die);

// Turns "collide" events into impacts: at least 1.5 along the normal and at least 4 frames after
// the die's previous recorded impact.
class DiceImpactRecorder {
public:
    explicit DiceImpactRecorder(int dieCount);

    // One contact of die `die` during loop frame `frameCounter` (frames completed so far), with
    // the impact velocity along its normal and the die's x and z. True when recorded.
    bool offer(int die, double impactVelocityAlongNormal, int frameCounter, double x, double z);

    const std::vector<DiceImpactEvent>& impacts() const { return m_impacts; }
    std::vector<DiceImpactEvent> takeImpacts() { return std::move(m_impacts); }

private:
    std::vector<int> m_lastImpactFrame;
    std::vector<DiceImpactEvent> m_impacts;
};

// Unit horizontal direction from a position to the table centre; when the die stands over the
// centre (shorter than 0.001), the direction back against the throw.
physics::Vec3 horizontalDirectionToCentre(const physics::Vec3& position, double throwAngle);

// Orientation from yaw, pitch and roll (radians).
physics::Quat eulerOrientation(double yaw, double pitch, double roll);

// An orientation that shows `face` up, tipped by less than `tilt` radians toward a random heading
// and spun randomly about it. Draws exactly three doubles. A face the kind lacks is a state error.
physics::Quat orientationWithFaceUp(DieKind kind, int face, SeededRandom& random, double tilt);

}  // namespace vaylo
