// One in-flight run of a slow operation shared by every concurrent caller. The first call of
// run() starts the operation; calls while it is in flight await the same run and each gets a
// copy of its value, or its exception. The first call after the run has finished (or after
// drop()) starts a new run.
//
// A run can also be settled by its owner instead of an operation: start() begins it, join()
// awaits it, and complete() or fail() ends it for every waiter (a stage's roll, finished by the
// stage's own clock or failed when the stage goes).
//
// Ownership: the operation's function object (a lambda and its captures; held in a
// std::function, so copyable) is kept alive until the run ends. The run and its waiters do not
// touch the SharedPendingResult after they suspend, so it may be destroyed while a run is in
// flight (the run then finishes for its waiters). A run begun by start() has nobody else to end
// it: its owner settles it before it goes, or its waiters never resume.
// Threading: UI thread only.
#pragma once

#include "toolkit/base/one_shot_event.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace vaylo {

template <typename T>
class SharedPendingResult {
public:
    using Operation = std::function<QCoro::Task<T>()>;
    // What a run ends with: T, or std::monostate for void.
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    SharedPendingResult() : m_slot(std::make_shared<Slot>()) {}
    SharedPendingResult(const SharedPendingResult&) = delete;
    SharedPendingResult& operator=(const SharedPendingResult&) = delete;

    bool isPending() const { return m_slot->flight != nullptr; }

    // Forgets the run in flight: the next call starts a new one, while the old run still
    // finishes for the callers already waiting on it.
    void drop() { m_slot->flight.reset(); }

    // Starts `operation` unless a run is in flight, and awaits the run. T must be copyable.
    QCoro::Task<T> run(Operation operation) {
        std::shared_ptr<Flight> flight = m_slot->flight;
        if (!flight) {
            flight = std::make_shared<Flight>();
            m_slot->flight = flight;
            drive(std::move(operation), flight, m_slot);
        }
        return awaitFlight(std::move(flight));
    }

    // Begins a run that complete() or fail() ends, and awaits it. Throws std::logic_error while
    // a run is in flight: settle it first.
    QCoro::Task<T> start() {
        if (m_slot->flight)
            throw std::logic_error("SharedPendingResult: a run is already in flight");
        auto flight = std::make_shared<Flight>();
        m_slot->flight = flight;
        return awaitFlight(std::move(flight));
    }
    // Awaits the run in flight. Throws std::logic_error when there is none.
    QCoro::Task<T> join() {
        if (!m_slot->flight)
            throw std::logic_error("SharedPendingResult: no run in flight");
        return awaitFlight(m_slot->flight);
    }
    // End the run in flight, if any: every waiter gets a copy of `value`, or `error`. The run is
    // forgotten before its waiters resume, so one that calls start() or run() begins a new run.
    void complete(Stored value = {}) {
        if (auto flight = std::exchange(m_slot->flight, nullptr)) {
            flight->value.emplace(std::move(value));
            flight->done.set();
        }
    }
    void fail(std::exception_ptr error) {
        if (auto flight = std::exchange(m_slot->flight, nullptr)) {
            flight->error = std::move(error);
            flight->done.set();
        }
    }

private:
    struct Flight {
        OneShotEvent done;
        std::optional<Stored> value;
        std::exception_ptr error;
    };
    struct Slot {
        std::shared_ptr<Flight> flight;
    };

    static QCoro::Task<T> awaitFlight(std::shared_ptr<Flight> flight) {
        co_await flight->done;
        if (flight->error)
            std::rethrow_exception(flight->error);
        if constexpr (!std::is_void_v<T>) {
            // co_return of an lvalue may move from it; every waiter needs its own copy.
            T copy = *flight->value;
            co_return copy;
        }
    }

    // Runs on its own (the returned task is dropped; QCoro frees the frame when it ends).
    static QCoro::Task<> drive(Operation operation, std::shared_ptr<Flight> flight,
                               std::shared_ptr<Slot> slot) {
        std::optional<Stored> value;
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                value.emplace();
            } else {
                value.emplace(co_await operation());
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (flight->done.isSet())
            co_return;  // failed by its owner meanwhile
        flight->value = std::move(value);
        flight->error = std::move(error);
        // Clear first, so that a waiter that calls run() again starts a new run.
        if (slot->flight == flight)
            slot->flight.reset();
        flight->done.set();
    }

    std::shared_ptr<Slot> m_slot;
};

}  // namespace vaylo
