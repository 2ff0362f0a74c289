// A race between a task and a timer of the injectable scheduler: withTimeout() gives the task's
// value or exception if it settles within timeoutMs, and throws TimeoutError otherwise. The task
// cannot be cancelled: it runs on after a time-out and its late result is dropped. The deadline
// is for the whole call, measured on the scheduler (virtual in tests).
//
// Ownership: the scheduler must outlive the race.
// Threading: UI thread only (the scheduler's thread).
#pragma once

#include "toolkit/base/one_shot_event.h"
#include "toolkit/base/scheduler.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace vaylo {

class TimeoutError : public std::runtime_error {
public:
    explicit TimeoutError(qint64 timeoutMs)
        : std::runtime_error("Timed out after " + std::to_string(timeoutMs) + " ms"),
          m_timeoutMs(timeoutMs) {}
    qint64 timeoutMs() const { return m_timeoutMs; }

private:
    qint64 m_timeoutMs;
};

namespace detail {

template <typename T>
struct RaceState {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    OneShotEvent settled;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool timedOut = false;
};

template <typename T>
QCoro::Task<> feedRace(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if (!state->settled.isSet())
                state->value.emplace();
        } else {
            auto value = co_await task;
            if (!state->settled.isSet())
                state->value.emplace(std::move(value));
        }
    } catch (...) {
        if (!state->settled.isSet())
            state->error = std::current_exception();
    }
    state->settled.set();
}

}  // namespace detail

template <typename T>
QCoro::Task<T> withTimeout(Scheduler& scheduler, qint64 timeoutMs, QCoro::Task<T> task) {
    auto state = std::make_shared<detail::RaceState<T>>();
    detail::feedRace(std::move(task), state);
    if (!state->settled.isSet()) {
        const Scheduler::TimerId timer = scheduler.scheduleAfter(timeoutMs, [state] {
            if (state->settled.isSet())
                return;
            state->timedOut = true;
            state->settled.set();
        });
        co_await state->settled;
        if (!state->timedOut)
            scheduler.cancel(timer);
    }
    if (state->timedOut)
        throw TimeoutError(timeoutMs);
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

}  // namespace vaylo
