// The start-up steps wired to the real services, filling the engine's view with the root view.
#pragma once

#include "app/app_startup.h"
#include "app/screens/home_screen.h"

#include <QPointer>
#include <QWidget>

namespace vaylo {

class VayloApp;

class LiveStartupEnvironment final : public StartupEnvironment {
public:
    // `view` is the engine's view that the root view fills.
    explicit LiveStartupEnvironment(QWidget* view);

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

    VayloApp* rootView() const;

private:
    QPointer<QWidget> m_view;
    QPointer<VayloApp> m_root;
};

// The screens and entries the home hub can open in this build.
HomeActions liveHomeActions();

}  // namespace vaylo
