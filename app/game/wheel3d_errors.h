// The errors of the wheel's spin model: the app's shared value errors under the wheel's names.
#pragma once

#include "toolkit/core/value_errors.h"

namespace vaylo {

using Wheel3dArgumentError = ArgumentError;
using Wheel3dRangeError = RangeError;
// An operation that the model's current phase does not allow.
using Wheel3dStateError = StateError;

}  // namespace vaylo
