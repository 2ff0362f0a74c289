/*
 * Turns wheel events into feedback: the spin sound's volume follows the starting energy, each
 * detent may give a selection click and a tick sound through two separate gates, and rest and a
 * win stop or play sounds. The only state is the time of the last click and of the last tick,
 * which the two gates check.
 */
#include "app/screens/wheel/wheel_spin_feedback.h"

#include <algorithm>

#include "app/services/audio_service.h"
#include "app/widgets/haptic_feedback.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"

namespace vaylo {
namespace {

// The click needs energy of at least 0.04 and 60 ms (60,000 µs) since the last click; the tick
// gate below is looser on both counts.
constexpr double kDetentHapticEnergy = 0.04;
constexpr qint64 kDetentHapticGapUs = 60'000;
constexpr double kDetentTickEnergy = 0.03;
constexpr qint64 kDetentTickGapUs = 50'000;

}  // namespace

WheelSpinFeedback::WheelSpinFeedback(AudioService& audio, const Clock& clock)
    : m_audio(audio), m_clock(clock) {}

bool WheelSpinFeedback::shouldEmitDetentHaptic(qint64 nowUs, std::optional<qint64> lastUs,
                                               double energy) {
    return energy >= kDetentHapticEnergy && (!lastUs || nowUs - *lastUs >= kDetentHapticGapUs);
}

// Energy 0.5 gives volume 0.3 + 0.7 × 0.5 = 0.65; clamping keeps the volume between 0.3 and 1 for
// any input.
void WheelSpinFeedback::spinStarted(double energy) {
    // Medium impact: desktops have no actuator (see haptic_feedback.h).
    fireAndForget(m_audio.playWheelSpin(0.3 + 0.7 * std::clamp(energy, 0.0, 1.0)),
                  "WheelSpinSound");
}

void WheelSpinFeedback::detent(double energy) {
    // The clock only gives milliseconds, so the value is scaled to microseconds to match the gap
    // constants.
    const qint64 now = m_clock.nowUtc().toMSecsSinceEpoch() * 1000;
    if (shouldEmitDetentHaptic(now, m_lastDetentHapticAt, energy)) {
        m_lastDetentHapticAt = now;
        haptics::selectionClick();
    }
    // With energy 0.05 and detents at 0, 55 and 120 ms, both fire at 0, only the tick fires at 55
    // (55 < 60 for the click), and both fire at 120; at energy 0.035 only ticks can fire.
    if (energy >= kDetentTickEnergy && (!m_lastTickAt || now - *m_lastTickAt >= kDetentTickGapUs)) {
        m_lastTickAt = now;
        fireAndForget(m_audio.playWheelTick(energy), "WheelTick");
    }
}

void WheelSpinFeedback::stopped() {
    fireAndForget(m_audio.stopWheelSpin(), "WheelStopSpin");
}

void WheelSpinFeedback::winner() {
    // Heavy impact: desktops have no actuator (see haptic_feedback.h).
    fireAndForget(m_audio.playWheelWinner(), "WheelWinnerSound");
}

}  // namespace vaylo
