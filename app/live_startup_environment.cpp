#include "app/live_startup_environment.h"

#include "app/platform/account/native_app_platform_runtime.h"
#include "app/platform/snap_feature_policy.h"

#include "app/app_lifecycle_observer.h"
#include "app/platform/app_platform.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/shell_service_hooks.h"
#include "app/shell/app_fonts.h"
#include "app/vaylo_app.h"
#include "app/widgets/saved_data_notice.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/ui/app_lifecycle.h"
#include "toolkit/ui/navigator.h"

#include <QApplication>
#include <QVBoxLayout>

#include <stdexcept>
#include "toolkit/core/debug_log.h"

namespace vaylo {

LiveStartupEnvironment::LiveStartupEnvironment(QWidget* view, HomeActions homeActions)
    : m_view(view), m_homeActions(std::move(homeActions)) {}

void LiveStartupEnvironment::initializeToolkitBindings() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("the UI toolkit needs a QApplication");
    AppLifecycle::instance();
    // Made before the store, so it outlives it; the retries end at the app's release.
    Scheduler& retries = Scheduler::system();
    // Before anything writes: saved data that comes back during the run keeps its history.
    HistoryService::installMergeRule(PreferencesStore::instance());
    // A change that could not be written is written as soon as it can, without another change.
    PreferencesStore::instance().setRetryScheduler(&retries);
    const UiFontStatus fonts = loadUiFonts();
    if (!fonts.emoji)
        debugPrint(("[Fonts] " + kEmojiFontFamily + " not found; emoji fall back to system fonts.")
                       .toStdString());
    if (!fonts.icons)
        debugPrint(
            ("[Fonts] " + kIconFontFamily + " not found; icons will be missing.").toStdString());
}

void LiveStartupEnvironment::debugLog(const QString& line) {
    debugPrint(line.toStdString());
}

QCoro::Task<> LiveStartupEnvironment::initializeAnalytics() {
    return AnalyticsHooks::instance().initialize();
}

QCoro::Task<> LiveStartupEnvironment::logAppFirstOpen() {
    return AnalyticsHooks::instance().logAppFirstOpenOur();
}

QCoro::Task<> LiveStartupEnvironment::maybeLogSecondSessionStart() {
    return AnalyticsHooks::instance().maybeLogSecondSessionStart();
}

void LiveStartupEnvironment::setPreferredOrientations(const std::vector<ScreenOrientation>&) {
    // Desktop windows cannot be rotated: every orientation is allowed already.
}

QCoro::Task<> LiveStartupEnvironment::initializeAppPlatform() {
    NativeAppPlatformRuntime& runtime = NativeAppPlatformRuntime::instance();
    runtime.setSnapFeatureCloser([] { SnapFeaturePolicy::close(); });
    AppPlatformRuntime::setInstance(&runtime);
    return vaylo::initializeAppPlatform();
}

QCoro::Task<> LiveStartupEnvironment::initializeCosmetics() {
    return CosmeticService::instance().initialize();
}

void LiveStartupEnvironment::registerLifecycleObserver() {
    // Lives for the whole run and is never removed.
    static AppLifecycleObserver observer;
    AppLifecycle::instance().addObserver(&observer);
}

void LiveStartupEnvironment::startRootView() {
    if (!m_view)
        throw std::runtime_error("the engine's view is gone");
    auto* root =
        new VayloApp(CosmeticService::instance(), Scheduler::system(), m_homeActions, m_view);
    auto* layout = m_view->layout();
    if (!layout) {
        layout = new QVBoxLayout(m_view);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(root);
    root->show();
    // A damaged data file was set aside while the services started: say so, and where it is.
    announceDamagedSavedData(root->navigator(), PreferencesStore::instance());
    // From here on, every change that cannot be written is said once, whoever made it.
    watchUnsavedSavedData(root->navigator(), PreferencesStore::instance());
}

}  // namespace vaylo
