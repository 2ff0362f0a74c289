#include "app/tactile/tactile_run_controller.h"

namespace vaylo {

// Names each TactilePhase with enum-qualified text; the final return covers values outside the
// three enumerators.
std::string toString(TactilePhase phase) {
    switch (phase) {
        case TactilePhase::launched:
            return "TactilePhase.launched";
        case TactilePhase::settling:
            return "TactilePhase.settling";
        case TactilePhase::settled:
            return "TactilePhase.settled";
    }
    return "TactilePhase.?";
}

}  // namespace vaylo
