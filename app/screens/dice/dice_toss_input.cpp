/*
 * Turns pointer events into DiceTossEffect values for the roller. A press starts a grab and a
 * pickup; moves update the drag point and the power; a release ends the grab and, when allowed,
 * yields a toss; a cancel or a second finger drops the grab. m_grab tracks the owning pointer, and
 * m_power is reset to kMinEnergy on each press and on clear. Effect points are mapped into the
 * arena's -1..1 range.
 */
#include "app/screens/dice/dice_toss_input.h"

#include "app/tactile/dice_roll3d_response.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

GestureStrength DiceTossInput::tapThrowGesture() {
    // A fixed soft tap, pointing along negative y, used when a press is released without any drag.
    return {GestureKind::tap, GestureTier::soft, 0.28, 0.8, {0.0, -1.0}};
}

DiceTossEffect DiceTossInput::pointerDown(const DiceTossPointerEvent& event, bool canStart) {
    DiceTossEffect effect;
    // When starting is not allowed, or a mouse press is not on the primary button, the default
    // effect is returned unchanged.
    if (!canStart || (event.isMouse && !event.primaryButton))
        return effect;
    if (m_grab.press(event.pointer, event.position, event.timestamp) ==
        PointerGrab::Press::cancelled) {
        // A second finger turns the gesture into the camera's two-finger zoom and orbit.
        effect.pickup = DiceTossEffect::Pickup::cancel;
        clear();
        effect.changed = true;  // the grab it ended was held
        return effect;
    }
    // Each new grab starts at minimum energy.
    m_power = DiceRoll3dResponse::kMinEnergy;
    effect.pickup = DiceTossEffect::Pickup::begin;
    effect.point = normalized(event.position);
    effect.haptic = true;
    effect.changed = true;
    return effect;
}

DiceTossEffect DiceTossInput::pointerMove(const DiceTossPointerEvent& event) {
    DiceTossEffect effect;
    if (!m_grab.owns(event.pointer))
        return effect;
    m_grab.move(event.position, event.timestamp);
    effect.pickup = DiceTossEffect::Pickup::move;
    effect.point = normalized(event.position);
    // Power follows the drag, resolved at the current point on each move.
    m_power = resolve(event.position).energy;
    effect.changed = true;
    return effect;
}

DiceTossEffect DiceTossInput::pointerUp(const DiceTossPointerEvent& event, bool canToss) {
    DiceTossEffect effect;
    if (!m_grab.owns(event.pointer))
        return effect;
    const std::optional<GesturePoint> start = m_grab.start();
    // The start point and drag state are read before release is called.
    const bool moved = m_grab.dragged();
    m_grab.release(event.position, event.timestamp);
    const DiceTossRecord record = resolve(event.position);
    effect.pickup = DiceTossEffect::Pickup::releaseForRoll;
    // The pickup is released and the state cleared even when no toss follows; changed reports what
    // clear returns.
    effect.changed = clear();
    if (!canToss || !start)
        return effect;
    if (!moved) {
        effect.toss = tapThrowGesture();
        return effect;
    }
    // A dragged throw combines the resolved energy and speed with a direction from tossDirection,
    // given the displacement from the start point.
    effect.toss = PointerGrab::throwOf(
        {.direction = record.direction, .energy = record.energy, .speed = record.speed},
        DiceRoll3dResponse::tossDirection(
            {event.position.x - start->x, event.position.y - start->y}, record.direction));
    return effect;
}

DiceTossEffect DiceTossInput::pointerCancel(const DiceTossPointerEvent& event) {
    DiceTossEffect effect;
    if (!m_grab.owns(event.pointer))
        return effect;
    effect.pickup = DiceTossEffect::Pickup::cancel;
    effect.changed = clear();
    return effect;
}

bool DiceTossInput::clear() {
    m_power = DiceRoll3dResponse::kMinEnergy;
    return m_grab.clear();
}

QString DiceTossInput::badgeText(double power) {
    if (power >= kMaxPowerThreshold)
        return QString::fromUtf8("MAX POWER \u2014 LET IT RIP!");
    // Below the threshold the power is shown as a rounded percent; for example, 0.456 gives "POWER
    // 46%".
    return QString::fromUtf8("POWER %1% \u2014 RELEASE TO TOSS")
        .arg(static_cast<int>(std::lround(power * 100.0)));
}

GesturePoint DiceTossInput::normalized(GesturePoint point) const {
    // With no arena set, every point maps to the origin.
    if (!m_arena)
        return {0.0, 0.0};
    const double w = std::max(m_arena->width, 1.0);
    const double h = std::max(m_arena->height, 1.0);
    // Sizes are clamped to at least 1 to avoid dividing by zero; with a 400 px width, x = 300
    // gives 300/400*2-1 = 0.5.
    return {point.x / w * 2.0 - 1.0, point.y / h * 2.0 - 1.0};
}

DiceTossRecord DiceTossInput::resolve(GesturePoint point) const {
    const PointerGrab::Toss tail =
        m_grab.resolve(point, m_arena.value_or(GestureSize{500.0, 500.0}));
    return {tail.direction, tail.energy, tail.speed};
}

}  // namespace vaylo
