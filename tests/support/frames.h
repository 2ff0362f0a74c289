// Waits on a 3D view's frames, never on a span of time: "it draws nothing more" is the view with
// no frame on its way while its owner rests, however slow the machine.
#pragma once

#include "scene3d/view_host.h"
#include "tests/support/settle.h"

#include <QCoreApplication>

#include <functional>

namespace vaylo::test {

// Runs the event loop until `rests` holds and `host` has no frame coming (false: the run hung).
inline bool waitForStill(const scene3d::ViewHost& host, const std::function<bool()>& rests,
                         int deadlineMs = kHangMs) {
    return waitUntil([&] { return rests() && !host.frameComing(); }, deadlineMs);
}

// Whether a still `host` stays so: passes of the event loop that dispatch every posted event and
// due timer draw no frame, and afterwards it is still, its owner at rest.
inline bool staysStill(const scene3d::ViewHost& host, const std::function<bool()>& rests) {
    const quint64 drawn = host.framesDrawn();
    for (int i = 0; i < kLayoutPasses; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return host.framesDrawn() == drawn && rests() && !host.frameComing();
}

// Runs the event loop until the picture on screen shows the scene as it is now: a frame drawn
// after this call, or none on its way (the last one drawn is current).
inline bool waitForPicture(const scene3d::ViewHost& host, int deadlineMs = kHangMs) {
    const quint64 drawn = host.framesDrawn();
    return waitUntil([&] { return host.framesDrawn() > drawn || !host.frameComing(); }, deadlineMs);
}

}  // namespace vaylo::test
