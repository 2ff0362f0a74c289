// The small pure rules of the coin stage: camera framing by aspect, the launcher's wind-up and
// recoil and quaternion blending (the coin's own poses come from app/tactile/poses/coin_replay.h).
// Plain functions, so tests pin them without a scene.
#pragma once

#include "scene3d/math.h"

#include <optional>

namespace vaylo {

// The camera's vertical field of view, degrees.
inline constexpr double kCoinCameraFov = 34;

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

// What the camera shows: where it stands and the point it looks at.
struct CoinCameraFrame {
    scene3d::Vec3 position;
    scene3d::Vec3 target;
};
// Whether a perspective view of this vertical field of view (degrees) and aspect shows only
// the room: its floor (x -3.5..3.5, z -3..3), its side and back walls and nothing past the open
// front edge, where the scene is empty. Only the rows between bandBottom and bandTop (normalised
// device y) count.
bool coinFrameStaysInRoom(const CoinCameraFrame& frame, double fovDegrees, double aspect,
                          double bandBottom = -1, double bandTop = 1);
// The frame unchanged when it stays in the room, else moved (camera and target together)
// toward the room's middle just far enough that it does: a coin landing near the front edge
// then sits lower in the picture instead of the floor's edge showing over the void.
CoinCameraFrame coinFrameInRoom(const CoinCameraFrame& frame, double fovDegrees, double aspect);

// The part of the picture that the screen leaves uncovered, in normalised device y (-1 is the
// bottom edge, 1 the top): its own bar above and its result panel below cover the rest.
struct CoinViewBand {
    double bottom = -1;
    double top = 1;
};
// Where the coin shows in a frame: normalised device x and y of its centre, and the radius it
// may take on screen (in device y units), at the depth in front of the camera.
struct CoinOnScreen {
    double x = 0;
    double y = 0;
    double radius = 0;
    double depth = 0;
};
CoinOnScreen coinOnScreen(const CoinCameraFrame& frame, const scene3d::Vec3& coin,
                          double fovDegrees, double aspect);
// The revealed view: from `camera`, looking so the coin sits in the middle of the band; kept in
// the room where the band's part of the picture can be, but never so far that the coin leaves
// the band or any of it is cut.
CoinCameraFrame coinRevealFrame(const scene3d::Vec3& camera, const scene3d::Vec3& coin,
                                double fovDegrees, double aspect, CoinViewBand band);

// Thumb lift of a wind-up for a gesture strength: 0.22 + 0.28 * clamp(strength, 0, 1).
double coinWindupAmplitudeFor(double strength);

struct CoinLauncherRecoil {
    double thumbOffset = 0;
    double handRoll = 0;
    double bob = 0;
};
CoinLauncherRecoil coinLauncherRecoil(bool reducedMotion, double airborneTime, double strength);

}  // namespace vaylo
