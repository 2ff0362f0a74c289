// The start-up steps wired to the real services, filling the engine's view with the root view.
#pragma once

#include "app/app_startup.h"
#include "app/screens/home/home_screen.h"

#include <QPointer>
#include <QWidget>

namespace vaylo {

class VayloApp;

class LiveStartupEnvironment final : public StartupEnvironment {
public:
    // `view` is the engine's view that the root view fills; `homeActions` are what its home hub
    // opens (appHomeActions: the screens live above the shell, so the entry point hands them in).
    explicit LiveStartupEnvironment(QWidget* view, HomeActions homeActions);

    void initializeToolkitBindings() override;
    void debugLog(const QString& line) override;
    QCoro::Task<> initializeAnalytics() override;
    QCoro::Task<> logAppFirstOpen() override;
    QCoro::Task<> maybeLogSecondSessionStart() override;
    void setPreferredOrientations(const std::vector<ScreenOrientation>& orientations) override;
    QCoro::Task<> initializeAppPlatform() override;
    QCoro::Task<> initializeCosmetics() override;
    void registerLifecycleObserver() override;
    void startRootView() override;

private:
    QPointer<QWidget> m_view;
    HomeActions m_homeActions;
};

}  // namespace vaylo
