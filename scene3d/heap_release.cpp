#include "scene3d/heap_release.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

// Past the framebuffers of a full-window view at 1x (3.7 MB), which stay in the heap where a trim
// reaches them; larger blocks get mappings of their own.
constexpr int kMmapThresholdBytes = 4 * 1024 * 1024;
constexpr int kTrimThresholdBytes = 1024 * 1024;

int g_releases = 0;
double g_lastMs = 0;

// Owned by the application object, so it goes with it (and a later application gets a new one).
QTimer* trimTimer() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kTrimDelayMs);
        QObject::connect(timer, &QTimer::timeout, timer, [] {
            QElapsedTimer took;
            took.start();
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
            g_lastMs = double(took.nsecsElapsed()) / 1e6;
            ++g_releases;
        });
    }
    return timer;
}

}  // namespace

void fixHeapThresholds() {
    static const bool fixed = [] {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
        mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
#endif
        return true;
    }();
    Q_UNUSED(fixed);
}

void releaseFreedHeapSoon() {
    if (!QCoreApplication::instance())
        return;
    trimTimer()->start();  // restarts: one trim after the last request of a burst
}

int freedHeapReleases() {
    return g_releases;
}

double lastFreedHeapReleaseMs() {
    return g_lastMs;
}

}  // namespace vaylo::scene3d
