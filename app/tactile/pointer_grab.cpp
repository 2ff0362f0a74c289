/*
 * Tracks one pointer's grab from press to clear. press records the start and the first sample;
 * move and release add samples, and move marks a drag. resolve reads the tail of the samples for a
 * direction, energy and speed, which throwOf maps to a gesture kind and tier. Sample times are
 * kept as offsets from the press.
 */
#include "app/tactile/pointer_grab.h"

#include "app/tactile/dice_roll3d_response.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

double grabDistance(GesturePoint a, GesturePoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

PointerGrab::Press PointerGrab::press(std::int64_t pointer, GesturePoint position,
                                      std::chrono::milliseconds time) {
    // A second press clears the grab entirely, so no pointer holds it afterwards, and a fresh
    // press is needed to start again.
    if (m_pointer) {
        clear();
        return Press::cancelled;
    }
    m_pointer = pointer;
    m_start = position;
    // Set before the first addSample, because sample times are offsets from it; the press sample
    // therefore sits at offset 0.
    m_startTime = time;
    m_dragged = false;
    m_samples.clear();
    addSample(position, time);
    return Press::grabbed;
}

void PointerGrab::move(GesturePoint position, std::chrono::milliseconds time) {
    // Without a start there is no grab, so stray moves and releases are ignored.
    if (!m_start)
        return;
    addSample(position, time);
    if (grabDistance(position, *m_start) > m_tuning.moveThreshold)
        m_dragged = true;
}

void PointerGrab::release(GesturePoint position, std::chrono::milliseconds time) {
    if (!m_start)
        return;
    if (m_samples.empty() ||
        grabDistance(position, m_samples.back().position) > kReleaseSampleDistance)
        addSample(position, time);
}

bool PointerGrab::clear() {
    const bool held = m_pointer.has_value();
    m_pointer.reset();
    m_start.reset();
    m_dragged = false;
    m_samples.clear();
    return held;
}

std::optional<GesturePoint> PointerGrab::current() const {
    if (!m_pointer || m_samples.empty())
        return std::nullopt;
    return m_samples.back().position;
}

void PointerGrab::addSample(GesturePoint position, std::chrono::milliseconds time) {
    m_samples.push_back(
        {position, std::chrono::duration_cast<std::chrono::microseconds>(time - m_startTime)});
    if (m_samples.size() > kMaxSamples)
        m_samples.erase(m_samples.begin() + 1);  // the press sample stays first
}

PointerGrab::Toss PointerGrab::resolve(GesturePoint point, GestureSize area) const {
    // A 300 by 500 area gives m = 300, and with the default share 0.14 a trace minimum of 42. A
    // zero-sized area counts as 1.
    const double m = std::max(std::min(area.width, area.height), 1.0);
    const GestureTrace trace{GestureKind::flick, area, m_tuning.minDimensionShare * m, m_samples};
    const GestureStrength tail = trace.resolveTail(kTailWindow);
    // The drag is passed as a share of the shorter side: 150 px over m = 300 gives 0.5. Without a
    // start, it is 0.
    const double drag = m_start ? grabDistance(point, *m_start) : 0.0;
    return {tail.direction, DiceRoll3dResponse::energyFromToss(tail.speed, drag / m), tail.speed};
}

GestureStrength PointerGrab::throwOf(const Toss& toss, GesturePoint direction) {
    GestureStrength gesture;
    // A speed of exactly 0.72 already counts as a flick; an energy of 0.5 falls in the medium
    // tier.
    gesture.kind = toss.speed >= 0.72 ? GestureKind::flick : GestureKind::drag;
    gesture.tier = toss.energy < 0.38   ? GestureTier::soft
                   : toss.energy < 0.68 ? GestureTier::medium
                                        : GestureTier::hard;
    gesture.strength = toss.energy;
    gesture.speed = toss.speed;
    gesture.direction = direction;
    return gesture;
}

}  // namespace vaylo
