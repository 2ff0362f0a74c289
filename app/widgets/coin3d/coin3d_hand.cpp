/*
 * Poses the launcher's hand, thumb and spring nodes frame by frame. The held bend eases the thumb
 * toward a target, while the wind-up, strike and recoil set its angle outright, and leave slides
 * the hand away. Each thumb angle is the rest Euler bound at bind() with only z replaced. bind
 * must run first, since most setters dereference the nodes unchecked.
 */
#include "app/widgets/coin3d/coin3d_hand.h"

#include "app/widgets/coin3d/coin3d_math.h"
#include "scene3d/node.h"
#include "toolkit/ui/easing.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

void turnAboutZ(scene3d::Node& node, const scene3d::Euler& rest, double angle) {
    scene3d::Euler e = rest;
    e.z = angle;
    node.setRotation(e);
}

}  // namespace

void Coin3dHand::bind(scene3d::Node* hand, scene3d::Node* thumb, scene3d::Node* springs) {
    m_hand = hand;
    m_thumb = thumb;
    m_springs = springs;
    m_thumbRestEuler = m_thumb->rotation();
    m_thumbRest = m_thumbRestEuler.z;
}

double Coin3dHand::thumbAngle() const {
    return m_thumb ? m_thumb->rotation().z : 0.0;
}

void Coin3dHand::setThumbAngle(double angle) {
    turnAboutZ(*m_thumb, m_thumbRestEuler, angle);
}

void Coin3dHand::setPose(double x, double y, double roll) {
    m_hand->position.x = x;
    m_hand->position.y = y;
    m_hand->setRotation({0, 0, roll});
}

void Coin3dHand::holdBend(double amount) {
    m_bendTarget = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
}

void Coin3dHand::clearBend() {
    m_bendTarget = 0;
    m_bend = 0;
}

void Coin3dHand::applyHeldBend() {
    // Closes 45% of the remaining gap each frame and snaps once within 0.002, so it settles
    // exactly: 0 toward 1 gives 0.45, 0.70, 0.83. A full bend turns the thumb 0.5 past rest.
    m_bend += (m_bendTarget - m_bend) * 0.45;
    if (std::abs(m_bendTarget - m_bend) < 0.002)
        m_bend = m_bendTarget;
    setThumbAngle(m_thumbRest + 0.5 * m_bend);
}

void Coin3dHand::syncSprings() {
    if (!m_springs || !m_thumb)
        return;
    // d is the thumb's turn as a share of a full bend. At d = 1 the coils shrink to 0.53 of their
    // height; when the thumb is above rest they stretch, reaching 1.1 at d = -0.4 or beyond.
    const double d = (thumbAngle() - m_thumbRest) / 0.5;
    m_springs->scale = {
        1, d >= 0 ? 1 - 0.47 * std::clamp(d, 0.0, 1.0) : 1 + 0.25 * std::clamp(-d, 0.0, 0.4), 1};
    m_springs->updateWorldMatrix(true, true);
}

void Coin3dHand::windUp(double lift, double amplitude, bool reducedMotion) {
    setThumbAngle(m_thumbRest + amplitude * lift);
    if (!reducedMotion)
        setPose(m_hand->position.x, -0.035 * lift, -0.035 * lift);
}

double Coin3dHand::strikeAngle(double v, double strength) const {
    const double r = m_thumbRest;
    const double s = strength;
    const double a = coinWindupAmplitudeFor(s);
    // Until v = 0.6 the thumb goes from the wound-up angle r + a to r - 0.1, slow then fast (h
    // squared). After that it eases out to r - 0.28 - 0.18 * strength, which is r - 0.46 at full
    // strength.
    if (v < 0.6) {
        const double h = v / 0.6;
        return (r + a) + ((r - 0.1) - (r + a)) * h * h;
    }
    return (r - 0.1) + ((r - 0.28 - 0.18 * s) - (r - 0.1)) *
                           transformCurve(Curve::easeOutCubic, (v - 0.6) / 0.4);
}

void Coin3dHand::recoil(bool reducedMotion, double airborneTime, double strength) {
    const CoinLauncherRecoil recoil = coinLauncherRecoil(reducedMotion, airborneTime, strength);
    setThumbAngle(m_thumbRest + recoil.thumbOffset);
    setPose(m_hand->position.x, recoil.bob, recoil.handRoll);
}

void Coin3dHand::leave(double dt, bool reducedMotion) {
    if (!m_hand || m_exit >= 1.0)
        return;
    // Under reduced motion, 0.01 s for the whole exit ends the slide within about one frame.
    m_exit = std::clamp(m_exit + dt / (reducedMotion ? 0.01 : 0.35), 0.0, 1.0);
    const double e = transformCurve(Curve::easeOutCubic, m_exit);
    setPose(3.6 * e, -1.6 * e, -0.35 * e);
    m_hand->updateWorldMatrix(true, true);
    if (m_exit >= 1.0)
        m_hand->visible = false;
}

void Coin3dHand::hideSprings() {
    if (m_springs)
        m_springs->visible = false;
}

void Coin3dHand::resetToRest() {
    m_exit = 0;
    if (m_springs) {
        m_springs->visible = true;
        m_springs->scale = {1, 1, 1};
    }
    m_hand->visible = true;
    m_hand->position = {0, 0, 0};
    m_hand->quaternion = {};
    setThumbAngle(m_thumbRest);
}

}  // namespace vaylo
