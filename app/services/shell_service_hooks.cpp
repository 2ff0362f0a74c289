/*
 * Default hooks with analytics off and no advertisement, plus the two process-wide slots that
 * setInstance fills; instance() returns the installed hook or a function-local default.
 */
#include "app/services/shell_service_hooks.h"

#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

// Non-owning pointers: an installed object must outlive its installation, and null restores the
// default.
AnalyticsHooks* g_analytics = nullptr;
AdHooks* g_ads = nullptr;

}  // namespace

QCoro::Task<> AnalyticsHooks::initialize() {
    // No analytics back end is linked into this build.
    debugPrint("AnalyticsService: Firebase unavailable; analytics off.");
    co_return;
}

QCoro::Task<> AnalyticsHooks::logAppFirstOpenOur() {
    co_return;
}

QCoro::Task<> AnalyticsHooks::maybeLogSecondSessionStart() {
    co_return;
}

QCoro::Task<> AnalyticsHooks::logSessionResume(qint64) {
    co_return;
}

AnalyticsHooks& AnalyticsHooks::instance() {
    // A function-local default, so instance() never yields a null reference.
    static AnalyticsHooks disabled;
    return g_analytics ? *g_analytics : disabled;
}

void AnalyticsHooks::setInstance(AnalyticsHooks* hooks) {
    g_analytics = hooks;
}

void AdHooks::dispose() {}

AdHooks& AdHooks::instance() {
    static AdHooks none;
    return g_ads ? *g_ads : none;
}

void AdHooks::setInstance(AdHooks* hooks) {
    g_ads = hooks;
}

}  // namespace vaylo
