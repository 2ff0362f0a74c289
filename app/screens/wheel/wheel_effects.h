// The wheel screen's effects: the glow that pulses behind a shown winner and the impact burst
// over the wheel area, the confetti and the matrix vortex over the whole content. Each winner
// raises the burst's and the confetti's triggers by one (a change replays them); the vortex runs
// while a fast spin coasts (at least 7 rad/s when it starts coasting, no winner on show) and
// stops when the wheel is grabbed, comes to rest or settles.
//
// Ownership: the widgets are Qt children of the wheel area and of the page. Threading: UI thread
// only.
#pragma once

#include <QColor>
#include <QRect>
#include <cstdint>

#include "app/game/wheel3d_records.h"

class QWidget;

namespace vaylo {

class ImpactBurst;
class JuiceConfetti;
class MatrixVortex;
class PulseGlow;
struct CosmeticTheme;

class WheelEffects {
public:
    static constexpr double kMatrixTriggerSpeed = 7;
    static bool shouldTriggerMatrix(double angularVelocity);

    // The glow and the burst go into `area`, the vortex and the confetti onto `page`.
    void build(QWidget* area, QWidget* page, const QColor& colour);

    // The wheel's motion phase changed; `velocity` is the wheel's at that moment.
    void motionChanged(Wheel3dMotionPhase phase, double velocity, bool winnerShown);
    void settled() { m_matrixActive = false; }
    // A winner shows: the burst and the confetti play again.
    void celebrate();

    // The glow while `glowShows`; the triggers; the confetti in the first 6 wheel colours.
    void refresh(bool glowShows, const CosmeticTheme& theme);
    // The vortex follows the wheel's velocity while it runs.
    void syncVortex(double velocity, const QColor& colour);

    // Over the content (in the page).
    void placeOverlays(const QRect& content);
    // Behind everything in the wheel area.
    void placeGlow(const QRect& glow);
    void raiseBurst();

    bool matrixActive() const { return m_matrixActive; }
    std::int64_t confettiTrigger() const { return m_confettiTrigger; }
    MatrixVortex* vortex() const { return m_vortex; }

private:
    bool m_matrixActive = false;
    std::int64_t m_burstTrigger = 0;
    std::int64_t m_confettiTrigger = 0;
    PulseGlow* m_glow = nullptr;
    ImpactBurst* m_burst = nullptr;
    JuiceConfetti* m_confetti = nullptr;
    MatrixVortex* m_vortex = nullptr;
};

}  // namespace vaylo
