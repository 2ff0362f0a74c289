#include "app/widgets/coin3d/coin3d_math.h"

#include "app/tactile/poses/coin_replay.h"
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

bool coinFrameStaysInRoom(const CoinCameraFrame& frame, double fovDegrees, double aspect,
                          double bandBottom, double bandTop) {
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
    const double middle = (bandBottom + bandTop) / 2;
    for (const double sx : {-1.0, 0.0, 1.0}) {
        for (const double sy : {bandBottom, middle, bandTop}) {
            if (sx == 0 && sy == middle)
                continue;
            const Vec3 ray = forward + right * (sx * h) + up * (sy * v);
            if (!rayStaysInRoom(frame.position, ray))
                return false;
        }
    }
    return true;
}

namespace {

// A share `s` of the move that puts a frame inside the room. Fully moved, the view is pushed back
// inside the front edge, where every view toward the back is in the room, and the camera stands
// nearer the middle than the coin (so the side walls frame it); the target keeps its side, so the
// coin stays in the picture, lower down.
CoinCameraFrame movedIntoRoom(const CoinCameraFrame& frame, double s) {
    const double back = std::min(0.0, 2.2 - frame.position.z);
    const Vec3 cameraMove{0.6 * frame.target.x - frame.position.x, 0, back};
    const Vec3 targetMove{0, 0, back};
    return CoinCameraFrame{frame.position + cameraMove * s, frame.target + targetMove * s};
}

}  // namespace

CoinCameraFrame coinFrameInRoom(const CoinCameraFrame& frame, double fovDegrees, double aspect) {
    if (coinFrameStaysInRoom(frame, fovDegrees, aspect))
        return frame;
    // The smallest move toward the room that is enough wins.
    const auto moved = [&](double s) { return movedIntoRoom(frame, s); };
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

CoinOnScreen coinOnScreen(const CoinCameraFrame& frame, const Vec3& coin, double fovDegrees,
                          double aspect) {
    const Vec3 forward = (frame.target - frame.position).normalized();
    Vec3 right = forward.cross(Vec3{0, 1, 0});
    if (right.lengthSq() < 1e-9)
        right = Vec3{1, 0, 0};
    right = right.normalized();
    const Vec3 up = right.cross(forward).normalized();
    const Vec3 r = coin - frame.position;
    CoinOnScreen out;
    out.depth = r.dot(forward);
    if (out.depth <= 1e-6)
        return out;
    const double v = std::tan(fovDegrees * std::numbers::pi / 360.0);
    out.y = r.dot(up) / out.depth / v;
    out.x = r.dot(right) / out.depth / (v * std::max(aspect, 0.01));
    out.radius = kCoinRadius / out.depth / v;
    return out;
}

namespace {

// The point to look at from `camera` so that the coin shows at normalised device y `y` on the
// picture's vertical middle line.
Vec3 aimedTarget(const Vec3& camera, const Vec3& coin, double fovDegrees, double y) {
    const Vec3 d = coin - camera;
    const double flat = std::hypot(d.x, d.z);
    const double distance = d.length();
    if (flat < 1e-6 || distance < 1e-6)
        return coin;
    const double v = std::tan(fovDegrees * std::numbers::pi / 360.0);
    const double pitch = std::atan2(d.y, flat) - std::atan(y * v);
    return camera +
           Vec3{d.x / flat * std::cos(pitch), std::sin(pitch), d.z / flat * std::cos(pitch)} *
               distance;
}

// The nearest the revealed coin is seen from: more than half the revealed distance away, so it
// never fills the picture.
constexpr double kRevealNearest = 2.5;

bool coinWithinBand(const CoinCameraFrame& frame, const Vec3& coin, double fovDegrees,
                    double aspect, CoinViewBand band) {
    const CoinOnScreen at = coinOnScreen(frame, coin, fovDegrees, aspect);
    if (at.depth < kRevealNearest)
        return false;
    const double across = at.radius / std::max(aspect, 0.01);
    return at.y - at.radius >= band.bottom && at.y + at.radius <= band.top &&
           std::abs(at.x) + across <= 1.0;
}

}  // namespace

CoinCameraFrame coinRevealFrame(const Vec3& camera, const Vec3& coin, double fovDegrees,
                                double aspect, CoinViewBand band) {
    if (!(band.top > band.bottom)) {
        band = {};
    }
    const double middle = (band.bottom + band.top) / 2;
    const CoinCameraFrame frame{camera, aimedTarget(camera, coin, fovDegrees, middle)};
    if (coinFrameStaysInRoom(frame, fovDegrees, aspect, band.bottom, band.top))
        return frame;
    // Moved toward the room as coinFrameInRoom moves a frame, which lowers the coin in the
    // picture: no further than the coin stays whole inside the band, the part the screen leaves
    // uncovered.
    const auto moved = [&](double s) { return movedIntoRoom(frame, s); };
    const auto largest = [&](const auto& holds) {
        double low = 0, high = 1;
        if (holds(moved(1.0)))
            return 1.0;
        for (int i = 0; i < 24; ++i) {
            const double mid = (low + high) / 2;
            if (holds(moved(mid)))
                low = mid;
            else
                high = mid;
        }
        return low;
    };
    const double keepsCoin = coinWithinBand(frame, coin, fovDegrees, aspect, band)
                                 ? largest([&](const CoinCameraFrame& f) {
                                       return coinWithinBand(f, coin, fovDegrees, aspect, band);
                                   })
                                 : 0.0;
    double low = 0, high = 1;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        if (coinFrameStaysInRoom(moved(mid), fovDegrees, aspect, band.bottom, band.top))
            high = mid;
        else
            low = mid;
    }
    return moved(std::min(high, keepsCoin));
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
