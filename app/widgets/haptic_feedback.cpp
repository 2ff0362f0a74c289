#include "app/widgets/haptic_feedback.h"

namespace vaylo::haptics {

void selectionClick() {
    // No haptic device on desktop platforms.
}

void lightImpact() {}

void mediumImpact() {}

void heavyImpact() {}

}  // namespace vaylo::haptics
