/*
 * Provides the consent service as a lazily built function-local static.
 */
#include "app/services/consent_service.h"

namespace vaylo {

ConsentService& ConsentService::instance() {
    static ConsentService service;
    return service;
}

}  // namespace vaylo
