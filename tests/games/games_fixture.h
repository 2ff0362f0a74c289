// A game screen's services as the shared test doubles (TestAppServices), with helpers that run
// the event loop and read the history back.
#pragma once

#include "tests/support/test_app_services.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <vector>

namespace vaylo::test {

struct GameFixture : TestAppServices {
    // Runs posted events (finished coroutines resume from the event loop).
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void advance(qint64 ms) {
        clock.advance(ms);
        settle();
    }

    std::vector<HistoryService::Entry> historyEntries() {
        settle();
        auto read = history.getEntries();
        return QCoro::waitFor(read);
    }
};

}  // namespace vaylo::test
