/*
 * Joins the label and describe()'s text for the exception into one debugPrint line.
 */
#include "toolkit/base/fire_and_forget.h"

#include "toolkit/core/debug_log.h"

namespace vaylo::detail {

void logBackgroundFailure(const std::string& label, std::exception_ptr error) {
    debugPrint("[" + label + "] Background task failed: " + describe(error));
}

}  // namespace vaylo::detail
