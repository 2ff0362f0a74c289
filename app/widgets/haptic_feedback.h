// Haptic feedback. Desktops have no haptic actuator, so these are deliberate no-ops kept in one
// place: if a platform gains one, it is wired here and every caller follows.
#pragma once

namespace vaylo::haptics {

// The light tick given when the user picks something (a share button tap).
void selectionClick();

// Impacts of three weights: a coin landing, a flip starting, a hard hit.
void lightImpact();
void mediumImpact();
void heavyImpact();

}  // namespace vaylo::haptics
