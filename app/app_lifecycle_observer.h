// The app-wide lifecycle observer registered at start-up: measures time spent away from the
// foreground for the analytics resume event and releases the advertisement when the app ends.
// Lives for the whole run.
#pragma once

#include "app/services/shell_service_hooks.h"
#include "toolkit/base/clock.h"
#include "toolkit/ui/app_lifecycle.h"

#include <QDateTime>

#include <optional>

namespace vaylo {

class AppLifecycleObserver final : public AppLifecycleListener {
public:
    // Null hooks mean the services' instances; a null clock means the system clock.
    explicit AppLifecycleObserver(AnalyticsHooks* analytics = nullptr, AdHooks* ads = nullptr,
                                  const Clock* clock = nullptr);

    void didChangeAppLifecycleState(AppLifecycleState state) override;

private:
    AnalyticsHooks& analytics() const;
    AdHooks& ads() const;

    AnalyticsHooks* m_analytics;
    AdHooks* m_ads;
    const Clock& m_clock;
    std::optional<QDateTime> m_backgroundedAt;
};

}  // namespace vaylo
