// Waiting helpers for the account tests on top of the shared coroutine harness: a started task
// the test can act beside, spinning until a condition holds, and a task's failure text.
#pragma once

#include "tests/toolkit_base/coro_harness.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace vaylo::test {

using TaskTimedOut = HarnessTimeout;

// A started task whose end the test can wait for, so that it can act while the task runs.
template <typename T>
class Started {
public:
    explicit Started(QCoro::Task<T> task) : m_state(std::make_shared<RunState<T>>()) {
        driveToEnd(std::move(task), m_state);
    }
    bool done() const { return m_state->done; }
    T get(int timeoutMs = kHangMs) {
        if (!m_state->done) {
            QTimer::singleShot(timeoutMs, &m_state->loop, &QEventLoop::quit);
            m_state->loop.exec();
        }
        if (!m_state->done) {
            ADD_FAILURE() << "task did not finish within " << timeoutMs << " ms";
            throw TaskTimedOut();
        }
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return *m_state->value;
    }

private:
    std::shared_ptr<RunState<T>> m_state;
};

template <typename T>
T run(QCoro::Task<T> task, int timeoutMs = kHangMs) {
    return Started<T>(std::move(task)).get(timeoutMs);
}

// Spins the event loop until the condition holds (or the time-out passes); returns whether it did.
inline bool spinUntil(const std::function<bool()>& condition, int timeoutMs = kHangMs) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!condition() && deadline.isActive())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

// The text of the exception that `task` fails with ("" when it succeeds).
template <typename T>
std::string failureOf(QCoro::Task<T> task, int timeoutMs = kHangMs) {
    try {
        run(std::move(task), timeoutMs);
    } catch (const TaskTimedOut&) {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

}  // namespace vaylo::test
