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
// The ease up has a fixed length and then ends: an ease that only approached its goal would keep
// a software-rendered screen drawing sub-pixel moves for a second or more after every throw.
constexpr double kRestTiltSeconds = 0.45;
// Within this of the elevation thrown from, the way back down has arrived.
constexpr double kThrowElevationTolerance = 0.5 * std::numbers::pi / 180.0;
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
    if (m_restCloseUp && m_phase == DicePhase::revealed)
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
    // Planes through the eye at the margin's edge of the view; a die's sphere stays inside them.
    const double tanY = tanV * (1.0 - kRestFrameMargin);
    const double tanX = tanH * (1.0 - kRestFrameMargin);
    const double secY = std::sqrt(1.0 + tanY * tanY), secX = std::sqrt(1.0 + tanX * tanX);
    const D3 c{frame.center.x, frame.center.y, frame.center.z};
    double fit = 0.0, nearest = 0.0;
    for (int i = 0; i < poseCount(); ++i) {
        const auto& p = m_dice[static_cast<std::size_t>(i)].position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        const D3 q{p.x - c.x, p.y - c.y, p.z - c.z};
        const double along = dot(q, basis.back);
        const DieKind kind = m_currentSpec.dice()[static_cast<std::size_t>(i)];
        const double scale = diceScaleForSpecAt(m_currentSpec, i);
        const double r = scale * dieCircumradius(kind);
        fit = std::max({fit, along + (std::abs(dot(q, basis.right)) + r * secX) / tanX,
                        along + (std::abs(dot(q, basis.up)) + r * secY) / tanY});
        // The depth at which this die would be drawn at its comfortable size.
        const double comfortable = dieCircumradius(kind) * scale * m_camera.viewportHeight /
                                   (tanV * diceComfortableAcross(kind));
        nearest = std::max(nearest, along + comfortable);
    }
    if (!(fit > 0.0) || !std::isfinite(fit))
        return frame.distance;
    return std::min(frame.distance, std::max(fit, nearest));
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
    if (m_restEase && !immediate && m_cameraFramed && m_phase == DicePhase::revealed) {
        easeOverRestingDice(direction, delta);
        return;
    }
    m_restEase.reset();
    if (!immediate && m_cameraFramed && isBusy(m_phase) && m_throwElevation) {
        // Back down to the throwing angle; once there the user's orbit rules again.
        if (std::abs(elevationOf(direction) - *m_throwElevation) < kThrowElevationTolerance)
            m_throwElevation.reset();
        else
            direction = withElevation(direction, *m_throwElevation);
    }
    const DiceCameraFrame frame = cameraFrameAlong(direction);
    const double rate = m_phase == DicePhase::rolling    ? 8.4
                        : m_phase == DicePhase::settling ? 7.0
                                                         : 9.2;
    const double alpha = (immediate || !m_cameraFramed) ? 1.0 : diceCameraFollowAlpha(delta, rate);
    const auto lerp = [alpha](double a, double b) { return a + (b - a) * alpha; };
    const double px = frame.center.x + direction.x * frame.distance;
    const double py = frame.center.y + direction.y * frame.distance;
    const double pz = frame.center.z + direction.z * frame.distance;
    m_camera.target =
        DiceVec3(lerp(m_camera.target.x, frame.center.x), lerp(m_camera.target.y, frame.center.y),
                 lerp(m_camera.target.z, frame.center.z));
    m_camera.position = DiceVec3(lerp(m_camera.position.x, px), lerp(m_camera.position.y, py),
                                 lerp(m_camera.position.z, pz));
    m_cameraFramed = true;
}

void Dice3dStageCore::easeOverRestingDice(const DiceVec3& direction, double delta) {
    RestEase& ease = *m_restEase;
    // A stalled frame advances the ease like a 100 ms one, so it is never skipped outright.
    const double step = std::isfinite(delta) ? std::clamp(delta, 0.0, 0.1) : 0.0;
    ease.progress = std::min(1.0, ease.progress + step / kRestTiltSeconds);
    const double t = ease.progress;
    const double s = t * t * (3.0 - 2.0 * t);
    // The camera rides the ease's own curve around its target rather than trailing it, so it is
    // where the ease ends when the ease ends.
    const DiceCameraFrame goal = cameraFrameAlong(withElevation(direction, ease.toElevation));
    const DiceVec3 along =
        withElevation(direction, ease.fromElevation + (ease.toElevation - ease.fromElevation) * s);
    const auto mix = [s](double a, double b) { return a + (b - a) * s; };
    const D3 target{mix(ease.fromTarget.x, goal.center.x), mix(ease.fromTarget.y, goal.center.y),
                    mix(ease.fromTarget.z, goal.center.z)};
    const double length = mix(ease.fromDistance, goal.distance);
    m_camera.target = DiceVec3(target.x, target.y, target.z);
    m_camera.position = DiceVec3(target.x + along.x * length, target.y + along.y * length,
                                 target.z + along.z * length);
    if (t >= 1.0)
        m_restEase.reset();
}

void Dice3dStageCore::tiltOverRestingDice(bool eased) {
    endRestFraming();
    if (m_renderFallback || m_dice.empty() || !m_cameraFramed || m_phase != DicePhase::revealed)
        return;
    DiceVec3 offset(double(m_camera.position.x) - m_camera.target.x,
                    double(m_camera.position.y) - m_camera.target.y,
                    double(m_camera.position.z) - m_camera.target.z);
    const double length = offset.normalize();
    if (!(length > 0.0) || !offset.isFinite())
        return;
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
        m_restEase = RestEase{elevation, toElevation, m_camera.target, length, 0.0};
        return;
    }
    const DiceCameraFrame frame = cameraFrameAlong(finalDirection);
    m_camera.target = frame.center;
    m_camera.position = DiceVec3(double(frame.center.x) + finalDirection.x * frame.distance,
                                 double(frame.center.y) + finalDirection.y * frame.distance,
                                 double(frame.center.z) + finalDirection.z * frame.distance);
}

void Dice3dStageCore::endRestFraming() {
    m_restEase.reset();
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
