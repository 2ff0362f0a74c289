/*
 * Holds the process-wide readiness flag and a notifier that is never destroyed; close() clears the
 * flag and notifies only when the flag was set.
 */
#include "app/platform/snap_feature_policy.h"

namespace vaylo {
namespace {

bool g_ready = false;

}  // namespace

bool SnapFeaturePolicy::isReady() {
    return g_ready;
}

ChangeNotifier& SnapFeaturePolicy::readiness() {
    static ChangeNotifier* notifier = new ChangeNotifier();  // lives for the whole run
    return *notifier;
}

void SnapFeaturePolicy::close() {
    if (!g_ready)
        return;
    g_ready = false;
    readiness().notifyListeners();
}

}  // namespace vaylo
