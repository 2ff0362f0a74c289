// The start-up sequence of the application library. Each step finishes before the next begins;
// the root view starts last, after the account runtime's start has completed or given up.
//
// The steps reach the outside world through StartupEnvironment, so a test can record the order
// with a fake. The entry point wires the live environment.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace vaylo {

enum class ScreenOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

class StartupEnvironment {
public:
    virtual ~StartupEnvironment() = default;

    virtual void initializeToolkitBindings() = 0;            // 1
    virtual void debugLog(const QString& line) = 0;          // 2 and failures
    virtual QCoro::Task<> initializeAnalytics() = 0;         // 3
    virtual QCoro::Task<> logAppFirstOpen() = 0;             // 4
    virtual QCoro::Task<> maybeLogSecondSessionStart() = 0;  // 4
    virtual void setPreferredOrientations(const std::vector<ScreenOrientation>&) = 0;  // 5
    virtual QCoro::Task<> initializeAppPlatform() = 0;                                 // 6
    virtual QCoro::Task<> initializeCosmetics() = 0;                                   // 7
    virtual void registerLifecycleObserver() = 0;                                      // 8
    virtual void startRootView() = 0;                                                  // 9
};

// Runs the nine steps. A failure to set the orientations or to load the theme is logged and
// start-up goes on (with the "classic" theme); an error out of the account start is logged as
// the account runtime's unavailable line and start-up goes on.
QCoro::Task<> runAppStartup(StartupEnvironment& env);

}  // namespace vaylo
