// Runs a coroutine to its end on a local event loop, failing the test when it takes longer than
// the timeout. The state shared with the coroutine is reference-counted, so a coroutine that
// resumes after a time-out touches nothing that is gone.
#pragma once

#include "tests/support/hang.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace vaylo::test {

template <typename T>
struct RunState {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    QEventLoop loop;
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> driveToEnd(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value.emplace();
        } else {
            state->value.emplace(co_await task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

struct HarnessTimeout : std::runtime_error {
    HarnessTimeout() : std::runtime_error("coroutine did not finish in time") {}
};

// Returns the task's value or rethrows its exception; throws HarnessTimeout after timeoutMs (by
// default the deadline that only ends a run that hangs).
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = kHangMs) {
    auto state = std::make_shared<RunState<T>>();
    driveToEnd(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(timeoutMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->done) {
        ADD_FAILURE() << "coroutine did not finish within " << timeoutMs << " ms";
        throw HarnessTimeout();
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Processes pending events (posted calls, zero timers) without waiting.
inline void processEvents() {
    QCoreApplication::processEvents();
}

}  // namespace vaylo::test
