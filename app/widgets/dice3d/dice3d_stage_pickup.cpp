/*
 * Grabbing the dice before a throw moves them through three states: held, released and waiting for
 * the replay, or cancelled back to rest. beginPickup and movePickup feed the shared pointer
 * offset, which is kept in [-1, 1] on each axis. movePickup turns the dice directly by how far the
 * pointer moved. animatePickup runs every tick while the dice are held or released and eases the
 * positions toward a point above the table set by that offset. Once the dice are released,
 * animatePickup also spins them until beginReplay clears the released flag.
 */
#include "app/widgets/dice3d/dice3d_stage_core.h"

#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/poses/pose_math.h"

#include <algorithm>
#include <cmath>

// Holding the dice before a throw: they float above the table, follow the pointer and tumble.

namespace vaylo {

using poses::Quatd;

// ---- pickup ----------------------------------------------------------------------------------

namespace {
// NaN becomes 0 and anything else is clamped to [-1, 1], so (1.7, NaN) gives (1, 0).
QPointF clampPickup(QPointF p) {
    const auto c = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0); };
    return {c(p.x()), c(p.y())};
}
}  // namespace

void Dice3dStageCore::beginPickup(QPointF offset) {
    if (!m_sceneReady || isBusy(m_phase))
        return;
    m_pickupHolding = true;
    m_pickupReleased = false;
    // Both values start at the grab point, so the first move's tumble is measured from here and
    // not from an earlier pickup.
    m_pickupOffset = m_previousPickupOffset = clampPickup(offset);
    // Lifted dice are framed as for a throw; a close-up would chase them.
    endRestFraming();
    notify();
}

void Dice3dStageCore::movePickup(QPointF offset) {
    if (!m_pickupHolding || isBusy(m_phase))
        return;
    const QPointF p = clampPickup(offset);
    const QPointF delta = p - m_previousPickupOffset;
    m_pickupOffset = m_previousPickupOffset = p;
    // The offset is still recorded even when the pointer has not moved; only the tumble is
    // skipped.
    if (delta.isNull())
        return;
    // A move of (0.1, -0.1) turns the dice 0.18 rad about x, 0.125 rad about y and 0.155 rad about
    // z.
    const Quatd tumble = Quatd::axisAngle({1, 0, 0}, -1.8 * delta.y()) *
                         Quatd::axisAngle({0, 1, 0}, 1.25 * delta.x()) *
                         Quatd::axisAngle({0, 0, 1}, 1.55 * delta.x());
    for (int i = 0; i < poseCount(); ++i) {
        auto& pose = m_dice[static_cast<std::size_t>(i)];
        // Renormalising stops the repeated products from drifting away from a unit quaternion.
        pose.orientation = poses::toF((poses::toD(pose.orientation) * tumble).normalized());
    }
}

void Dice3dStageCore::releasePickupForRoll() {
    if (!m_pickupHolding)
        return;
    m_pickupHolding = false;
    // Released dice keep animating in tick, because tick checks either flag.
    m_pickupReleased = true;
    notify();
}

void Dice3dStageCore::cancelPickup() {
    if (!m_pickupHolding && !m_pickupReleased)
        return;
    m_pickupHolding = false;
    m_pickupReleased = false;
    placeDiceAtRest(m_lastOutcome ? &m_lastOutcome->faces() : nullptr);
    // Back on the table: framed as resting dice again.
    tiltOverRestingDice(/*eased=*/!m_settings.reducedMotion);
    notify();
}

void Dice3dStageCore::animatePickup(double dt) {
    if (m_dice.empty())
        return;
    // Frame-rate independent easing: at dt = 1/60 the dice cover about 26% of the gap while held
    // and about 14% once released.
    const double k = 1.0 - std::exp(-dt * (m_pickupHolding ? 18.0 : 9.0));
    // Only an upward pointer offset lifts the dice: y = -0.5 raises the target by 1.1 above its
    // base of 1.55 plus rest height.
    const double lift = std::max(0.0, -m_pickupOffset.y());
    for (int i = 0; i < poseCount(); ++i) {
        auto& pose = m_dice[static_cast<std::size_t>(i)];
        const auto c = diceClusterOffset(m_currentSpec, i);
        const double h = restHeight(m_currentSpec, i);
        const double tx = c.x + 3.8 * m_pickupOffset.x();
        const double ty = 2.2 * lift + 1.55 + h;
        const double tz = c.z + 1.35 * m_pickupOffset.y();
        pose.position = DiceVec3(pose.position.x + (tx - pose.position.x) * k,
                                 pose.position.y + (ty - pose.position.y) * k,
                                 pose.position.z + (tz - pose.position.z) * k);
        if (m_pickupReleased) {
            // Neighbouring dice spin in opposite directions about z.
            const double zSpin = (i % 2 == 0 ? 1.35 : -1.35) * dt;
            const Quatd spin =
                Quatd::axisAngle({1, 0, 0}, 1.8 * dt) * Quatd::axisAngle({0, 0, 1}, zSpin);
            pose.orientation = poses::toF((poses::toD(pose.orientation) * spin).normalized());
        }
    }
}

}  // namespace vaylo
