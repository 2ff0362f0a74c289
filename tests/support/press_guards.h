// The press guards of a page: the controls that come up after a game's end take presses once
// their guard opens. A test that presses them waits for that, not for a span of time.
#pragma once

#include "app/widgets/press_guard.h"
#include "tests/support/wait.h"

#include <QObject>

namespace vaylo::test {

inline bool pressGuardsOpen(const QObject& root) {
    for (const PressGuard* guard : root.findChildren<PressGuard*>())
        if (!guard->isOpen())
            return false;
    return true;
}

// Runs the event loop until every press guard under `root` lets presses through.
inline bool waitForPressGuards(const QObject& root) {
    return waitUntil([&] { return pressGuardsOpen(root); });
}

}  // namespace vaylo::test
