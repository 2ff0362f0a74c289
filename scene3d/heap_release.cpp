#include "scene3d/heap_release.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#include <time.h>
#endif

#include <atomic>

namespace vaylo::scene3d {

namespace {

// Past the framebuffers of a full-window view at 1x (3.7 MB), which stay in the heap where a trim
// reaches them; larger blocks get mappings of their own.
constexpr int kMmapThresholdBytes = 4 * 1024 * 1024;
constexpr int kTrimThresholdBytes = 1024 * 1024;

std::atomic<int> g_started{0};
std::atomic<int> g_releases{0};
std::atomic<double> g_lastMs{0};

// The trim itself: a walk over every arena that returns each free page, some tens to hundreds of
// milliseconds of CPU after a 3D screen closed. It runs on a pool thread so the UI thread keeps
// drawing; glibc locks one arena at a time while it works on it.
void trimHeap() {
#if defined(__GLIBC__)
    // Thread CPU time: on a busy machine the wall time mostly measures waiting.
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    malloc_trim(0);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    g_lastMs = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
#endif
    ++g_releases;
}

// Owned by the application object, so it goes with it (and a later application gets a new one),
// unless stopFreedHeapRelease() deletes it first.
QPointer<QTimer>& trimTimerSlot() {
    static QPointer<QTimer> timer;
    return timer;
}

QTimer* trimTimer() {
    QPointer<QTimer>& timer = trimTimerSlot();
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kFreedHeapReleaseDelayMs);
        QObject::connect(timer, &QTimer::timeout, timer, [] {
            ++g_started;
            QThreadPool::globalInstance()->start(&trimHeap);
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

void stopFreedHeapRelease() {
    delete trimTimerSlot().data();
}

bool freedHeapReleasePending() {
    const QPointer<QTimer>& timer = trimTimerSlot();
    return (timer && timer->isActive()) || g_started.load() != g_releases.load();
}

int freedHeapReleases() {
    return g_releases;
}

double lastFreedHeapReleaseMs() {
    return g_lastMs;
}

}  // namespace vaylo::scene3d
