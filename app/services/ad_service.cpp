/*
 * A function-local static, built on the first call and kept for the run.
 */
#include "app/services/ad_service.h"

namespace vaylo {

AdService& AdService::instance() {
    static AdService service;
    return service;
}

}  // namespace vaylo
