// Whether the snap entry's photo reading is ready to use: a change-notifying flag. The account
// runtime closes it each time it drops its bound game-server session.
//
// Threading: UI thread only. Ownership: instance() lives for the whole run.
#pragma once

#include "toolkit/base/change_notifier.h"

namespace vaylo {

class SnapFeaturePolicy : public ChangeNotifier {
public:
    static SnapFeaturePolicy& instance();

    bool isReady() const { return m_ready; }
    void setReady(bool ready);
    // Sets the flag to false and notifies the listeners. Never fails.
    void close();

private:
    bool m_ready = false;
};

}  // namespace vaylo
