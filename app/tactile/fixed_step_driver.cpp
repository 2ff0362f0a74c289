/*
 * Accumulates clamped frame time and spends it in whole fixed steps. The leftover fraction of a
 * step carries to the next frame and gives the interpolation alpha.
 */
#include "app/tactile/fixed_step_driver.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

int FixedStepDriver::advance(const std::function<void(double)>& onStep, double frameSeconds) {
    if (!std::isfinite(frameSeconds) || frameSeconds <= 0.0)
        return 0;
    // Example: a 0.04 s frame runs 2 steps of 1/60 s and leaves about 0.0067 s, an alpha of about
    // 0.4. A 0.5 s frame counts as only 0.1 s.
    m_accumulator += std::min(frameSeconds, kMaxFrame);
    int steps = 0;
    while (m_accumulator >= kStep && steps < kMaxSteps) {
        onStep(kStep);
        m_accumulator -= kStep;
        ++steps;
    }
    if (steps == kMaxSteps && m_accumulator >= kStep) {
        // Whole steps beyond the limit are dropped; the fraction stays for interpolation.
        m_accumulator = std::fmod(m_accumulator, kStep);
    }
    return steps;
}

double FixedStepDriver::interpolationAlpha() const {
    return std::clamp(m_accumulator / kStep, 0.0, 1.0);
}

}  // namespace vaylo
