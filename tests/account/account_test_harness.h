// Runs a coroutine to its end on a local event loop (the fakes and the network need one),
// failing the test when it takes longer than the time-out.
#pragma once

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

template <typename T>
struct TaskState {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    QEventLoop loop;
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> finishInto(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state) {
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

struct TaskTimedOut : std::runtime_error {
    TaskTimedOut() : std::runtime_error("task did not finish in time") {}
};

// A started task whose end the test can wait for, so that it can act while the task runs.
template <typename T>
class Started {
public:
    explicit Started(QCoro::Task<T> task) : m_state(std::make_shared<TaskState<T>>()) {
        finishInto(std::move(task), m_state);
    }
    bool done() const { return m_state->done; }
    T get(int timeoutMs = 10000) {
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
    std::shared_ptr<TaskState<T>> m_state;
};

template <typename T>
T run(QCoro::Task<T> task, int timeoutMs = 10000) {
    return Started<T>(std::move(task)).get(timeoutMs);
}

// Spins the event loop until the condition holds (or the time-out passes); returns whether it did.
inline bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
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
std::string failureOf(QCoro::Task<T> task, int timeoutMs = 10000) {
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
