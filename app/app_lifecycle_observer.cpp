#include "app/app_lifecycle_observer.h"

#include "toolkit/base/fire_and_forget.h"

#include "toolkit/core/debug_log.h"

namespace vaylo {

AppLifecycleObserver::AppLifecycleObserver(AnalyticsHooks* analytics, AdHooks* ads,
                                           const Clock* clock)
    : m_analytics(analytics), m_ads(ads), m_clock(clock ? *clock : Clock::system()) {}

AnalyticsHooks& AppLifecycleObserver::analytics() const {
    return m_analytics ? *m_analytics : AnalyticsHooks::instance();
}

AdHooks& AppLifecycleObserver::ads() const {
    return m_ads ? *m_ads : AdHooks::instance();
}

void AppLifecycleObserver::didChangeAppLifecycleState(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::paused:
        case AppLifecycleState::inactive:
        case AppLifecycleState::hidden:
            // Only the first departure counts.
            if (!m_backgroundedAt)
                m_backgroundedAt = m_clock.nowLocal();
            break;
        case AppLifecycleState::resumed: {
            const std::optional<QDateTime> since = std::exchange(m_backgroundedAt, std::nullopt);
            if (since) {
                // Whole seconds, truncated toward zero.
                const qint64 seconds = since->msecsTo(m_clock.nowLocal()) / 1000;
                if (seconds > 0)
                    fireAndForget(analytics().logSessionResume(seconds), "AppLifecycleObserver");
            }
            // Started, not awaited.
            fireAndForget(analytics().maybeLogSecondSessionStart(), "AppLifecycleObserver");
            break;
        }
        case AppLifecycleState::detached:
            ads().dispose();
            // The one line the application writes as it ends; it tells that the shutdown
            // reached the application while its code was still there.
            debugPrint("[AppLifecycle] Detached.");
            break;
    }
}

}  // namespace vaylo
