// One in-flight run of a slow operation shared by every concurrent caller. The first call of
// run() starts the operation; calls while it is in flight await the same run and each gets a
// copy of its value, or its exception. The first call after the run has finished (or after
// drop()) starts a new run.
//
// Ownership: the operation's function object (a lambda and its captures; held in a
// std::function, so copyable) is kept alive until the run ends. The run and its waiters do not
// touch the SharedPendingResult after they suspend, so it may be destroyed while a run is in
// flight (the run then finishes for its waiters).
// Threading: UI thread only.
#pragma once

#include "toolkit/base/one_shot_event.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace vaylo {

template <typename T>
class SharedPendingResult {
public:
    using Operation = std::function<QCoro::Task<T>()>;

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
        co_await flight->done;
        if (flight->error)
            std::rethrow_exception(flight->error);
        if constexpr (!std::is_void_v<T>) {
            // co_return of an lvalue may move from it; every waiter needs its own copy.
            T copy = *flight->value;
            co_return copy;
        }
    }

private:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct Flight {
        OneShotEvent done;
        std::optional<Stored> value;
        std::exception_ptr error;
    };
    struct Slot {
        std::shared_ptr<Flight> flight;
    };

    // Runs on its own (the returned task is dropped; QCoro frees the frame when it ends).
    static QCoro::Task<> drive(Operation operation, std::shared_ptr<Flight> flight,
                               std::shared_ptr<Slot> slot) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
            } else {
                flight->value.emplace(co_await operation());
            }
        } catch (...) {
            flight->error = std::current_exception();
        }
        // Clear first, so that a waiter that calls run() again starts a new run.
        if (slot->flight == flight)
            slot->flight.reset();
        flight->done.set();
    }

    std::shared_ptr<Slot> m_slot;
};

}  // namespace vaylo
