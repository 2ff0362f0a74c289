// The platform's "reduce motion" accessibility setting: when on, decorative animations draw
// nothing or a still frame. Absent counts as off.
#pragma once

#include <optional>

namespace vaylo {

// True when the platform asks applications to disable animations (or a test said so).
bool reducedMotion();

// Replaces the platform's answer; std::nullopt goes back to asking the platform.
void setReducedMotionOverride(std::optional<bool> value);

}  // namespace vaylo
