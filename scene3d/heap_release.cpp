#include "scene3d/heap_release.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vaylo::scene3d {

namespace {

// Long enough for the GL child widget, its context and the driver's framebuffers to go (they
// are deleted a few event-loop turns after the host), short enough to feel like "on close".
constexpr int kTrimDelayMs = 250;

int g_releases = 0;

// Owned by the application object, so it goes with it (and a later application gets a new one).
QTimer* trimTimer() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kTrimDelayMs);
        QObject::connect(timer, &QTimer::timeout, timer, [] {
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
            ++g_releases;
        });
    }
    return timer;
}

}  // namespace

void releaseFreedHeapSoon() {
    if (!QCoreApplication::instance())
        return;
    trimTimer()->start();  // restarts: one trim after the last request of a burst
}

int freedHeapReleases() {
    return g_releases;
}

}  // namespace vaylo::scene3d
