// Where a coin flip stands: at rest in the launcher, winding up (while the run is planned),
// in the air (the planned frames replayed), easing onto the ticket's face, revealed.
#pragma once

#include <string>

namespace vaylo {

enum class CoinPhase { idle, windup, airborne, stabilizing, revealed };
std::string toString(CoinPhase phase);  // "_CoinPhase.idle"

}  // namespace vaylo
