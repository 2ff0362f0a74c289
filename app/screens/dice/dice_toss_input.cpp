#include "app/screens/dice/dice_toss_input.h"

#include "app/tactile/dice_roll3d_response.h"

#include <algorithm>
#include <cmath>

namespace vaylo {
namespace {

double distance(GesturePoint a, GesturePoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

GestureStrength DiceTossInput::tapThrowGesture() {
    return {GestureKind::tap, GestureTier::soft, 0.28, 0.8, {0.0, -1.0}};
}

GestureSample DiceTossInput::sampleOf(const DiceTossPointerEvent& event) const {
    return {event.position,
            std::chrono::duration_cast<std::chrono::microseconds>(event.timestamp - m_startTime)};
}

DiceTossEffect DiceTossInput::pointerDown(const DiceTossPointerEvent& event, bool canStart) {
    DiceTossEffect effect;
    if (!canStart || (event.isMouse && !event.primaryButton))
        return effect;
    if (m_pointer) {
        // A second finger turns the gesture into the camera's two-finger zoom and orbit.
        effect.pickup = DiceTossEffect::Pickup::cancel;
        effect.changed = clear();
        return effect;
    }
    m_pointer = event.pointer;
    m_start = m_current = event.position;
    m_startTime = event.timestamp;
    m_samples.clear();
    m_samples.push_back(sampleOf(event));
    m_moved = false;
    m_power = DiceRoll3dResponse::kMinEnergy;
    m_holding = true;
    effect.pickup = DiceTossEffect::Pickup::begin;
    effect.point = normalized(event.position);
    effect.haptic = true;
    effect.changed = true;
    return effect;
}

DiceTossEffect DiceTossInput::pointerMove(const DiceTossPointerEvent& event) {
    DiceTossEffect effect;
    if (!m_pointer || *m_pointer != event.pointer || !m_start)
        return effect;
    m_current = event.position;
    m_samples.push_back(sampleOf(event));
    if (m_samples.size() > kMaxSamples)
        m_samples.erase(m_samples.begin() + 1);  // the grab's start always stays
    effect.pickup = DiceTossEffect::Pickup::move;
    effect.point = normalized(event.position);
    if (distance(event.position, *m_start) > kMoveThreshold)
        m_moved = true;
    m_power = resolve(event.position).energy;
    effect.changed = true;
    return effect;
}

DiceTossEffect DiceTossInput::pointerUp(const DiceTossPointerEvent& event, bool canToss) {
    DiceTossEffect effect;
    if (!m_pointer || *m_pointer != event.pointer)
        return effect;
    const std::optional<GesturePoint> start = m_start;
    const bool moved = m_moved;
    if (m_samples.empty() || distance(event.position, m_samples.back().position) > 0.5) {
        m_samples.push_back(sampleOf(event));
        if (m_samples.size() > kMaxSamples)
            m_samples.erase(m_samples.begin() + 1);
    }
    const DiceTossRecord record = resolve(event.position);
    effect.pickup = DiceTossEffect::Pickup::releaseForRoll;
    effect.changed = clear();
    if (!canToss || !start)
        return effect;
    if (!moved) {
        effect.toss = tapThrowGesture();
        return effect;
    }
    GestureStrength gesture;
    gesture.kind = record.speed >= 0.72 ? GestureKind::flick : GestureKind::drag;
    gesture.tier = record.energy < 0.38   ? GestureTier::soft
                   : record.energy < 0.68 ? GestureTier::medium
                                          : GestureTier::hard;
    gesture.strength = record.energy;
    gesture.speed = record.speed;
    gesture.direction = DiceRoll3dResponse::tossDirection(
        {event.position.x - start->x, event.position.y - start->y}, record.direction);
    effect.toss = gesture;
    return effect;
}

DiceTossEffect DiceTossInput::pointerCancel(const DiceTossPointerEvent& event) {
    DiceTossEffect effect;
    if (!m_pointer || *m_pointer != event.pointer)
        return effect;
    effect.pickup = DiceTossEffect::Pickup::cancel;
    effect.changed = clear();
    return effect;
}

bool DiceTossInput::clear() {
    m_start.reset();
    m_current.reset();
    m_pointer.reset();
    m_moved = false;
    m_samples.clear();
    m_power = DiceRoll3dResponse::kMinEnergy;
    const bool wasHolding = m_holding;
    m_holding = false;
    return wasHolding;
}

QString DiceTossInput::badgeText(double power) {
    if (power >= kMaxPowerThreshold)
        return QString::fromUtf8("MAX POWER \u2014 LET IT RIP!");
    return QString::fromUtf8("POWER %1% \u2014 RELEASE TO TOSS")
        .arg(static_cast<int>(std::lround(power * 100.0)));
}

GesturePoint DiceTossInput::normalized(GesturePoint point) const {
    if (!m_arena)
        return {0.0, 0.0};
    const double w = std::max(m_arena->width, 1.0);
    const double h = std::max(m_arena->height, 1.0);
    return {point.x / w * 2.0 - 1.0, point.y / h * 2.0 - 1.0};
}

DiceTossRecord DiceTossInput::resolve(GesturePoint point) const {
    const GestureSize size = m_arena.value_or(GestureSize{500.0, 500.0});
    const double m = std::max(std::min(size.width, size.height), 1.0);
    const GestureTrace trace{GestureKind::flick, size, 0.14 * m, m_samples};
    const GestureStrength tail = trace.resolveTail(kTailWindow);
    const GesturePoint drag =
        m_start ? GesturePoint{point.x - m_start->x, point.y - m_start->y} : GesturePoint{};
    const double energy =
        DiceRoll3dResponse::energyFromToss(tail.speed, std::hypot(drag.x, drag.y) / m);
    return {tail.direction, energy, tail.speed};
}

}  // namespace vaylo
