#include "app/app_startup.h"

#include "app/platform/app_platform.h"

#include "toolkit/core/debug_log.h"

#include <exception>

namespace vaylo {

QCoro::Task<> runAppStartup(StartupEnvironment& env) {
    env.initializeToolkitBindings();
    env.debugLog(QStringLiteral("[Firebase] Skipping Firebase on local desktop build."));
    co_await env.initializeAnalytics();
    co_await env.logAppFirstOpen();
    co_await env.maybeLogSecondSessionStart();

    // Desktop windows have no orientation lock; a refusal must not keep the window from coming up.
    try {
        env.setPreferredOrientations(
            {ScreenOrientation::portraitUp, ScreenOrientation::portraitDown,
             ScreenOrientation::landscapeLeft, ScreenOrientation::landscapeRight});
    } catch (...) {
        env.debugLog(QStringLiteral("[Startup] Orientation request failed: ") +
                     QString::fromStdString(describe(std::current_exception())));
    }

    // The account start never fails; should an error escape it anyway, the app goes on without
    // an account.
    std::exception_ptr platformError;
    try {
        co_await env.initializeAppPlatform();
    } catch (...) {
        platformError = std::current_exception();
    }
    if (platformError)
        env.debugLog(QString::fromUtf8(kAppPlatformUnavailableLine));

    // A broken preferences store must not leave the user without a window.
    std::exception_ptr themeError;
    try {
        co_await env.initializeCosmetics();
    } catch (...) {
        themeError = std::current_exception();
    }
    // The theme service keeps "classic" when its load fails.
    if (themeError)
        env.debugLog(QStringLiteral("[Startup] Theme load failed, using classic: ") +
                     QString::fromStdString(describe(themeError)));

    env.registerLifecycleObserver();
    env.startRootView();
}

}  // namespace vaylo
