// What the home hub opens in the running app: the history page, the themes sheet, the about
// sheet and the home share, each over the app's services. The entry point hands these to the
// start-up environment, which keeps the shell free of a dependency on the screens.
//
// Threading: UI thread only.
#pragma once

#include "app/screens/history/history_screen.h"
#include "app/screens/home/home_screen.h"
#include "app/services/app_services.h"
#include "app/services/shell_service_hooks.h"

namespace vaylo {

class AdService;
class AnalyticsService;

// The hub's entries over `services`, which must outlive the hub.
HomeActions makeHomeActions(const AppServices& services);

// makeHomeActions over the services' single instances.
HomeActions appHomeActions();

// Start-up's and the lifecycle observer's analytics and advertising steps, carried out by the
// services. The services must outlive the hooks.
class AnalyticsServiceHooks final : public AnalyticsHooks {
public:
    explicit AnalyticsServiceHooks(AnalyticsService& service) : m_service(service) {}

    QCoro::Task<> initialize() override;
    QCoro::Task<> logAppFirstOpenOur() override;
    QCoro::Task<> maybeLogSecondSessionStart() override;
    QCoro::Task<> logSessionResume(qint64 seconds) override;

private:
    AnalyticsService& m_service;
};

class AdServiceHooks final : public AdHooks {
public:
    explicit AdServiceHooks(AdService& service) : m_service(service) {}

    void dispose() override;

private:
    AdService& m_service;
};

// Points start-up's analytics and advertising hooks at the services' single instances for the
// whole run.
void installAppServiceHooks();

}  // namespace vaylo
