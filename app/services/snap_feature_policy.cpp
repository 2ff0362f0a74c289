/*
 * One process-wide flag; every setReady or close call notifies listeners, even when the value does
 * not change.
 */
#include "app/services/snap_feature_policy.h"

namespace vaylo {

SnapFeaturePolicy& SnapFeaturePolicy::instance() {
    static SnapFeaturePolicy policy;
    return policy;
}

void SnapFeaturePolicy::setReady(bool ready) {
    m_ready = ready;
    notifyListeners();
}

void SnapFeaturePolicy::close() {
    m_ready = false;
    notifyListeners();
}

}  // namespace vaylo
