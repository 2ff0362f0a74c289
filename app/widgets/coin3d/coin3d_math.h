// The small pure rules of the coin stage: camera framing by aspect, the launcher's wind-up and
// recoil and quaternion blending (the coin's own poses come from app/tactile/poses/coin_replay.h).
// Plain functions, so tests pin them without a scene.
#pragma once

#include "scene3d/math.h"

#include <optional>

namespace vaylo {

// Home camera x and z for a view aspect (width / height).
struct CoinCameraHome {
    double x = 0.85;
    double z = 5.6;
};
CoinCameraHome coinCameraHomeForAspect(double aspect);
// Camera distance from the coin after the reveal.
double coinRevealedDistanceForAspect(double aspect);
// Where the camera sits while it follows the coin; x is kept within -3..3.
scene3d::Vec3 coinTrackingCameraPositionForAspect(const scene3d::Vec3& coin,
                                                  std::optional<double> distance, double aspect);

// Thumb lift of a wind-up for a gesture strength: 0.22 + 0.28 * clamp(strength, 0, 1).
double coinWindupAmplitudeFor(double strength);

struct CoinLauncherRecoil {
    double thumbOffset = 0;
    double handRoll = 0;
    double bob = 0;
};
CoinLauncherRecoil coinLauncherRecoil(bool reducedMotion, double airborneTime, double strength);

// Normalised linear blend along the shorter arc.
scene3d::Quat coinNlerp(const scene3d::Quat& a, scene3d::Quat b, double t);

}  // namespace vaylo
