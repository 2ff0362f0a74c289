/*
 * Holds the wheel screen's effect widgets plus two replay counters and the vortex flag that drive
 * them. build() must run first, because every other method except the static check,
 * motionChanged(), settled() and celebrate() dereferences the widget pointers it sets. celebrate()
 * only raises the counters; the burst and the confetti see the new values at the next refresh().
 * motionChanged() and settled() set the vortex flag, and syncVortex() turns it into an intensity.
 */
#include "app/screens/wheel/wheel_effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/services/cosmetic_service.h"
#include "app/widgets/decorative_overlay.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/pulse_glow.h"

namespace vaylo {

bool WheelEffects::shouldTriggerMatrix(double angularVelocity) {
    // The check ignores direction: -7.5 rad/s triggers just as +7.5 does.
    return std::abs(angularVelocity) >= kMatrixTriggerSpeed;
}

void WheelEffects::build(QWidget* area, QWidget* page, const QColor& colour) {
    m_glow =
        new PulseGlow(nullptr, colour, true, 0.97, 1.05, std::chrono::milliseconds(1150), area);
    DecorativeOverlay::markDecorative(m_glow);
    m_burst = new ImpactBurst(area, m_burstTrigger, colour);
    m_vortex = new MatrixVortex(page);
    m_vortex->setSeed(7);
    m_vortex->setColor(colour);
    m_confetti = new JuiceConfetti(page, m_confettiTrigger, {}, QPointF(0, -0.35));
}

void WheelEffects::motionChanged(Wheel3dMotionPhase phase, double velocity, bool winnerShown) {
    // Other phases leave the flag unchanged, so a started vortex runs through the whole coast
    // until dragging, idle or settled() clears it.
    if (phase == Wheel3dMotionPhase::coasting && !winnerShown && shouldTriggerMatrix(velocity))
        m_matrixActive = true;
    else if (phase == Wheel3dMotionPhase::dragging || phase == Wheel3dMotionPhase::idle)
        m_matrixActive = false;
}

void WheelEffects::celebrate() {
    ++m_burstTrigger;
    ++m_confettiTrigger;
}

void WheelEffects::refresh(bool glowShows, const CosmeticTheme& theme) {
    m_glow->setVisible(glowShows);
    m_glow->setActive(glowShows);
    m_burst->setTrigger(m_burstTrigger);
    m_confetti->setTrigger(m_confettiTrigger);
    std::vector<QColor> colours;
    // At most the first 6 theme colours are used: a theme with 3 colours gives 3, and an empty
    // list passes no colours on.
    for (std::size_t i = 0; i < std::min<std::size_t>(6, theme.wheelColors.size()); ++i)
        colours.push_back(QColor::fromRgba(theme.wheelColors[i]));
    m_confetti->setColors(colours);
}

void WheelEffects::syncVortex(double velocity, const QColor& colour) {
    // Intensity grows linearly to full at 14 rad/s: 10.5 rad/s gives 0.75, and 20 is clamped to 1.
    // While the flag is off it is 0 at any speed.
    m_vortex->setIntensity(m_matrixActive ? std::clamp(std::abs(velocity) / 14, 0.0, 1.0) : 0.0);
    m_vortex->setDirection(velocity >= 0 ? 1 : -1);
    m_vortex->setColor(colour);
}

void WheelEffects::placeOverlays(const QRect& content) {
    m_vortex->setGeometry(content);
    m_vortex->raise();
    m_confetti->raise();
}

void WheelEffects::placeGlow(const QRect& glow) {
    m_glow->setGeometry(glow);
    m_glow->lower();
}

void WheelEffects::raiseBurst() {
    m_burst->raise();
}

}  // namespace vaylo
