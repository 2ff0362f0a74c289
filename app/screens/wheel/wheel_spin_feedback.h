// What a spin sounds and feels like: the spin sound from the first movement until the wheel
// settles, a tick and a haptic click per detent (each behind its own gate, so a detent may click
// without a sound or sound without a click), and the winner's sound and haptic.
//
// Haptics go through haptic_feedback.h (desktops have no actuator). Ownership: the audio service
// and the clock outlive it. Threading: UI thread only.
#pragma once

#include <QtGlobal>
#include <optional>

namespace vaylo {

class AudioService;
class Clock;

class WheelSpinFeedback {
public:
    WheelSpinFeedback(AudioService& audio, const Clock& clock);

    // Times in microseconds.
    static bool shouldEmitDetentHaptic(qint64 nowUs, std::optional<qint64> lastUs, double energy);

    // A decision starts; `energy` is the wheel's, 0 to 1 (clamped).
    void spinStarted(double energy);
    void detent(double energy);
    // The wheel came to rest, or the screen closes.
    void stopped();
    void winner();

private:
    AudioService& m_audio;
    const Clock& m_clock;
    std::optional<qint64> m_lastTickAt;
    std::optional<qint64> m_lastDetentHapticAt;
};

}  // namespace vaylo
