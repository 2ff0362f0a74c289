#include "app/widgets/coin3d/coin3d_math.h"

#include "toolkit/ui/easing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vaylo {

using scene3d::Quat;
using scene3d::Vec3;

CoinCameraHome coinCameraHomeForAspect(double aspect) {
    CoinCameraHome home;
    home.z = aspect < 0.82 ? 5.9 : aspect > 1.35 ? 5.35 : 5.6;
    home.x = aspect < 0.82 ? 0.55 : 0.85;
    return home;
}

double coinRevealedDistanceForAspect(double aspect) {
    return aspect < 0.82 ? 4.4 : aspect > 1.35 ? 4.6 : 4.1;
}

Vec3 coinTrackingCameraPositionForAspect(const Vec3& coin, std::optional<double> distance,
                                         double aspect) {
    const double xOffset = aspect < 0.82 ? 0.55 : 0.85;
    const double d = distance ? *distance : coinCameraHomeForAspect(aspect).z;
    return {std::clamp(coin.x + xOffset, -3.0, 3.0), coin.y + 0.9, coin.z + d};
}

namespace {

constexpr double kRoomHalfWidth = 3.5;
constexpr double kRoomFrontZ = 3.0;
constexpr double kRoomHeight = 9.5;

// Whether a ray from `origin` ends inside the room (floor, walls, back wall): from in front of the
// room it must enter through the open front before it reaches the floor's level; from inside,
// it must not leave through the front above the floor.
bool rayStaysInRoom(const Vec3& origin, const Vec3& direction) {
    const double floorT =
        direction.y < 0 ? -origin.y / direction.y : std::numeric_limits<double>::infinity();
    if (origin.z > kRoomFrontZ) {
        if (direction.z >= 0)
            return false;
        const double frontT = (kRoomFrontZ - origin.z) / direction.z;
        if (floorT < frontT)
            return false;  // down to the floor's level while still past its edge
        const Vec3 at = origin + direction * frontT;
        return std::abs(at.x) <= kRoomHalfWidth && at.y >= 0 && at.y <= kRoomHeight;
    }
    if (direction.z <= 0)
        return true;
    const double frontT = (kRoomFrontZ - origin.z) / direction.z;
    return floorT <= frontT;
}

}  // namespace

bool coinFrameStaysInRoom(const CoinCameraFrame& frame, double fovDegrees, double aspect) {
    const Vec3 forward = (frame.target - frame.position).normalized();
    if (forward.lengthSq() < 0.5)
        return true;
    Vec3 right = forward.cross(Vec3{0, 1, 0});
    if (right.lengthSq() < 1e-9)
        right = Vec3{1, 0, 0};
    right = right.normalized();
    const Vec3 up = right.cross(forward).normalized();
    const double v = std::tan(fovDegrees * std::numbers::pi / 360.0);
    const double h = v * std::max(aspect, 0.01);
    // The frame's border: corners and edge midpoints.
    for (const double sx : {-1.0, 0.0, 1.0}) {
        for (const double sy : {-1.0, 0.0, 1.0}) {
            if (sx == 0 && sy == 0)
                continue;
            const Vec3 ray = forward + right * (sx * h) + up * (sy * v);
            if (!rayStaysInRoom(frame.position, ray))
                return false;
        }
    }
    return true;
}

CoinCameraFrame coinFrameInRoom(const CoinCameraFrame& frame, double fovDegrees, double aspect) {
    if (coinFrameStaysInRoom(frame, fovDegrees, aspect))
        return frame;
    // Fully moved, the view is pushed back inside the front edge, where every view toward the
    // back is in the room, and the camera stands nearer the middle than the coin (so the side
    // walls frame it); the target keeps its side, so the coin stays in the picture, lower down.
    // The smallest move that is enough wins.
    const double back = std::min(0.0, 2.2 - frame.position.z);
    const Vec3 cameraMove{0.6 * frame.target.x - frame.position.x, 0, back};
    const Vec3 targetMove{0, 0, back};
    const auto moved = [&](double s) {
        return CoinCameraFrame{frame.position + cameraMove * s, frame.target + targetMove * s};
    };
    double low = 0, high = 1;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        if (coinFrameStaysInRoom(moved(mid), fovDegrees, aspect))
            high = mid;
        else
            low = mid;
    }
    return moved(high);
}

double coinWindupAmplitudeFor(double strength) {
    const double s = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
    return 0.22 + 0.28 * s;
}

CoinLauncherRecoil coinLauncherRecoil(bool reducedMotion, double airborneTime, double strength) {
    const double r = std::clamp(airborneTime / (reducedMotion ? 0.1 : 0.36), 0.0, 1.0);
    if (r >= 1.0)
        return {};
    CoinLauncherRecoil recoil;
    recoil.bob = reducedMotion ? 0.0 : 0.055 * std::sin(scene3d::kPi * r);
    recoil.thumbOffset = (-0.28 - 0.18 * strength) * (1.0 - transformCurve(Curve::easeOutBack, r));
    recoil.handRoll = recoil.bob * (0.5 + 0.5 * strength);
    return recoil;
}

}  // namespace vaylo
