// The small pure rules of the coin stage: camera framing by aspect, the launcher's wind-up and
// recoil, quaternion blending, and where an eased coin comes to rest. Plain functions, so tests
// pin them without a scene.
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

// The orientation a coin rests in to show `heads`, turned about +y by (seed mod 360) degrees.
scene3d::Quat coinRestOrientation(bool heads, std::int64_t presentationSeed);

inline constexpr double kCoinRadius = 0.47;
inline constexpr double kCoinHalfThickness = 0.084;
inline constexpr double kCoinFloorRestHeight = 0.088;
inline constexpr double kCoinOnLauncherAbove = 0.6;

// The height an eased coin settles at from a last planned pose: on the floor 0.088; on the
// launcher, lying flat on whatever the planned pose stood on (so a coin that ended on its edge
// does not float once laid flat).
double coinRestHeight(const scene3d::Vec3& lastPosition, const scene3d::Quat& lastOrientation);

}  // namespace vaylo
