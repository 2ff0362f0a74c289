#include "app/widgets/dice3d/dice3d_stage_core.h"

#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/dice_settle.h"
#include "app/tactile/poses/die_numerals.h"
#include "app/tactile/poses/pose_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

// The stage's camera: framing the dice (and the planned flight while they roll), following them
// smoothly, the shake of impacts and the reset to the default view.

namespace vaylo {

namespace {

double kindRadiusFactor(DieKind kind) {
    switch (kind) {
        case DieKind::d8:
            return 0.48;
        case DieKind::d20:
            return 0.5;
        case DieKind::d6:
        case DieKind::d12:
            return 0.44;
    }
    return 0.44;
}

// At rest the camera looks this steeply down on the dice: from the throwing angle the top faces
// of a d8, d12 or d20 are narrow and foreshortened, and their numerals do not read.
constexpr double kRestElevation = 65.0 * std::numbers::pi / 180.0;
// The camera's springs at rest stop within this time (and at most one frame after it): a spring
// that only approached its goal would keep a software-rendered screen drawing sub-pixel moves
// long after every throw.
constexpr double kRestTiltSeconds = 2.5;
// The goal over resting dice takes this long to come in from the settle's goal.
constexpr double kRestGoalSeconds = 0.3;
// Stiffness of the camera's springs (per second) while the dice roll, settle and rest.
constexpr double kRollingStiffness = 8.4;
constexpr double kSettlingStiffness = 7.0;
constexpr double kRestingStiffness = 9.2;
// A spring this near its goal (world units; for the elevation, radians times the distance) and
// this slow (units per second) stops there: far below a pixel.
constexpr double kCameraArrived = 5e-5;
constexpr double kCameraStill = 1e-3;
// Resting dice framed closer keep this share of each half of the view clear, for the arena's
// badge, buttons and hint over the stage's edges.
constexpr double kRestFrameMargin = 0.08;
// A resting die's top numeral reads from this height on screen (logical pixels); a close-up
// brings the dice no nearer than where each reads this many times its readable size.
constexpr double kReadableNumeralPixels = 14.5;
constexpr double kComfortableReadableShare = 1.25;

struct D3 {
    double x, y, z;
};

double dot(const D3& a, const DiceVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The camera's axes for a view direction (unit, from the target to the camera).
struct ViewBasis {
    DiceVec3 right, up, back;
};

ViewBasis viewBasis(const DiceVec3& back) {
    // right = up x back on a level horizon; a camera straight above keeps x as its right.
    double rx = back.z, rz = -back.x;
    const double h = std::sqrt(rx * rx + rz * rz);
    if (h < 1e-9)
        rx = 1.0, rz = 0.0;
    else
        rx /= h, rz /= h;
    const DiceVec3 right(rx, 0.0, rz);
    // up = back x right
    const DiceVec3 up(double(back.y) * rz, double(back.z) * rx - double(back.x) * rz,
                      -double(back.y) * rx);
    return {right, up, back};
}

double verticalFov(const DiceCameraRig& camera) {
    return camera.fovDegrees * std::numbers::pi / 180.0;
}

// Half of the narrower of the view's vertical and horizontal angles.
double viewHalfAngle(const DiceCameraRig& camera) {
    const double v = verticalFov(camera);
    const double aspect = std::max(0.1, camera.aspect);
    const double h = 2.0 * std::atan(std::tan(v / 2.0) * aspect);
    return std::max(0.1, std::min(v, h) / 2.0);
}

double elevationOf(const DiceVec3& unit) {
    return std::asin(std::clamp(double(unit.y), -1.0, 1.0));
}

// The unit direction with the same heading around the table and the given elevation.
DiceVec3 withElevation(const DiceVec3& unit, double elevation) {
    double hx = unit.x, hz = unit.z;
    const double h = std::sqrt(hx * hx + hz * hz);
    if (h < 1e-9)
        hx = 0.0, hz = 1.0;
    else
        hx /= h, hz /= h;
    const double c = std::cos(elevation);
    return DiceVec3(hx * c, std::sin(elevation), hz * c);
}

// Distance from a die's centre to its faces at scale 1 (every face of a regular solid is alike).
double dieInsphereRadius(DieKind kind) {
    static const std::array<double, 4> radii = [] {
        std::array<double, 4> out{};
        for (DieKind k : kDieKinds)
            out[static_cast<std::size_t>(k)] =
                -poses::dieHull(k, 1.0).lowestY(poses::toD(orientationForFace(k, 1, 0.0)));
        return out;
    }();
    return radii[static_cast<std::size_t>(kind)];
}

// Die-space direction of each face's numeral top, per kind and face (zero for the d6).
const poses::Vec3d& numeralUpOf(DieKind kind, int face) {
    static const std::array<std::array<poses::Vec3d, 21>, 4> ups = [] {
        std::array<std::array<poses::Vec3d, 21>, 4> out{};
        for (DieKind k : kDieKinds)
            for (int f = 1; f <= dieSides(k); ++f)
                out[static_cast<std::size_t>(k)][static_cast<std::size_t>(f)] = dieNumeralUp(k, f);
        return out;
    }();
    static const poses::Vec3d none;
    if (face < 1 || face > 20)
        return none;
    return ups[static_cast<std::size_t>(kind)][static_cast<std::size_t>(face)];
}

}  // namespace

double diceCameraRadiusForBounds(double maxX, double maxY, double maxZ, double minX, double minY,
                                 double minZ, double cx, double cy, double cz) {
    const double hx = std::max(std::abs(minX - cx), std::abs(maxX - cx));
    const double hy = std::max(std::abs(minY - cy), std::abs(maxY - cy));
    const double hz = std::max(std::abs(minZ - cz), std::abs(maxZ - cz));
    return std::sqrt(hx * hx + hy * hy + hz * hz);
}

double diceCameraFollowAlpha(double dt, double rate) {
    if (!std::isfinite(dt) || dt <= 0.0 || rate <= 0.0)
        return 0.0;
    return std::clamp(1.0 - std::exp(-rate * std::min(dt, 0.05)), 0.0, 1.0);
}

double dieVisualRadius(const DiceSpec& spec) {
    double r = 0.0;
    for (int i = 0; i < spec.dieCount(); ++i)
        r = std::max(r, diceScaleForSpecAt(spec, i) * kindRadiusFactor(spec.dice()[i]));
    return r;
}

// ---- camera ----------------------------------------------------------------------------------

DiceVec3 Dice3dStageCore::cameraDirection() const {
    const double e = m_settings.cameraElevationDegrees * std::numbers::pi / 180.0;
    return DiceVec3(0.0, std::sin(e), std::cos(e));
}

DiceTableView Dice3dStageCore::tableView() const {
    if (m_renderFallback) {
        const auto d = cameraDirection();
        return DiceTableView::fromCameraOffset(d.x, d.y, d.z);
    }
    return DiceTableView::fromCameraOffset(
        double(m_camera.position.x) - m_shakeOffset.x - m_camera.target.x,
        double(m_camera.position.y) - m_shakeOffset.y - m_camera.target.y,
        double(m_camera.position.z) - m_shakeOffset.z - m_camera.target.z);
}

DiceVec3 Dice3dStageCore::viewDirection() const {
    DiceVec3 d(double(m_camera.position.x) - m_camera.target.x,
               double(m_camera.position.y) - m_camera.target.y,
               double(m_camera.position.z) - m_camera.target.z);
    const double length = d.normalize();
    return length > 0.0 && d.isFinite() ? d : cameraDirection();
}

DiceCameraFrame Dice3dStageCore::cameraFrame() const {
    return cameraFrameAlong(viewDirection());
}

DiceCameraFrame Dice3dStageCore::cameraFrameAlong(const DiceVec3& direction) const {
    DiceCameraFrame frame = baseCameraFrame();
    const bool overlaid =
        m_camera.viewportHeight > 0.0 && (m_camera.insetTop > 0.0 || m_camera.insetBottom > 0.0 ||
                                          m_camera.insetLeft > 0.0 || m_camera.insetRight > 0.0);
    if ((m_restCloseUp || overlaid) && m_phase == DicePhase::revealed)
        frame.distance = closeUpDistance(frame, direction);
    return frame;
}

DiceCameraFrame Dice3dStageCore::baseCameraFrame() const {
    const double inf = std::numeric_limits<double>::infinity();
    const double r = dieVisualRadius(m_currentSpec);
    double minX = inf, minY = inf, minZ = inf, maxX = -inf, maxY = -inf, maxZ = -inf;
    for (int i = 0; i < poseCount(); ++i) {
        const auto& p = m_dice[static_cast<std::size_t>(i)].position;
        // A die in a non-finite place would throw the whole camera off; it is skipped.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        minX = std::min(minX, p.x - r), maxX = std::max(maxX, p.x + r);
        minY = std::min(minY, p.y - r), maxY = std::max(maxY, p.y + r);
        minZ = std::min(minZ, p.z - r), maxZ = std::max(maxZ, p.z + r);
    }
    const bool rolling = m_phase == DicePhase::rolling;
    if (rolling && m_trajectoryBounds) {
        const auto& b = *m_trajectoryBounds;
        minX = std::min(minX, b.minX - r), maxX = std::max(maxX, b.maxX + r);
        minY = std::min(minY, b.minY - 0.35 * r), maxY = std::max(maxY, b.maxY + 0.55 * r);
        minZ = std::min(minZ, b.minZ - r), maxZ = std::max(maxZ, b.maxZ + r);
    }
    if (rolling && !m_settings.centerFraming) {
        minX = std::min(minX, -7.5), maxX = std::max(maxX, 7.5);
        minZ = std::min(minZ, -7.5), maxZ = std::max(maxZ, 7.5);
    }
    if (!std::isfinite(minX)) {
        // No die with a usable place: frame the table's middle.
        minX = minZ = -r, maxX = maxZ = r, minY = 0, maxY = 2 * r;
    }
    minY = std::min(minY, -0.7);
    const double bias = rolling ? 0.58 : 1.0;
    const double cx = m_settings.centerFraming ? 0.0 : (minX + maxX) / 2.0 * bias;
    const double cz = m_settings.centerFraming ? 0.0 : (minZ + maxZ) / 2.0 * bias;
    const double cy = std::max(m_settings.cameraTargetHeight, (minY + maxY) / 2.0);
    const double radius =
        std::max(6.0, diceCameraRadiusForBounds(maxX, maxY, maxZ, minX, minY, minZ, cx, cy, cz));
    const double half = viewHalfAngle(m_camera);
    double distance = radius / std::sin(half) * m_settings.cameraDistanceScale * 1.1;
    if (rolling)
        distance *= 1.08 + 0.14 * (m_launchPlan ? m_launchPlan->strength : 0.0);
    return {DiceVec3(cx, cy, cz), distance};
}

std::vector<Dice3dStageCore::RestingLook> Dice3dStageCore::restingLooks() const {
    std::vector<RestingLook> looks;
    for (int i = 0; i < poseCount(); ++i) {
        const auto& pose = m_dice[static_cast<std::size_t>(i)];
        const auto& p = pose.position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        const DieKind kind = m_currentSpec.dice()[static_cast<std::size_t>(i)];
        const double scale = diceScaleForSpecAt(m_currentSpec, i);
        RestingLook look;
        look.kind = kind;
        look.centre = {p.x, p.y, p.z};
        look.radius = scale * dieCircumradius(kind);
        const poses::Vec3d up = numeralUpOf(kind, dieFaceUp(kind, pose.orientation));
        if (up.dot(up) > 0.5) {
            // The top numeral, from its foot to its top, on the face that is up.
            const poses::Quatd q = poses::toD(pose.orientation);
            const poses::Vec3d top = q.rotate(up) * (0.5 * scale * dieNumeralHeight(kind));
            const double face = scale * dieInsphereRadius(kind);
            const poses::Vec3d n = poses::toD(dieUpFaceNormal(kind, pose.orientation));
            const poses::Vec3d mid = poses::Vec3d{p.x, p.y, p.z} + n.normalized() * face;
            look.numeralFoot = mid - top;
            look.numeralTop = mid + top;
            look.numeral = true;
        }
        looks.push_back(look);
    }
    return looks;
}

double Dice3dStageCore::restingReadableShare(const std::vector<RestingLook>& looks,
                                             const DiceVec3& center, const DiceVec3& direction,
                                             double distance) const {
    if (!(m_camera.viewportHeight > 0.0))
        return std::numeric_limits<double>::infinity();
    const double tanV = std::tan(verticalFov(m_camera) / 2.0);
    const ViewBasis basis = viewBasis(direction);
    const double f = m_camera.viewportHeight / (2.0 * tanV);
    const D3 eye{double(center.x) + direction.x * distance,
                 double(center.y) + direction.y * distance,
                 double(center.z) + direction.z * distance};
    // Where a point is drawn, in pixels from the view's centre; none behind the eye.
    const auto project = [&](const poses::Vec3d& v, double& x, double& y) {
        const D3 q{v.x - eye.x, v.y - eye.y, v.z - eye.z};
        const double depth = -dot(q, basis.back);
        if (!(depth > 1e-6))
            return false;
        x = f * dot(q, basis.right) / depth, y = f * dot(q, basis.up) / depth;
        return true;
    };
    double share = std::numeric_limits<double>::infinity();
    for (const RestingLook& look : looks) {
        if (look.numeral) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!project(look.numeralFoot, x0, y0) || !project(look.numeralTop, x1, y1))
                return 0.0;
            share = std::min(share, std::hypot(x1 - x0, y1 - y0) / diceReadableNumeralPixels());
        } else {
            double x = 0, y = 0;
            if (!project(look.centre, x, y))
                return 0.0;
            const D3 q{look.centre.x - eye.x, look.centre.y - eye.y, look.centre.z - eye.z};
            const double across = 2.0 * look.radius * f / -dot(q, basis.back);
            share = std::min(share, across / diceReadableAcross(look.kind));
        }
    }
    return share;
}

// The close-up keeps the frame's target and direction and only shortens its distance: the nearer
// camera sees a part of what the farther one saw, so no floor edge comes into view.
double Dice3dStageCore::closeUpDistance(const DiceCameraFrame& frame,
                                        const DiceVec3& direction) const {
    const ViewBasis basis = viewBasis(direction);
    const double tanV = std::tan(verticalFov(m_camera) / 2.0);
    const double tanH = tanV * std::max(0.1, m_camera.aspect);
    // Share of each half of the view a die may reach into: the margin, or less where an overlay
    // covers more of that edge.
    const double halfHeight = m_camera.viewportHeight / 2.0;
    const double halfWidth = halfHeight * std::max(0.1, m_camera.aspect);
    const auto keep = [](double inset, double half) {
        const double free = half > 0.0 ? 1.0 - std::max(0.0, inset) / half : 1.0;
        return std::clamp(std::min(free, 1.0 - kRestFrameMargin), 0.2, 1.0 - kRestFrameMargin);
    };
    // Planes through the eye at the edges of that part; a die's sphere stays inside them.
    const double tanTop = tanV * keep(m_camera.insetTop, halfHeight);
    const double tanBottom = tanV * keep(m_camera.insetBottom, halfHeight);
    const double tanRight = tanH * keep(m_camera.insetRight, halfWidth);
    const double tanLeft = tanH * keep(m_camera.insetLeft, halfWidth);
    const auto sec = [](double t) { return std::sqrt(1.0 + t * t); };
    const D3 c{frame.center.x, frame.center.y, frame.center.z};
    const std::vector<RestingLook> looks = restingLooks();
    double fit = 0.0;
    for (const RestingLook& look : looks) {
        const D3 q{look.centre.x - c.x, look.centre.y - c.y, look.centre.z - c.z};
        const double along = dot(q, basis.back);
        const double x = dot(q, basis.right), y = dot(q, basis.up);
        const double r = look.radius;
        fit = std::max({fit, along + (y + r * sec(tanTop)) / tanTop,
                        along + (-y + r * sec(tanBottom)) / tanBottom,
                        along + (x + r * sec(tanRight)) / tanRight,
                        along + (-x + r * sec(tanLeft)) / tanLeft});
    }
    if (!(fit > 0.0) || !std::isfinite(fit))
        return frame.distance;
    if (!m_restCloseUp)
        return std::max(frame.distance, fit);
    // The farthest distance, up to the frame's, at which every die reads comfortably: every top
    // numeral (a d6: the die) drawn at least that large. Nearer is larger, so halve the range.
    const auto comfortable = [&](double d) {
        return restingReadableShare(looks, frame.center, direction, d) >= kComfortableReadableShare;
    };
    double nearest = frame.distance;
    if (!comfortable(nearest)) {
        double lo = fit, hi = frame.distance;
        if (!comfortable(lo)) {
            nearest = lo;
        } else {
            for (int k = 0; k < 40; ++k) {
                const double mid = 0.5 * (lo + hi);
                (comfortable(mid) ? lo : hi) = mid;
            }
            nearest = lo;
        }
    }
    return std::max(fit, nearest);
}

bool Dice3dStageCore::restingDiceTooSmall(const DiceCameraFrame& frame,
                                          const DiceVec3& direction) const {
    return restingReadableShare(restingLooks(), frame.center, direction, frame.distance) < 1.0;
}

void Dice3dStageCore::frameCamera(double delta, bool immediate, bool preserveOrbit) {
    if (m_dice.empty() || m_renderFallback)
        return;
    m_camera.position = DiceVec3(double(m_camera.position.x) - m_shakeOffset.x,
                                 double(m_camera.position.y) - m_shakeOffset.y,
                                 double(m_camera.position.z) - m_shakeOffset.z);
    m_shakeOffset = DiceVec3();
    DiceVec3 direction = cameraDirection();
    if (preserveOrbit && m_cameraFramed)
        direction = viewDirection();
    const bool overRestingDice = m_restElevation && m_phase == DicePhase::revealed;
    if (!overRestingDice)
        m_restElevation.reset();
    const bool backDown = !overRestingDice && isBusy(m_phase) && m_throwElevation;
    const double elevation = elevationOf(direction);
    // Up over resting dice, back down to the throwing angle for the next throw, and otherwise
    // the elevation the user orbited to.
    double goalElevation = overRestingDice ? *m_restElevation
                           : backDown      ? *m_throwElevation
                                           : elevation;
    // The goal over resting dice comes in eased from the one the camera was headed for.
    double share = 1.0;
    if (overRestingDice && m_restGoalShare < 1.0) {
        m_restGoalShare =
            immediate
                ? 1.0
                : std::min(1.0, m_restGoalShare +
                                    std::clamp(std::isfinite(delta) ? delta : 0.0, 0.0, 0.05) /
                                        kRestGoalSeconds);
        share = m_restGoalShare * m_restGoalShare * (3.0 - 2.0 * m_restGoalShare);
        goalElevation = m_restFromElevation + (goalElevation - m_restFromElevation) * share;
    }
    const DiceVec3 goalDirection = withElevation(direction, goalElevation);
    DiceCameraFrame frame = cameraFrameAlong(goalDirection);
    if (share < 1.0) {
        const DiceCameraFrame before = baseCameraFrame();
        frame.distance = before.distance + (frame.distance - before.distance) * share;
        frame.center =
            DiceVec3(double(before.center.x) + (double(frame.center.x) - before.center.x) * share,
                     double(before.center.y) + (double(frame.center.y) - before.center.y) * share,
                     double(before.center.z) + (double(frame.center.z) - before.center.z) * share);
    }
    if (immediate || !m_cameraFramed) {
        placeCamera(frame, goalDirection);
        return;
    }
    const double stiffness = m_phase == DicePhase::rolling    ? kRollingStiffness
                             : m_phase == DicePhase::settling ? kSettlingStiffness
                                                              : kRestingStiffness;
    // A long frame moves the camera no more than one 50 ms frame would.
    double left = std::isfinite(delta) ? std::clamp(delta, 0.0, 0.05) : 0.0;
    double target[3] = {m_camera.target.x, m_camera.target.y, m_camera.target.z};
    const double goal[3] = {frame.center.x, frame.center.y, frame.center.z};
    const DiceVec3 offset(double(m_camera.position.x) - m_camera.target.x,
                          double(m_camera.position.y) - m_camera.target.y,
                          double(m_camera.position.z) - m_camera.target.z);
    double distance = offset.length();
    if (!std::isfinite(distance))
        distance = frame.distance;
    double tilt = elevation;
    // Critically damped springs, stepped at most a 60th of a second at a time (semi-implicit:
    // the first step of a move from rest is the smallest, the next at most twice it).
    const auto spring = [stiffness](double& x, double& speed, double to, double h) {
        speed += h * (stiffness * stiffness * (to - x) - 2.0 * stiffness * speed);
        x += h * speed;
    };
    while (left > 1e-9) {
        const double h = std::min(left, 1.0 / 60.0);
        left -= h;
        for (int k = 0; k < 3; ++k)
            spring(target[k], m_cameraSpeed.target[k], goal[k], h);
        spring(distance, m_cameraSpeed.distance, frame.distance, h);
        spring(tilt, m_cameraSpeed.elevation, goalElevation, h);
    }
    const double reach = std::max(1.0, frame.distance);
    const bool tilted = std::abs(tilt - goalElevation) * reach < kCameraArrived &&
                        std::abs(m_cameraSpeed.elevation) * reach < kCameraStill;
    if (tilted && backDown) {
        // Back at the throwing angle (while the dice fly on): the user's orbit rules again.
        tilt = goalElevation;
        m_cameraSpeed.elevation = 0.0;
        m_throwElevation.reset();
    }
    bool arrived = tilted && share >= 1.0 && std::abs(distance - frame.distance) < kCameraArrived &&
                   std::abs(m_cameraSpeed.distance) < kCameraStill;
    for (int k = 0; k < 3; ++k)
        arrived = arrived && std::abs(target[k] - goal[k]) < kCameraArrived &&
                  std::abs(m_cameraSpeed.target[k]) < kCameraStill;
    if (arrived) {
        placeCamera(frame, goalDirection);
        if (overRestingDice)
            m_restElevation.reset();
        return;
    }
    const DiceVec3 along = withElevation(direction, tilt);
    m_camera.target = DiceVec3(target[0], target[1], target[2]);
    m_camera.position = DiceVec3(target[0] + along.x * distance, target[1] + along.y * distance,
                                 target[2] + along.z * distance);
    m_cameraFramed = true;
}

void Dice3dStageCore::placeCamera(const DiceCameraFrame& frame, const DiceVec3& direction) {
    m_camera.target = frame.center;
    m_camera.position = DiceVec3(double(frame.center.x) + direction.x * frame.distance,
                                 double(frame.center.y) + direction.y * frame.distance,
                                 double(frame.center.z) + direction.z * frame.distance);
    m_cameraSpeed = CameraMotion{};
    m_cameraFramed = true;
}

void Dice3dStageCore::tiltOverRestingDice(bool eased) {
    endRestFraming();
    if (m_renderFallback || m_dice.empty() || !m_cameraFramed || m_phase != DicePhase::revealed)
        return;
    const DiceVec3 offset = viewDirection();
    const double elevation = elevationOf(offset);
    // A user who already looks down more steeply keeps that angle.
    const bool tilt = elevation < kRestElevation - 1e-6;
    const double toElevation = tilt ? kRestElevation : elevation;
    const DiceVec3 finalDirection = withElevation(offset, toElevation);
    m_restCloseUp = restingDiceTooSmall(baseCameraFrame(), finalDirection);
    if (!tilt && !m_restCloseUp)
        return;
    if (tilt && !m_throwElevation)
        m_throwElevation = elevation;
    if (eased) {
        m_restElevation = toElevation;
        m_restGoalShare = 0.0;
        m_restFromElevation = elevation;
        return;
    }
    placeCamera(cameraFrameAlong(finalDirection), finalDirection);
}

void Dice3dStageCore::endRestFraming() {
    m_restElevation.reset();
    m_restGoalShare = 1.0;
    m_restCloseUp = false;
}

double diceRestCameraElevation() {
    return kRestElevation;
}

double diceRestTiltSeconds() {
    return kRestTiltSeconds;
}

double diceReadableAcross(DieKind kind) {
    // A d6's pips read smaller than the numerals of the others.
    return kind == DieKind::d6 ? 60.0 : 90.0;
}

double diceReadableNumeralPixels() {
    return kReadableNumeralPixels;
}

double diceRestFrameMargin() {
    return kRestFrameMargin;
}

double dieCircumradius(DieKind kind) {
    static const std::array<double, 4> radii = [] {
        std::array<double, 4> out{};
        for (DieKind k : kDieKinds)
            out[static_cast<std::size_t>(k)] = poses::dieHull(k, 1.0).radius;
        return out;
    }();
    return radii[static_cast<std::size_t>(kind)];
}

void Dice3dStageCore::animateCameraShake(double dt) {
    m_shakeEnergy *= std::exp(-4.0 * dt);
    if (m_settings.reducedMotion || m_shakeEnergy < 0.003 || m_renderFallback)
        return;
    const double a = m_shakeEnergy * (m_launchPlan ? m_launchPlan->energy : 0.0) * 0.35;
    const double t = m_sceneClock;
    m_shakeOffset = DiceVec3(a * std::sin(41 * t), 0.6 * a * std::sin(53 * t + 1.1),
                             0.18 * a * std::sin(37 * t + 0.4));
    m_camera.position = DiceVec3(double(m_camera.position.x) + m_shakeOffset.x,
                                 double(m_camera.position.y) + m_shakeOffset.y,
                                 double(m_camera.position.z) + m_shakeOffset.z);
}

void Dice3dStageCore::resetView() {
    if (m_renderFallback || !m_sceneReady)
        return;
    m_cameraFramed = false;
    m_shakeOffset = DiceVec3();
    endRestFraming();
    m_throwElevation.reset();
    if (!m_dice.empty()) {
        frameCamera(0.0, true, false);
    } else {
        m_camera.target = DiceVec3(0, m_settings.cameraTargetHeight, 0);
        m_camera.position =
            DiceVec3(0, 10.5 * m_settings.cameraDistanceScale, 17 * m_settings.cameraDistanceScale);
        m_cameraFramed = true;
    }
    if (onCameraReset)
        onCameraReset();
}

}  // namespace vaylo
