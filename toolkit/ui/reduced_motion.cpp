/*
 * Answers whether animations should be reduced: a test override wins, then the Windows animation
 * switch, or elsewhere a desktop source that reducedMotion starts watching on its first call. A
 * source's changed signal runs deliverChange, which compares the answer with the last one
 * delivered and, unless overridden, sends ThemeChange to every widget and emits the notifier's
 * changed. The source and the watching flag are global, reset when the application object or
 * library goes.
 */
#include "toolkit/ui/reduced_motion.h"

#include "toolkit/base/app_scope.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "toolkit/ui/desktop_motion_sources.h"
#endif

namespace vaylo {
namespace {

std::optional<bool> g_override;
std::unique_ptr<ReducedMotionSource> g_source;
bool g_watching = false;
// The desktop answer last delivered; an unknown answer counts as false, like off.
bool g_lastDesktop = false;

bool platformReducedMotion() {
#ifdef Q_OS_WIN
    // "Show animations in Windows" off means the user wants reduced motion.
    BOOL animate = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
        return !animate;
    return false;
#else
    watchDesktopReducedMotion();
    return g_source ? g_source->current().value_or(false) : false;
#endif
}

void deliverChange() {
    const bool now = g_source ? g_source->current().value_or(false) : false;
    if (now == g_lastDesktop)
        return;
    g_lastDesktop = now;
    // The stored answer is updated even under an override, so later changes are judged against the
    // desktop's real last value.
    if (g_override)
        return;  // a test holds the answer
    // Views follow platform setting changes through ThemeChange, as Qt delivers them.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Guarded pointers let widgets deleted by an earlier ThemeChange handler be skipped.
        QList<QPointer<QWidget>> widgets;
        for (QWidget* w : QApplication::allWidgets())
            widgets.append(w);
        for (const QPointer<QWidget>& w : widgets) {
            if (!w)
                continue;
            QEvent event(QEvent::ThemeChange);
            QCoreApplication::sendEvent(w, &event);
        }
    }
    emit reducedMotionNotifier()->changed(now);
}

}  // namespace

bool reducedMotion() {
    if (g_override)
        return *g_override;
    return platformReducedMotion();
}

void setReducedMotionOverride(std::optional<bool> value) {
    g_override = value;
}

ReducedMotionNotifier* reducedMotionNotifier() {
    static QPointer<ReducedMotionNotifier> notifier;
    // Created lazily, and again after deletion, since the guarded pointer then reads null.
    if (!notifier) {
        notifier = new ReducedMotionNotifier;
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, notifier, &QObject::deleteLater);
        // Its class is the application's: it must not outlive the library.
        atAppRelease([] { delete notifier.data(); });
    }
    return notifier;
}

void setReducedMotionSource(std::unique_ptr<ReducedMotionSource> source) {
    // Set first, so a source installed here keeps watchDesktopReducedMotion from replacing it.
    g_watching = true;
    g_source = std::move(source);
    if (g_source) {
        QObject::connect(g_source.get(), &ReducedMotionSource::changed, g_source.get(),
                         [] { deliverChange(); });
    }
    // Starting from false, a new source that already reports true delivers a change at once.
    deliverChange();
}

void watchDesktopReducedMotion() {
#ifndef Q_OS_WIN
    // Without an application object nothing is watched, and the answer stays false until a later
    // call finds one.
    if (g_watching || !QCoreApplication::instance())
        return;
    g_watching = true;
    // The sources live until the application object goes, or the application library does.
    const auto stopWatching = [] {
        g_source.reset();
        g_watching = false;
        g_lastDesktop = false;
    };
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, appScope(), stopWatching);
    atAppRelease(stopWatching);
    setReducedMotionSource(makeDesktopReducedMotionSource());
#endif
}

}  // namespace vaylo
