#include "app/widgets/coin3d/coin3d_camera_rig.h"

#include "scene3d/node.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

using scene3d::Vec3;

namespace {

// The longest first step of a camera move from rest (room units; the camera stands about 5 away).
constexpr double kCameraFirstStep = 0.002;

// `to`, or the point that far from `from` only as far as twice the last step allows;
// `lastStep` becomes the step taken.
Vec3 limitedStep(const Vec3& from, const Vec3& to, double& lastStep) {
    Vec3 d = to - from;
    const double length = d.length();
    const double allowed = std::max(2.0 * lastStep, kCameraFirstStep);
    if (length > allowed) {
        d = d * (allowed / length);
        lastStep = allowed;
    } else {
        lastStep = length;
    }
    return from + d;
}

}  // namespace

CoinViewBand coinViewBandFor(double coveredTop, double coveredBottom) {
    const double top = std::clamp(coveredTop, 0.0, 1.0);
    const double bottom = std::clamp(coveredBottom, 0.0, 1.0);
    if (top + bottom >= 0.9)
        return {};
    return {-1.0 + 2.0 * bottom, 1.0 - 2.0 * top};
}

void Coin3dCameraRig::create(double aspect) {
    setAspect(aspect);
    m_camera = std::make_shared<scene3d::PerspectiveCamera>(kCoinCameraFov, m_aspect, 0.1, 80);
    placeHome();
}

void Coin3dCameraRig::setAspect(double aspect) {
    m_aspect = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
    const CoinCameraHome home = coinCameraHomeForAspect(m_aspect);
    m_homeX = home.x;
    m_homeZ = home.z;
    if (m_camera) {
        m_camera->aspect = m_aspect;
        m_camera->updateProjectionMatrix();
    }
}

void Coin3dCameraRig::placeHome() {
    m_camera->position = {m_homeX, 2.25, m_homeZ};
    m_lookTarget = {0, 1.35, 0};
    m_cameraStep = 0;
    m_lookStep = 0;
    m_camera->lookAt(m_lookTarget);
    m_camera->updateMatrixWorld();
}

void Coin3dCameraRig::follow(const CoinCameraCue& cue, bool immediate) {
    if (!m_camera)
        return;
    const bool reducedMotion = cue.reducedMotion;
    const bool revealed = cue.phase == CoinPhase::revealed;
    const bool inFlight = cue.phase == CoinPhase::airborne || cue.phase == CoinPhase::stabilizing;
    if (reducedMotion && inFlight && cue.landing) {
        // One cut to where the coin will lie, so it lands in view and not under the screen's
        // panel; the reveal then frames the same spot.
        const CoinCameraFrame frame = revealedView(*cue.landing, cue.band);
        m_camera->position = frame.position;
        m_lookTarget = frame.target;
        m_cameraStep = 0;
        m_lookStep = 0;
        m_camera->lookAt(m_lookTarget);
        m_camera->updateMatrixWorld();
        return;
    }
    Vec3 goal;
    Vec3 look;
    double factor;
    if (cue.coin && ((inFlight && !reducedMotion) || (revealed && cue.coinAwake))) {
        const Vec3 coin = *cue.coin;
        const CoinCameraFrame frame = coinFrameInRoom(
            {coinTrackingCameraPositionForAspect(
                 coin,
                 revealed ? std::optional<double>(coinRevealedDistanceForAspect(m_aspect))
                          : std::nullopt,
                 m_aspect),
             coin},
            kCoinCameraFov, m_aspect);
        goal = frame.position;
        look = frame.target;
        // Placed where it follows the coin, within its step limit.
        factor = 1.0;
    } else {
        const Vec3 coin = cue.coin.value_or(Vec3{0, 1.35, 0});
        if (revealed) {
            const CoinCameraFrame frame = revealedView(coin, cue.band);
            goal = frame.position;
            look = frame.target;
        } else {
            const double e = cue.windupEnergy;
            const double k = e * (reducedMotion ? 0.12 : 1.0);
            const double t = cue.clock;
            // Reduced motion keeps the wind-up's push toward the launcher as small as its shake.
            goal = {m_homeX + 0.08 * k * std::sin(29 * t),
                    2.25 + 0.055 * k * std::sin(37 * t + 1.2), m_homeZ - 0.28 * k};
            if (cue.phase == CoinPhase::idle) {
                const double a = cue.aim;
                goal = {goal.x * std::cos(a) + goal.z * std::sin(a), goal.y,
                        -goal.x * std::sin(a) + goal.z * std::cos(a)};
            }
        }
        factor = immediate ? 1.0 : reducedMotion ? 0.32 : revealed ? 0.1 : 0.18;
        if (revealed && !immediate) {
            const double far = std::clamp(0.1 + 0.09 * (coin - m_lookTarget).length(), 0.1, 0.42);
            factor = std::max(factor, far);
        }
        if (!revealed)
            look = Vec3{0, 1.35, 0};
    }
    if (immediate) {
        m_camera->position = goal;
        m_lookTarget = look;
        m_cameraStep = 0;
        m_lookStep = 0;
    } else {
        // Eased out by the blend, eased in by the step limit: no frame moves the camera or its
        // look target more than twice as far as the one before (a move from rest starts with a
        // step of kCameraFirstStep at most).
        m_camera->position = limitedStep(
            m_camera->position, Vec3::lerp(m_camera->position, goal, factor), m_cameraStep);
        m_lookTarget =
            limitedStep(m_lookTarget, Vec3::lerp(m_lookTarget, look, factor), m_lookStep);
    }
    m_camera->lookAt(m_lookTarget);
    m_camera->updateMatrixWorld();
}

CoinCameraFrame Coin3dCameraRig::revealedView(const Vec3& coin, CoinViewBand band) const {
    const Vec3 v = Vec3{m_homeX, 2.25, m_homeZ} - coin;
    const double n = v.length();
    const double f = n > 0.001 ? coinRevealedDistanceForAspect(m_aspect) / n : 0.0;
    const Vec3 camera{std::clamp(coin.x + v.x * f, -2.6, 2.6),
                      std::clamp(std::max(coin.y + v.y * f, coin.y + 1.05), 0.8, 4.3),
                      coin.z + v.z * f};
    // The coin whole and clear of the screen's result panel and bar.
    return coinRevealFrame(camera, coin, kCoinCameraFov, m_aspect, band);
}

QPointF Coin3dCameraRig::screenAlignment(scene3d::Node* coin) const {
    if (!coin || !m_camera)
        return {0, 0};
    const Vec3 ndc = m_camera->project(coin->worldPosition());
    const auto clamp1 = [](double v) { return std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0; };
    return {clamp1(ndc.x), clamp1(-ndc.y)};
}

}  // namespace vaylo
