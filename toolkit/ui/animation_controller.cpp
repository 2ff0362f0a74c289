/*
 * Drives a value between 0 and 1 from Ticker callbacks that report the time elapsed since the
 * ticker started. forward and reverse go through runTo, which records the start value and the
 * target and scales the run time by the distance left; repeat loops instead. onTick turns elapsed
 * milliseconds into a value. applyValue and setStatus emit their signals only when something
 * actually changes.
 */
#include "toolkit/ui/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

AnimationController::AnimationController(QWidget* owner, std::chrono::milliseconds duration,
                                         QObject* parent)
    : QObject(parent),
      m_ticker(owner, [this](std::chrono::milliseconds elapsed) { onTick(elapsed); }),
      m_duration(duration) {}

AnimationController::~AnimationController() {
    m_ticker.stop();
}

void AnimationController::setValue(double value) {
    m_ticker.stop();
    m_repeat = false;
    value = std::clamp(value, 0.0, 1.0);
    applyValue(value);
    // The status follows the clamped value, and any value strictly between the ends reports
    // forward.
    setStatus(value >= 1.0   ? Status::completed
              : value <= 0.0 ? Status::dismissed
                             : Status::forward);
}

void AnimationController::forward(std::optional<double> from) {
    if (from)
        applyValue(std::clamp(*from, 0.0, 1.0));
    runTo(1.0, Status::forward);
}

void AnimationController::reverse(std::optional<double> from) {
    if (from)
        applyValue(std::clamp(*from, 0.0, 1.0));
    runTo(0.0, Status::reverse);
}

void AnimationController::repeat(bool pingPong) {
    m_ticker.stop();
    m_repeat = true;
    m_pingPong = pingPong;
    m_from = m_value;
    m_runMs = static_cast<double>(m_duration.count());
    setStatus(Status::forward);
    // A zero or negative duration cannot loop, so the controller ends at once at 1 with the status
    // completed.
    if (m_runMs <= 0.0) {
        m_repeat = false;
        applyValue(1.0);
        setStatus(Status::completed);
        return;
    }
    m_ticker.start();
}

void AnimationController::stop() {
    m_ticker.stop();
    m_repeat = false;
}

void AnimationController::runTo(double target, Status runStatus) {
    m_ticker.stop();
    m_repeat = false;
    m_from = m_value;
    m_target = target;
    // For example, running from 0.25 to 1 with a 400 ms duration takes 300 ms.
    m_runMs = std::abs(target - m_from) * static_cast<double>(m_duration.count());
    // When the value is already at the target or the duration is zero, it jumps there without
    // starting the ticker.
    if (m_runMs <= 0.0) {
        applyValue(target);
        setStatus(target >= 1.0 ? Status::completed : Status::dismissed);
        return;
    }
    setStatus(runStatus);
    m_ticker.start();
}

void AnimationController::onTick(std::chrono::milliseconds elapsed) {
    const double ms = static_cast<double>(elapsed.count());
    if (m_repeat) {
        // Progress continues from where the loop started, so a restart does not jump.
        const double total = m_from + ms / m_runMs;
        // For example, starting at 0.5 with a 1000 ms duration, after 700 ms the total is 1.2. A
        // plain repeat shows 0.2, and ping-pong shows 0.8 on the way back.
        if (m_pingPong) {
            const double cycle = std::fmod(total, 2.0);
            const bool goingBack = cycle > 1.0;
            applyValue(goingBack ? 2.0 - cycle : cycle);
            setStatus(goingBack ? Status::reverse : Status::forward);
        } else {
            applyValue(std::fmod(total, 1.0));
        }
        return;
    }
    const double t = std::min(1.0, ms / m_runMs);
    // The final tick snaps exactly onto the target, so rounding never leaves the value short of
    // it.
    if (t >= 1.0) {
        m_ticker.stop();
        applyValue(m_target);
        setStatus(m_target >= 1.0 ? Status::completed : Status::dismissed);
        return;
    }
    applyValue(m_from + (m_target - m_from) * t);
}

void AnimationController::setStatus(Status status) {
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(status);
}

void AnimationController::applyValue(double value) {
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}

}  // namespace vaylo
