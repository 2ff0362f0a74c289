// Whether the snap entry's photo reading is ready: one process-wide flag that nothing in this
// build sets to true. The account runtime closes it whenever it drops its bound session; the home
// card and the snap screen follow it.
//
// Threading: UI thread only.
#pragma once

#include "toolkit/base/change_notifier.h"

namespace vaylo {

class SnapFeaturePolicy {
public:
    static bool isReady();
    // Notifies its listeners whenever the flag changes.
    static ChangeNotifier& readiness();
    // Sets the flag to false (notifying only on a change). Never fails.
    static void close();

    SnapFeaturePolicy() = delete;
};

}  // namespace vaylo
