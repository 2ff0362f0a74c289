// The errors of the tactile value types: the app's shared value errors under their tactile names.
#pragma once

#include "toolkit/core/value_errors.h"

namespace vaylo {

using TactileArgumentError = ArgumentError;
// Misuse of a tactile object in its current state (for example a face its die does not have).
using TactileStateError = StateError;

}  // namespace vaylo
