#include "app/widgets/haptic_feedback.h"

namespace vaylo::haptics {

void selectionClick() {
    // No haptic device on desktop platforms.
}

void lightImpact() {
    // No haptic device on desktop platforms.
}

void mediumImpact() {
    // No haptic device on desktop platforms.
}

}  // namespace vaylo::haptics
