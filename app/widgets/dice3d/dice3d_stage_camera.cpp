#include "app/widgets/dice3d/dice3d_stage_core.h"

#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/poses/convex_hull.h"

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
constexpr double kRestElevation = 60.0 * std::numbers::pi / 180.0;
// The camera's springs at rest stop within this time (and at most one frame after it): a spring
// that only approached its goal would keep a software-rendered screen drawing sub-pixel moves
// long after every throw.
constexpr double kRestTiltSeconds = 2.5;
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
constexpr double kRestFrameMargin = 0.12;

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
    double fit = 0.0, nearest = 0.0;
    for (int i = 0; i < poseCount(); ++i) {
        const auto& p = m_dice[static_cast<std::size_t>(i)].position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        const D3 q{p.x - c.x, p.y - c.y, p.z - c.z};
        const double along = dot(q, basis.back);
        const double x = dot(q, basis.right), y = dot(q, basis.up);
        const DieKind kind = m_currentSpec.dice()[static_cast<std::size_t>(i)];
        const double scale = diceScaleForSpecAt(m_currentSpec, i);
        const double r = scale * dieCircumradius(kind);
        fit = std::max({fit, along + (y + r * sec(tanTop)) / tanTop,
                        along + (-y + r * sec(tanBottom)) / tanBottom,
                        along + (x + r * sec(tanRight)) / tanRight,
                        along + (-x + r * sec(tanLeft)) / tanLeft});
        // The depth at which this die would be drawn at its comfortable size.
        const double comfortable = dieCircumradius(kind) * scale * m_camera.viewportHeight /
                                   (tanV * diceComfortableAcross(kind));
        nearest = std::max(nearest, along + comfortable);
    }
    if (!(fit > 0.0) || !std::isfinite(fit))
        return frame.distance;
    if (!m_restCloseUp)
        return std::max(frame.distance, fit);
    return std::max(fit, std::min(frame.distance, nearest));
}

bool Dice3dStageCore::restingDiceTooSmall(const DiceCameraFrame& frame,
                                          const DiceVec3& direction) const {
    if (!(m_camera.viewportHeight > 0.0))
        return false;
    const double tanV = std::tan(verticalFov(m_camera) / 2.0);
    const ViewBasis basis = viewBasis(direction);
    for (int i = 0; i < poseCount(); ++i) {
        const auto& p = m_dice[static_cast<std::size_t>(i)].position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        const D3 q{p.x - frame.center.x, p.y - frame.center.y, p.z - frame.center.z};
        const double depth = frame.distance - dot(q, basis.back);
        if (!(depth > 0.0))
            continue;
        const DieKind kind = m_currentSpec.dice()[static_cast<std::size_t>(i)];
        const double across = dieCircumradius(kind) * diceScaleForSpecAt(m_currentSpec, i) *
                              m_camera.viewportHeight / (depth * tanV);
        if (across < diceReadableAcross(kind))
            return true;
    }
    return false;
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
    const double goalElevation = overRestingDice ? *m_restElevation
                                 : backDown      ? *m_throwElevation
                                                 : elevation;
    const DiceVec3 goalDirection = withElevation(direction, goalElevation);
    const DiceCameraFrame frame = cameraFrameAlong(goalDirection);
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
    bool arrived = tilted && std::abs(distance - frame.distance) < kCameraArrived &&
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
        return;
    }
    placeCamera(cameraFrameAlong(finalDirection), finalDirection);
}

void Dice3dStageCore::endRestFraming() {
    m_restElevation.reset();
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

double diceComfortableAcross(DieKind kind) {
    return 1.4 * diceReadableAcross(kind);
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
