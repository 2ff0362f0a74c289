// The physics-free parts of a coin flip: the launch plan of a gesture, the velocities a launch or
// a playground flick gives the coin, the face test, the impact spacing, the run's step limits and
// the static boxes of the coin room and its launcher.
#pragma once

#include "app/tactile/gesture.h"
#include "app/tactile/plans/coin_flip_tuning.h"
#include "app/tactile/tactile_math.h"

#include "toolkit/core/seeded_random.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vaylo {

struct CoinLaunchPlan {
    double strength = 0.0;  // 0..1
    double vx = 0.0;
    double vy = 0.0;  // up
    double vz = 0.0;  // before the spin sign
    double spin = 0.0;
    double energy = 0.0;  // 0..1, camera shake only
    int bounces = 0;      // impacts the planner waits for (at most 2 are awaited)

    static CoinLaunchPlan fromGesture(const GestureStrength& gesture, std::int64_t seed);

    bool operator==(const CoinLaunchPlan&) const = default;
};

struct CoinFlipFrame {
    physics::Vec3 position;
    physics::Quat orientation;
    bool operator==(const CoinFlipFrame&) const = default;
};

struct CoinFlipImpact {
    int step = 0;
    double speed = 0.0;
    bool operator==(const CoinFlipImpact&) const = default;
};

struct CoinFlipTrajectory {
    CoinLaunchPlan plan;
    std::vector<CoinFlipFrame> frames;  // frame 0 is the release pose
    std::vector<CoinFlipImpact> impacts;
};

// Linear and angular velocity of a coin body.
struct CoinTossImpulse {
    physics::Vec3 linear;
    physics::Vec3 angular;
    bool operator==(const CoinTossImpulse&) const = default;
};

// The velocities applyCoinLaunch gives the coin body for a plan, spin sign and spin scale.
CoinTossImpulse coinLaunchVelocities(const CoinLaunchPlan& plan, int spinSign, double spinScale);

// A playground flick; random is the stage's own unseeded generator.
CoinTossImpulse sandboxCoinToss(const GestureStrength& gesture, SeededRandom& random);

// Heads when the coin's local +y, rotated into the world, has a y of 0 or more.
bool coinFaceIsHeads(const physics::Quat& orientation);

// Simulation limits of one flip, in 1/60 s steps.
int coinStepLimit(double strength);  // ceil((2.75 s + 5.15) * 60): 309 at 0, 474 at 1
inline constexpr int kCoinMinimumSteps = kCoinFlipTuning.minimumSteps;

// Records impacts of at least 0.55 along the normal, at least 6 steps apart
// (CoinFlipTuning::impactMinSpeed and impactSpacingSteps).
class CoinImpactRecorder {
public:
    // completedSteps: steps done before the current one; the impact shows at the next frame.
    bool offer(double impactVelocityAlongNormal, int completedSteps);
    const std::vector<CoinFlipImpact>& impacts() const { return m_impacts; }
    std::vector<CoinFlipImpact> takeImpacts() { return std::move(m_impacts); }

private:
    int m_lastStep = -kCoinFlipTuning.impactSpacingSteps;  // the first impact always counts
    std::vector<CoinFlipImpact> m_impacts;
};

// A static box: half extents and centre.
struct CoinColliderBox {
    physics::Vec3 halfExtents;
    physics::Vec3 position;
};
// Floor, walls at -x, +x, -z, +z, ceiling.
const std::array<CoinColliderBox, 6>& coinRoomColliders();
// The four boxes standing in for the launcher, in the order they are added.
const std::array<CoinColliderBox, 4>& coinLauncherColliders();

}  // namespace vaylo
