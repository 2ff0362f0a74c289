#include "toolkit/base/fire_and_forget.h"

#include <vaylo/debug_log.h>

namespace vaylo::detail {

void logBackgroundFailure(const std::string& label, std::exception_ptr error) {
    std::string what = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    debugPrint("[" + label + "] Background task failed: " + what);
}

}  // namespace vaylo::detail
