/*
 * Maps Qt's application state onto AppLifecycleState and passes each change to registered
 * listeners through a lazily created, process-wide AppLifecycle. That instance follows the
 * QGuiApplication's state and quit signals, and the atAppRelease callback deletes it. After that,
 * instance() builds a detached instance that ignores every change.
 */
#include "toolkit/ui/app_lifecycle.h"

#include "toolkit/base/app_scope.h"

#include <QGuiApplication>

#include <algorithm>
#include <utility>

namespace vaylo {

const char* toString(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed:
            return "resumed";
        case AppLifecycleState::inactive:
            return "inactive";
        case AppLifecycleState::hidden:
            return "hidden";
        case AppLifecycleState::paused:
            return "paused";
        case AppLifecycleState::detached:
            return "detached";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

namespace {
AppLifecycle* g_binding = nullptr;
bool g_released = false;
}  // namespace

AppLifecycle& AppLifecycle::instance() {
    if (g_binding == nullptr) {
        // g_released is set by the release callback, so a binding requested after release starts
        // detached and never connects to Qt.
        g_binding = new AppLifecycle(!g_released);
        atAppRelease([] {
            g_released = true;
            delete std::exchange(g_binding, nullptr);
        });
    }
    return *g_binding;
}

AppLifecycleState AppLifecycle::fromQt(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            return AppLifecycleState::resumed;
        case Qt::ApplicationInactive:
            return AppLifecycleState::inactive;
        case Qt::ApplicationHidden:
            return AppLifecycleState::hidden;
        case Qt::ApplicationSuspended:
            return AppLifecycleState::paused;
    }
    // Any other Qt state reads as inactive.
    return AppLifecycleState::inactive;
}

AppLifecycle::AppLifecycle(bool followQt) {
    if (!followQt) {
        m_state = AppLifecycleState::detached;
        return;
    }
    // Without a QGuiApplication, the state keeps its member default and nothing is connected.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_state = fromQt(QGuiApplication::applicationState());
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { handleStateChange(fromQt(s)); });
        connect(app, &QCoreApplication::aboutToQuit, this,
                [this] { handleStateChange(AppLifecycleState::detached); });
    }
}

void AppLifecycle::addObserver(AppLifecycleListener* listener) {
    // Null and duplicate listeners are ignored, so each listener is told once per change.
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void AppLifecycle::removeObserver(AppLifecycleListener* listener) {
    std::erase(m_listeners, listener);
}

void AppLifecycle::handleStateChange(AppLifecycleState state) {
    // Detached is final: once it is reached, for example after aboutToQuit, no later state is
    // recorded or announced.
    if (state == m_state || m_state == AppLifecycleState::detached)
        return;
    m_state = state;
    // A listener may remove itself (or another) while being told.
    const auto snapshot = m_listeners;
    for (AppLifecycleListener* listener : snapshot) {
        // A listener removed by an earlier one during this round is skipped, and a listener added
        // during the round waits for the next change.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->didChangeAppLifecycleState(state);
    }
}

}  // namespace vaylo
